// The main loop with a client of the test's own: frames paced by waits (never a spin), exceptions counted
// while the log writer goes on, quit by signal, and the 5 ms timer started and joined.
#include "products/sorvel/app/crash_handling.h"
#include "products/sorvel/app/main_loop.h"

#include "products/sorvel/app/exit_codes.h"

#include "tests/support/test_support.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/threading/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <vector>

namespace sorvel {
namespace {

TEST(main_loop_pacing, frames_are_due_one_period_apart)
{
    struct pacing_case {
        double now, last, fps, expected;
    };
    const pacing_case cases[] = {
        {100, -1, 60, 0},                         // no frame yet: at once
        {100, 100, 50, 20},                       // 50 frames per second: 20 ms apart
        {115, 100, 50, 5},     {130, 100, 50, 0}, // late: at once
        {100, 100, 0.5, 1000},                    // below 1 counts as 1
        {100, 100, 0, 1000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(milliseconds_until_frame(c.now, c.last, c.fps), c.expected) << c.now << " " << c.fps;
}

// A loop on a clock of the test: the only way time passes is the wait the loop asks for, so a loop that
// polled instead of waiting would never reach its frames.
struct test_loop {
    double clock = 1000;
    std::vector<int> waits;
    std::vector<double> frame_starts;
    int frames_to_run = 10;
    std::function<void(int)> on_frame;
    bool started = false;
    bool stopped = false;

    main_loop_client client()
    {
        main_loop_client c;
        c.clock_ms = [this] { return clock; };
        c.wait_events = [this](int timeout_ms) {
            waits.push_back(timeout_ms);
            clock += timeout_ms;
            // Bound the test: a loop that asks for no wait 10000 times in a row spins.
            if (waits.size() > 10000)
                request_quit();
            return true;
        };
        c.frames_per_second = [] { return 50.0; };
        c.accurate_vsync = [] { return false; };
        c.start = [this] { started = true; };
        c.stop = [this] { stopped = true; };
        c.frame = [this] {
            frame_starts.push_back(clock);
            const int index = static_cast<int>(frame_starts.size());
            if (on_frame)
                on_frame(index);
            if (index >= frames_to_run)
                request_quit();
        };
        return c;
    }
};

class main_loop_test : public ::testing::Test {
protected:
    void SetUp() override { clear_quit_request(); }
    void TearDown() override
    {
        clear_quit_request();
        set_crash_endings({});
        set_max_exceptions(0);
    }
};

TEST_F(main_loop_test, waits_until_each_frame_is_due_and_never_spins)
{
    test_loop loop;
    main_loop_client client = loop.client();
    EXPECT_EQ(run_main_loop(client, nullptr), 0);
    EXPECT_TRUE(loop.started);
    EXPECT_TRUE(loop.stopped);
    ASSERT_EQ(loop.frame_starts.size(), 10u);
    for (size_t i = 1; i < loop.frame_starts.size(); ++i)
        EXPECT_GE(loop.frame_starts[i] - loop.frame_starts[i - 1], 20.0) << i;
    // One wait per frame for the time until it is due, one for the events after it: nothing in between.
    EXPECT_LE(loop.waits.size(), 2 * loop.frame_starts.size() + 1);
}

TEST_F(main_loop_test, allowed_exceptions_keep_the_loop_and_the_log_writer_going)
{
    std::vector<int> finishes;
    set_crash_endings({[] {},
                       [&](int code) {
                           finishes.push_back(code);
                           request_quit();
                       }});
    set_max_exceptions(exception_count() + 3);
    test_loop loop;
    loop.frames_to_run = 100;
    loop.on_frame = [](int index) {
        if (index == 2)
            throw std::runtime_error("a frame failed on purpose");
        if (index == 4)
            throw 42;
        if (index == 6)
            throw std::logic_error("the third one");
    };
    main_loop_client client = loop.client();
    run_main_loop(client, nullptr);
    // The frames after the first two exceptions ran; the third one ended the loop through the ending.
    EXPECT_EQ(loop.frame_starts.size(), 6u);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0], exit_fatal);

    // The log writer still takes lines.
    vesk::log_info << "a line after the exceptions" << vesk::log_end();
    auto* log = vesk::log_manager::instance();
    ASSERT_TRUE(log->flush());
    const std::string text = vesk::test::read_file(log->log_file_path());
    for (const char* line :
         {" : Main::Unhandled Exception during timer_update() - Exception: a frame failed on purpose\n",
          " : Exception left before quit : 2\n", " : Exception left before quit : 1\n",
          " : Main::Unhandled Exception during timer_update()\n",
          " : Main::Unhandled Exception during timer_update() - Exception: the third one\n",
          " : a line after the exceptions\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(main_loop_test, sigterm_ends_the_loop_in_order_and_the_timer_is_joined)
{
    install_quit_signals();
    std::atomic<int> syncs{0};
    vesk::timer timer(5);
    test_loop loop;
    loop.frames_to_run = 1000;
    loop.on_frame = [&](int index) {
        if (index == 3) {
            // The 5 ms timer runs beside the loop before the stop is asked for.
            vesk::test::wait_until([&] { return syncs.load() > 0; });
            std::raise(SIGTERM);
        }
    };
    main_loop_client client = loop.client();
    client.sync = [&] { ++syncs; };
    EXPECT_EQ(run_main_loop(client, &timer), 0);
    EXPECT_EQ(loop.frame_starts.size(), 3u);
    EXPECT_EQ(quit_signal(), SIGTERM);
    EXPECT_TRUE(loop.stopped);
    EXPECT_FALSE(timer.is_running());
    EXPECT_GT(syncs.load(), 0);
}

} // namespace
} // namespace sorvel
