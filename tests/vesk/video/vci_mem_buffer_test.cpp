#include "vesk/video/mem_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vesk::video {
namespace {

// A pool of small buffers holding the given frames, all unlocked.
void fill(mem_buffer_pool& pool, const std::vector<int32_t>& frames)
{
    pool.allocate(4096 * 3, static_cast<int32_t>(frames.size()));
    for (int32_t f : frames) {
        mem_buffer* b = pool.lock_free_buffer();
        ASSERT_NE(b, nullptr);
        b->set_frame(f);
        b->unlock();
    }
}

std::vector<int32_t> held(const mem_buffer_pool& pool)
{
    auto frames = pool.unlocked_frames();
    frames.erase(std::remove(frames.begin(), frames.end(), -1), frames.end());
    std::sort(frames.begin(), frames.end());
    return frames;
}

TEST(vci_mem_buffer_pool, free_out_of_window_keeps_the_frames_ahead_and_those_a_loop_brings_back)
{
    struct row {
        const char* what;
        std::vector<int32_t> frames;
        int32_t current, in, out;
        double speed;
        std::vector<int32_t> kept;
    };
    const row rows[] = {
        {"forward, no wrap: behind freed", {10, 11, 12, 13}, 12, 0, 100, 1.0, {12, 13}},
        {"forward, window wraps past out 15: behind kept only up to 1", {10, 11, 12, 13}, 12, 0, 15, 1.0, {12, 13}},
        {"forward, wraps: frames near the start stay", {0, 1, 12, 13, -1}, 12, 0, 15, 1.0, {0, 1, 12, 13}},
        {"forward, too far ahead freed", {12, 13, 30, 40}, 12, 0, 100, 1.0, {12, 13}},
        {"backward, window wraps below in", {3, 4, 6, 7}, 5, 2, 100, -1.0, {3, 4}},
        {"paused counts as forward", {11, 12, 13, 14}, 12, 0, 100, 0.0, {12, 13, 14}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        mem_buffer_pool pool;
        fill(pool, r.frames);
        pool.free_out_of_window(r.current, r.in, r.out, r.speed);
        EXPECT_EQ(held(pool), r.kept);
    }
}

TEST(vci_mem_buffer_pool, a_full_window_frees_the_farthest_frame_and_locked_buffers_are_never_taken)
{
    mem_buffer_pool pool;
    fill(pool, {12, 13, 14, 15});
    pool.free_out_of_window(12, 0, 100, 1.0);
    EXPECT_EQ(held(pool), (std::vector<int32_t>{12, 13, 14}));

    fill(pool, {12, 13, 14, 15});
    for (int32_t f : {12, 13, 14, 15})
        ASSERT_NE(pool.lock_frame(f), nullptr);
    pool.free_out_of_window(40, 0, 100, 1.0);
    pool.free_behind(40, 100);
    EXPECT_EQ(pool.lock_frame(12), nullptr);
    EXPECT_EQ(pool.lock_free_buffer(), nullptr);
    EXPECT_TRUE(pool.contains(15));
    EXPECT_TRUE(pool.unlock_frame(15));
    EXPECT_FALSE(pool.unlock_frame(15));
}

TEST(vci_mem_buffer_pool, free_behind_keeps_the_forward_window_of_the_fetched_frame)
{
    mem_buffer_pool pool;
    fill(pool, {2, 48, 49, 52, 53});
    pool.free_behind(50, 100);
    EXPECT_EQ(held(pool), (std::vector<int32_t>{49, 52}));
    // Near the end of the clip, frames at its start are the loop's next ones.
    fill(pool, {0, 1, 97, 98, 99});
    pool.free_behind(98, 100);
    EXPECT_EQ(held(pool), (std::vector<int32_t>{0, 97, 98, 99}));
}

TEST(vci_mem_buffer_pool, storage_is_sector_aligned_for_unbuffered_reads_and_a_bad_size_leaves_it_empty)
{
    mem_buffer_pool pool(6225920 + 8192, 3);
    ASSERT_EQ(pool.count(), 3);
    EXPECT_EQ(pool.buffer_size(), 6225920 + 8192);
    for (int i = 0; i < 3; ++i) {
        mem_buffer* b = pool.lock_free_buffer();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b->storage()) % 4096, 0u);
    }
    pool.allocate(0, 5);
    EXPECT_EQ(pool.count(), 0);
    EXPECT_EQ(pool.buffer_size(), 0);
    EXPECT_EQ(pool.lock_free_buffer(), nullptr);
}

} // namespace
} // namespace vesk::video
