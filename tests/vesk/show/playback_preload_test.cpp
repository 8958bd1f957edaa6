// Clip preloading and media that cannot be opened: the next clip's media opens on the layer's preload
// thread, a cut swaps players, the layer never waits for the preload thread, and missing media is tried again
// with growing delays instead of every frame.

#include "vesk/show/layer.h"

#include "playback_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vesk::show {
namespace {

using test::playback_fixture;
using test::seconds;

// Runs one frame on another thread and answers whether it came back within a few seconds (a frame that waits
// for the preload thread would not: the preload's open is held until the test releases it).
bool frame_returns(playback_fixture& fixture, layer& row, double t_s)
{
    auto done = std::async(std::launch::async, [&] { fixture.frame(row, t_s); });
    const bool returned = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (!returned)
        fixture.journal->release();
    done.wait();
    return returned;
}

void wait_until_idle(layer& row)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!row.preload->is_idle() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(row.preload->is_idle());
}

TEST_F(playback_fixture, a_preloaded_clip_opens_on_the_preload_thread_and_the_cut_swaps_players)
{
    add_media("first.mov");
    add_media("next.mov");
    for (const double preload_s : {2.0, 0.0}) {
        SCOPED_TRACE(preload_s);
        layer* row = add_layer();
        add_media_clip(row, 0, 10, "first.mov");
        auto next = add_media_clip(row, 10, 10, "next.mov");
        next->state.preload = preload_s;
        const auto opens_before = journal->copy_opens().size();

        frame(*row, 7.9);
        frame(*row, 8.0);
        wait_until_idle(*row);
        auto* preloaded_player = row->players[2].get();
        frame(*row, 9.9);
        frame(*row, 10.0);

        const auto opens = journal->copy_opens();
        ASSERT_EQ(opens.size() - opens_before, 2u) << "first.mov once, next.mov once";
        const auto& next_open = opens.back();
        EXPECT_EQ(next_open.path, "next.mov");
        EXPECT_EQ(next_open.thread != std::this_thread::get_id(), preload_s > 0.0)
            << "preloaded media opens on the preload thread, other media on the layer's";
        EXPECT_EQ(current(*row).get_file_name(), "next.mov");
        if (preload_s > 0.0) {
            EXPECT_EQ(row->players[0].get(), preloaded_player) << "the cut takes the preloaded player";
            EXPECT_FALSE(preloaded(*row).is_open()) << "the old current player is closed";
        }
    }
}

TEST_F(playback_fixture, a_preload_of_media_the_clip_no_longer_names_is_not_taken)
{
    add_media("first.mov");
    add_media("next.mov");
    add_media("other.mov");
    layer* row = add_layer();
    add_media_clip(row, 0, 10, "first.mov");
    auto next = add_media_clip(row, 10, 10, "next.mov");
    next->state.preload = 2.0;
    frame(*row, 8.0);
    wait_until_idle(*row);
    // Renamed while its preload time runs: preloaded again.
    next->state.media_name = "other.mov";
    frame(*row, 9.0);
    wait_until_idle(*row);
    EXPECT_EQ(preloaded(*row).get_file_name(), "other.mov");
    // Renamed at the cut: the stale preload is closed and the clip opens its media.
    next->state.media_name = "next.mov";
    frame(*row, 10.0);
    EXPECT_EQ(current(*row).get_file_name(), "next.mov");
    EXPECT_FALSE(preloaded(*row).is_open());
}

TEST_F(playback_fixture, the_layer_never_waits_for_a_preload_that_is_still_opening)
{
    add_media("first.mov");
    add_media("next.mov");
    add_media("third.mov");
    layer* row = add_layer();
    add_media_clip(row, 0, 10, "first.mov");
    auto next = add_media_clip(row, 10, 10, "next.mov");
    next->state.preload = 2.0;
    auto third = add_media_clip(row, 20, 10, "third.mov");
    third->state.preload = 15.0; // due from 5 s, while next.mov is still opening

    frame(*row, 5.0);
    journal->hold_opens = true;
    ASSERT_TRUE(frame_returns(*this, *row, 8.0)) << "requesting a preload";
    // The preload of next.mov now hangs in its open. Frames go on; the cut shows nothing until it is done.
    ASSERT_TRUE(frame_returns(*this, *row, 9.0)) << "a frame while the preload opens";
    ASSERT_TRUE(frame_returns(*this, *row, 10.0)) << "a cut to the clip being preloaded";
    EXPECT_EQ(row->current_container_id, next->id);
    EXPECT_FALSE(current(*row).is_open());
    ASSERT_TRUE(frame_returns(*this, *row, 10.04)) << "the frame after the cut";

    journal->release();
    wait_until_idle(*row);
    auto opens_before = journal->copy_opens().size();
    frame(*row, 10.08);
    EXPECT_EQ(current(*row).get_file_name(), "next.mov") << "the cut takes the preload once it is done";
    EXPECT_EQ(journal->copy_opens().size(), opens_before) << "no open on the layer's thread";

    // The third clip's preload hangs; a renamed third clip is another request, refused while the first one
    // runs and made on a later frame.
    journal->hold_opens = true;
    third->name = "third";
    ASSERT_TRUE(frame_returns(*this, *row, 10.12)) << "requesting the third clip's preload";
    third->name = "third, renamed";
    ASSERT_TRUE(frame_returns(*this, *row, 10.16)) << "a request while the preload thread is busy";
    journal->release();
    wait_until_idle(*row);
    opens_before = journal->copy_opens().size();
    frame(*row, 10.20);
    wait_until_idle(*row);
    const auto opens = journal->copy_opens();
    ASSERT_EQ(opens.size(), opens_before + 1) << "the refused request is made again";
    EXPECT_EQ(opens.back().path, "third.mov");
    EXPECT_NE(opens.back().thread, std::this_thread::get_id());
    EXPECT_TRUE(row->preload->holds(third->id, "third, renamed"));
}

TEST_F(playback_fixture, media_that_cannot_be_opened_is_tried_again_with_growing_delays)
{
    add_media("broken.mov");
    journal->unreadable.insert("broken.mov");
    layer* row = add_layer();
    auto clip = add_media_clip(row, 0, 0, "broken.mov");
    const auto count_opens = [this] { return journal->copy_opens().size(); };

    // Two seconds at 60 frames per second.
    double t = 0.0;
    for (int32_t i = 0; i < 120; ++i, t += 1.0 / 60.0, now_ms += 16)
        frame(*row, t);
    // Tried at 0, 250, 750 and 1750 ms: the delay doubles (every frame would be 120 opens).
    EXPECT_EQ(count_opens(), 4u);

    // The file becomes readable: the next try (at 3750 ms) opens it.
    journal->unreadable.clear();
    for (int32_t i = 0; i < 120; ++i, t += 1.0 / 60.0, now_ms += 16)
        frame(*row, t);
    EXPECT_EQ(count_opens(), 5u);
    EXPECT_TRUE(current(*row).is_open());

    // Another media name is tried at once.
    journal->unreadable.insert("other.mov");
    add_media("other.mov");
    clip->state.media_name = "other.mov";
    frame(*row, t);
    EXPECT_EQ(count_opens(), 6u);
    now_ms += 16;
    frame(*row, t + 0.02);
    EXPECT_EQ(count_opens(), 6u);
}

TEST_F(playback_fixture, media_missing_from_the_library_is_looked_for_again_later_not_every_frame)
{
    layer* row = add_layer();
    add_media_clip(row, 0, 0, "later.mov");
    double t = 0.0;
    for (int32_t i = 0; i < 30; ++i, t += 1.0 / 60.0, now_ms += 16)
        frame(*row, t);
    EXPECT_FALSE(current(*row).is_open());
    // It arrives in the library: found at the next try (750 ms after the first), not on the very next frame.
    add_media("later.mov");
    frame(*row, t);
    EXPECT_FALSE(current(*row).is_open());
    for (int32_t i = 0; i < 20; ++i, t += 1.0 / 60.0, now_ms += 16)
        frame(*row, t);
    EXPECT_TRUE(current(*row).is_open());
}

} // namespace
} // namespace vesk::show
