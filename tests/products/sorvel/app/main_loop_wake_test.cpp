// The main loop woken by arriving messages: the wait for the next frame ends at once, the message steps run
// before that frame, and frames keep their pace. The loop waits in the window layer's own wait (no window
// system here: a poll on its wake descriptor and the handles added to it), as the server does.
#include "products/sorvel/app/main_loop.h"

#include "vesk/gl/gl_window_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

TEST(main_loop_wake, bytes_on_a_handle_of_the_wait_run_the_message_steps_on_the_waiting_thread)
{
    clear_quit_request();
    take_main_loop_wake();
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    vesk::gl::gl_window_manager::add_wait_handle(ends[0], note_main_loop_wake);
    std::vector<std::string> order;
    std::thread writer;
    main_loop_client client;
    client.frames_per_second = [] { return 0.1; };
    client.accurate_vsync = [] { return false; };
    client.frame = [&] {
        order.push_back("frame");
        if (order.size() == 1)
            writer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                EXPECT_EQ(::write(ends[1], "x", 1), 1);
            });
        else
            request_quit();
    };
    client.messages = [&] {
        // The step reads what woke it, as the show-control step reads its clients.
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1), 1);
        order.push_back("messages");
        request_quit();
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_main_loop(client, nullptr), 0);
    writer.join();
    vesk::gl::gl_window_manager::remove_wait_handle(ends[0]);
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "messages"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
    clear_quit_request();

    // Removed, the handle no longer ends a wait: a pending byte is left to nobody.
    ASSERT_EQ(::write(ends[1], "y", 1), 1);
    const auto waited_from = std::chrono::steady_clock::now();
    vesk::gl::gl_window_manager::instance()->wait_messages(200);
    EXPECT_GE(std::chrono::steady_clock::now() - waited_from, std::chrono::milliseconds(150));
    EXPECT_FALSE(take_main_loop_wake());
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace
} // namespace sorvel
