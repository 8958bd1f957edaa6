#include "vesk/core/signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vesk {
namespace {

TEST(signal, emit_calls_every_connected_callable_until_its_token_goes)
{
    signal<void(int, const std::string&)> changed;
    std::vector<std::string> calls;
    auto first = changed.connect([&](int v, const std::string& s) { calls.push_back("a" + std::to_string(v) + s); });
    auto second = changed.connect([&](int v, const std::string& s) { calls.push_back("b" + std::to_string(v) + s); });
    changed.emit(1, "x");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "a1x"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "b1x"), calls.end());

    first.reset();
    calls.clear();
    changed.emit(2, "y");
    EXPECT_EQ(calls, std::vector<std::string>{"b2y"});
    EXPECT_EQ(changed.size(), 1u);
}

TEST(signal, tokens_outliving_their_signal_do_nothing_when_destroyed)
{
    std::vector<std::unique_ptr<signal_token_base>> tokens;
    {
        signal<void()> gone;
        tokens.push_back(gone.connect([] {}));
        tokens.push_back(gone.connect([] {}));
    }
    tokens.clear();
}

TEST(signal, callbacks_may_disconnect_themselves_and_others_and_connect_new_ones)
{
    signal<void()> event;
    int self_calls = 0, victim_calls = 0, added_calls = 0;
    std::unique_ptr<signal<void()>::token> self, victim, added;
    // Whatever order the tokens land in, the first callback to run removes the other two.
    self = event.connect([&] {
        ++self_calls;
        self.reset();
        victim.reset();
        if (!added)
            added = event.connect([&] { ++added_calls; });
    });
    victim = event.connect([&] {
        ++victim_calls;
        victim.reset();
        self.reset();
        if (!added)
            added = event.connect([&] { ++added_calls; });
    });
    event.emit();
    EXPECT_EQ(self_calls + victim_calls, 1);
    EXPECT_EQ(added_calls, 0); // connected during the emission: waits for the next one
    event.emit();
    EXPECT_EQ(self_calls + victim_calls, 1);
    EXPECT_EQ(added_calls, 1);
}

TEST(signal, connect_emit_and_disconnect_from_many_threads)
{
    signal<void(int)> numbers;
    std::atomic<long> sum{0};
    auto keeper = numbers.connect([&](int v) { sum.fetch_add(v); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto temporary = numbers.connect([](int) {});
                numbers.emit(1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(sum.load(), 800);
    EXPECT_EQ(numbers.size(), 1u);
}

} // namespace
} // namespace vesk
