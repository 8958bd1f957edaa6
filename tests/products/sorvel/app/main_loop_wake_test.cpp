// The main loop woken by arriving messages: the wait for the next frame ends at once, the message steps run
// before that frame, and frames keep their pace. The loop waits in the window layer's own wait (no window
// system here: its condition variable), as the server does.
#include "products/sorvel/app/main_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

TEST(main_loop_wake, a_wake_runs_the_message_steps_between_frames_and_frames_keep_their_pace)
{
    clear_quit_request();
    take_main_loop_wake();
    std::vector<std::string> order;
    std::atomic<int> frames{0};
    std::thread waker;
    main_loop_client client;
    // One frame every 10 seconds: without the wake the messages would wait for the second frame.
    client.frames_per_second = [] { return 0.1; };
    client.accurate_vsync = [] { return false; };
    client.frame = [&] {
        order.push_back("frame");
        if (++frames == 1)
            waker = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                wake_main_loop();
            });
        if (frames == 2)
            request_quit();
    };
    client.messages = [&] {
        order.push_back("messages");
        request_quit();
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_main_loop(client, nullptr), 0);
    waker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "messages"}));
    // Bounded only so that a lost wake fails instead of waiting the whole frame period.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
    clear_quit_request();

    // A wake that comes while a frame runs (after its message steps) has the steps run once after it; frames
    // without a wake run none in between.
    order.clear();
    frames = 0;
    client.frames_per_second = [] { return 20.0; };
    client.frame = [&] {
        order.push_back("frame");
        if (++frames == 1)
            wake_main_loop();
        if (frames == 3)
            request_quit();
    };
    client.messages = [&] { order.push_back("messages"); };
    EXPECT_EQ(run_main_loop(client, nullptr), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "messages", "frame", "frame"}));
    clear_quit_request();
}

} // namespace
} // namespace sorvel
