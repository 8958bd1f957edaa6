#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/threading/action_queue.h"
#include "vesk/threading/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vesk {
namespace {

bool logged(const std::string& text_part)
{
    for (const auto& e : log_manager::instance()->messages())
        if (e.text.find(text_part) != std::string::npos)
            return true;
    return false;
}

// The test's own thread is the owner: it asks for the queue first.
class action_queue_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        queue = action_queue::instance();
        ASSERT_EQ(queue->owner_thread_id(), threading::get_current_thread_id());
        queue->execute();
    }
    // Runs the queue on this (owner) thread until a condition holds; generous bound.
    bool execute_until(const std::function<bool()>& condition)
    {
        return ::vesk::test::wait_until(condition, std::chrono::seconds(30), std::chrono::milliseconds(1),
                                        [this] { queue->execute(); });
    }
    action_queue* queue = nullptr;
};

TEST_F(action_queue_test, on_the_owner_post_runs_at_once_from_workers_at_the_next_execute_in_order)
{
    std::vector<std::string> order;
    queue->post([&] { order.push_back("owner"); });
    EXPECT_EQ(order, std::vector<std::string>{"owner"});

    std::thread worker([&] {
        queue->post([&] { order.push_back("a"); });
        queue->post([&] { order.push_back("b"); });
        queue->post([&] { order.push_back("c"); });
    });
    worker.join();
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(queue->size(), 3u);
    queue->execute();
    EXPECT_EQ(order, (std::vector<std::string>{"owner", "a", "b", "c"}));
    EXPECT_EQ(queue->size(), 0u);
}

TEST_F(action_queue_test, an_action_posted_by_an_action_runs_in_the_next_execute)
{
    std::vector<int> order;
    std::thread worker([&] {
        queue->post([&] {
            order.push_back(1);
            // Run on the owner, where a post runs at once; a worker's post waits for the next call.
            std::thread([&] { queue->post([&] { order.push_back(2); }); }).join();
        });
    });
    worker.join();
    queue->execute();
    EXPECT_EQ(order, std::vector<int>{1});
    queue->execute();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(action_queue_test, a_throwing_action_is_logged_and_the_others_still_run)
{
    std::vector<int> ran;
    std::thread worker([&] {
        queue->post([&] { ran.push_back(1); });
        queue->post([] { throw std::runtime_error("texture lost"); });
        queue->post([] { throw 3; });
        queue->post([&] { ran.push_back(4); });
    });
    worker.join();
    queue->execute();
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    EXPECT_TRUE(logged("A main-thread action threw an exception (texture lost)"));
    EXPECT_TRUE(logged("A main-thread action threw an unknown exception"));

    // On the owner too: logged, not thrown.
    queue->post([] { throw std::runtime_error("owner side"); });
    EXPECT_TRUE(logged("(owner side)"));
    queue->post(nullptr);
    EXPECT_TRUE(logged("action_queue::post : an empty action was given"));
}

TEST_F(action_queue_test, invoke_sync_returns_once_the_owner_ran_the_action_even_when_it_throws)
{
    std::atomic<uint32_t> ran_on{0};
    std::atomic<int> results{-1};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        const bool first = queue->invoke_sync([&] { ran_on.store(threading::get_current_thread_id()); });
        const bool second = queue->invoke_sync([] { throw std::runtime_error("failed on main"); });
        results.store((first ? 1 : 0) + (second ? 2 : 0));
        finished.store(true);
    });
    ASSERT_TRUE(execute_until([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(ran_on.load(), threading::get_current_thread_id());
    EXPECT_EQ(results.load(), 1);

    // On the owner it runs directly.
    bool direct = false;
    EXPECT_TRUE(queue->invoke_sync([&] { direct = true; }));
    EXPECT_TRUE(direct);
    EXPECT_FALSE(queue->invoke_sync(nullptr));
}

TEST_F(action_queue_test, many_workers_invoke_sync_at_once)
{
    constexpr int workers = 8;
    constexpr int calls = 25;
    int counter = 0; // only touched on the owner thread
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (int c = 0; c < calls; ++c)
                queue->invoke_sync([&] { ++counter; });
            done.fetch_add(1);
        });
    }
    ASSERT_TRUE(execute_until([&] { return done.load() == workers; }));
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, workers * calls);
}

} // namespace
} // namespace vesk
