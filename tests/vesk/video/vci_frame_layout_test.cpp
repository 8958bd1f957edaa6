#include "vesk/video/vci_frame_layout.h"
#include "vesk/video/vci_frame_reader.h"

#include <gtest/gtest.h>

namespace vesk::video {
namespace {

TEST(vci_frame_layout, frames_are_read_from_sector_boundaries_with_the_frame_offset_inside)
{
    struct row {
        const char* what;
        int32_t format, w, h, frame, per_file;
        double start, length;
        int32_t file;
        int64_t position, offset, length_read;
    };
    const row rows[] = {
        {"BGR 1080p, frame 1", 1, 1920, 1080, 1, 100, 0, 1, 0, 6217728, 3072, 6225920},
        {"UYVY 1080p, frame 250 of 100 per file", 3, 1920, 1080, 250, 100, 0, 1, 2, 207360000, 0, 4149248},
        {"UYVY 1080p, the middle half of the rows", 3, 1920, 1080, 0, 100, 0.25, 0.5, 0, 1036800 - 1036800 % 4096,
         1036800 % 4096, (1036800 % 4096 + 2073600 + 4095) / 4096 * 4096},
        // 70 frames of 4K BGRA lie 2.32 GB into the file: past what 32-bit positions hold.
        {"BGRA 4K, frame 70, past 2 GiB", 8, 3840, 2160, 70, 100, 0, 1, 0, 2322432000, 0, 33177600},
        {"BGRA64 8K, frame 99, past 4 GiB", 30, 7680, 4320, 99, 100, 0, 1, 0, int64_t{99} * 265420800, 0, 265420800},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        vci::read_plan plan;
        ASSERT_TRUE(vci::plan_frame_read(r.format, r.w, r.h, r.frame, r.per_file, r.start, r.length, plan));
        EXPECT_EQ(plan.file_index, r.file);
        EXPECT_EQ(plan.start, r.position);
        EXPECT_EQ(plan.data_offset, r.offset);
        EXPECT_EQ(plan.length, r.length_read);
        EXPECT_EQ(plan.start % vci::sector_size, 0);
        EXPECT_EQ(plan.length % vci::sector_size, 0);
    }
    vci::read_plan plan;
    EXPECT_FALSE(vci::plan_frame_read(3, 1920, 1080, 5, 0, 0, 1, plan));
    EXPECT_FALSE(vci::plan_frame_read(77, 1920, 1080, 5, 10, 0, 1, plan));
}

TEST(vci_frame_layout, the_buffer_count_stays_within_ten_and_about_100_mib)
{
    struct row {
        const char* what;
        int64_t frames, frame_size;
        int32_t count;
    };
    const row rows[] = {
        {"short clip: one per frame", 4, 4147200, 4},
        {"1080p UYVY: ten", 500, 4147200, 10},
        {"4K BGRA: three", 500, 33177600, 3},
        {"a frame bigger than the budget still gets one", 500, 265420800, 1},
        // Ten frames of 429,496,736 bytes make 2^32 + 64: a 32-bit product wraps to 64 bytes and would ask
        // for ten 430 MB buffers.
        {"product past 2^32", 500, 429496736, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(vci::get_buffer_count(r.frames, r.frame_size), r.count);
    }
}

TEST(vci_frame_layout, read_ahead_candidates_follow_the_direction_and_wrap_in_the_loop)
{
    struct row {
        const char* what;
        vci_play_state state;
        int32_t frames;
        std::vector<int32_t> expected; // for i = 0, 1, 2
    };
    const row rows[] = {
        {"forward", {5, 0, 0, 1.0, 0, true}, 100, {5, 6, 7}},
        {"reverse loop between 10 and 20", {11, 10, 20, -1.0, 0, true}, 100, {11, 10, 19}},
        {"forward loop wraps at out", {18, 10, 20, 1.0, 0, true}, 100, {18, 19, 10}},
        {"play once stops at out 20", {18, 10, 20, 1.0, 1, true}, 100, {18, 19, 20}},
        {"paused: only the next frame", {5, 0, 0, 0.0, 0, true}, 100, {6, 6, 6}},
        {"speed 2: only the current frame", {5, 0, 0, 2.0, 0, true}, 100, {5, 5, 5}},
        {"past the clip end in play once", {99, 0, 100, 1.0, 1, true}, 100, {99, -1, -1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(read_ahead_candidate(r.state, r.frames, i), r.expected[static_cast<size_t>(i)]) << i;
    }
}

} // namespace
} // namespace vesk::video
