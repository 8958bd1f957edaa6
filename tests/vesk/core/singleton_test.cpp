#include "vesk/core/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vesk {
namespace {

std::atomic<int> constructed{0};
std::atomic<bool> fail_next{false};

class counted : public singleton<counted> {
    friend class singleton<counted>;
    counted()
    {
        if (fail_next.exchange(false))
            throw std::runtime_error("constructor failed");
        ++constructed;
    }
    ~counted() { seen_during_destruction = instance() == this; }

public:
    static inline bool seen_during_destruction = false;
};

TEST(singleton, concurrent_first_calls_construct_once)
{
    counted::destroy();
    constructed = 0;
    std::vector<std::thread> threads;
    std::vector<counted*> seen(16);
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&seen, i] { seen[i] = counted::instance(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(constructed.load(), 1);
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(singleton, throwing_constructor_leaves_it_uncreated_and_destroy_resets)
{
    counted::destroy();
    counted::destroy(); // never created: nothing happens
    fail_next = true;
    EXPECT_THROW(counted::instance(), std::runtime_error);
    EXPECT_FALSE(counted::exists());
    counted* first = counted::instance();
    ASSERT_NE(first, nullptr);
    counted::destroy();
    EXPECT_TRUE(counted::seen_during_destruction);
    EXPECT_NE(counted::instance(), nullptr);
    counted::destroy();
}

} // namespace
} // namespace vesk
