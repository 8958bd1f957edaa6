#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/threading/scoped_timer.h"
#include "vesk/threading/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vesk {
namespace {

bool eventually(const std::function<bool()>& condition)
{
    return ::vesk::test::wait_until(condition, std::chrono::seconds(30), std::chrono::milliseconds(1));
}

bool logged(const std::string& text_part)
{
    for (const auto& e : log_manager::instance()->messages())
        if (e.text.find(text_part) != std::string::npos)
            return true;
    return false;
}

// A millisecond clock that moves only when a test moves it.
struct fake_clock {
    std::atomic<uint64_t> now_ms{1000};
    timer::clock_function function()
    {
        return [this] { return now_ms.load(); };
    }
};

// A period far longer than any test: a second tick can only come from the clock the test moves.
constexpr int32_t long_period_ms = 10 * 60 * 1000;

TEST(timer, the_wait_is_the_period_less_the_tick_and_never_negative)
{
    struct row {
        int32_t period;
        uint64_t start, after;
        uint64_t wait;
    };
    const row rows[] = {
        {100, 1000, 1030, 70},                              // a 30 ms tick: the next one starts a period after this one
        {100, 1000, 1150, 0},                               // longer than the period: at once, nothing caught up
        {100, 1000, 1100, 0},                               // exactly one period
        {100, 1000, 1000, 100},                             // an instant tick
        {100, 0xFFFFFFFFull - 10, 0x100000000ull + 10, 79}, // across the 32-bit wrap of the millisecond clock
        {0, 5, 5, 0},
        {-5, 5, 5, 0},
        {100, 1000, 990, 100}, // a clock that went back counts as no time spent
    };
    for (const auto& r : rows)
        EXPECT_EQ(timer::remaining_wait_ms(r.period, r.start, r.after), r.wait) << r.period << " " << r.after;
}

TEST(timer, a_tick_longer_than_the_period_is_followed_at_once_by_the_next)
{
    fake_clock clock;
    std::atomic<int> ticks{0};
    timer t(long_period_ms, clock.function());
    t.set_callback([&] {
        ticks.fetch_add(1);
        clock.now_ms.fetch_add(long_period_ms + 50);
    });
    t.start_timer();
    EXPECT_TRUE(eventually([&] { return ticks.load() >= 5; }));
    t.stop_timer();
    EXPECT_FALSE(t.is_running());
}

TEST(timer, a_short_tick_waits_out_the_period_and_stop_interrupts_the_wait)
{
    fake_clock clock;
    std::atomic<int> ticks{0};
    timer t(long_period_ms, clock.function());
    t.set_callback([&] {
        ticks.fetch_add(1);
        clock.now_ms.fetch_add(30);
    });
    t.start_timer();
    ASSERT_TRUE(eventually([&] { return ticks.load() == 1; }));
    EXPECT_TRUE(t.is_running());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto before = std::chrono::steady_clock::now();
    t.stop_timer();
    // Far below the period: the stop did not wait it out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));
    EXPECT_EQ(ticks.load(), 1);

    // Started again after a stop: a first tick at once.
    t.start_timer();
    EXPECT_TRUE(eventually([&] { return ticks.load() == 2; }));
    t.stop_timer();
}

TEST(timer, starting_twice_only_logs_and_stopping_an_idle_timer_does_nothing)
{
    std::atomic<int> ticks{0};
    timer t(long_period_ms);
    t.stop_timer();
    t.set_callback([&] { ticks.fetch_add(1); });
    t.start_timer();
    t.start_timer();
    EXPECT_TRUE(logged("timer::start_timer() : thread already running, could not start timer."));
    ASSERT_TRUE(eventually([&] { return ticks.load() == 1; }));
    t.stop_timer();
    t.stop_timer();
    EXPECT_EQ(ticks.load(), 1);
}

class counting_timer : public timer {
public:
    counting_timer() : timer(1) {}
    ~counting_timer() override { stop_timer(); }
    std::atomic<int> ticks{0};

protected:
    void on_timer() override { ticks.fetch_add(1); }
};

TEST(timer, without_a_callback_each_tick_calls_on_timer)
{
    counting_timer t;
    t.start_timer();
    EXPECT_TRUE(eventually([&] { return t.ticks.load() >= 3; }));
}

TEST(timer, a_throwing_tick_is_logged_and_the_timer_goes_on)
{
    std::atomic<int> ticks{0};
    timer t(1);
    t.set_callback([&] {
        if (ticks.fetch_add(1) % 2 == 0)
            throw std::runtime_error("sensor unplugged");
    });
    t.start_timer();
    EXPECT_TRUE(eventually([&] { return ticks.load() >= 6; }));
    t.stop_timer();
    EXPECT_TRUE(logged("A timer tick threw an exception (sensor unplugged); the timer goes on with its next tick."));

    timer other(1);
    std::atomic<int> other_ticks{0};
    other.set_callback([&] {
        other_ticks.fetch_add(1);
        throw 5;
    });
    other.start_timer();
    EXPECT_TRUE(eventually([&] { return other_ticks.load() >= 3; }));
    other.stop_timer();
}

TEST(timer, a_tick_may_stop_its_own_timer_which_can_then_start_again)
{
    std::atomic<int> ticks{0};
    timer t(1);
    t.set_callback([&] {
        ticks.fetch_add(1);
        t.stop_timer();
    });
    t.start_timer();
    ASSERT_TRUE(eventually([&] { return !t.is_running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.load(), 1);
    t.start_timer();
    EXPECT_TRUE(eventually([&] { return ticks.load() == 2 && !t.is_running(); }));
    t.stop_timer();
}

TEST(timer, a_tick_may_destroy_its_own_timer)
{
    std::atomic<bool> started{false};
    std::atomic<bool> destroyed{false};
    auto* t = new timer(1);
    t->set_callback([&] {
        // The owner must be done with the object before the tick deletes it; the tick touches
        // nothing of the test after saying it is done.
        if (started.load() && t != nullptr) {
            delete t;
            t = nullptr;
            destroyed.store(true);
        }
    });
    t->start_timer();
    started.store(true);
    EXPECT_TRUE(eventually([&] { return destroyed.load(); }));
}

TEST(scoped_timer, prints_the_name_and_the_seconds_on_one_line)
{
    uint64_t readings[] = {1000, 2500};
    int next = 0;
    testing::internal::CaptureStdout();
    {
        scoped_timer load("load", [&] { return readings[next++]; });
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "load duration : 1.5 sec\n");
}

} // namespace
} // namespace vesk
