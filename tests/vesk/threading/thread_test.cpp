#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/threading/async.h"
#include "vesk/threading/thread.h"
#include "vesk/threading/thread_crash_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vesk::threading {
namespace {

// Generous bound for things that happen within milliseconds; never a timing requirement.
bool eventually(const std::function<bool()>& condition)
{
    return ::vesk::test::wait_until(condition, std::chrono::seconds(30), std::chrono::milliseconds(1));
}

// The entries of the thread module logged since an id.
std::vector<log_entry> entries_since(size_t first_id_hint)
{
    std::vector<log_entry> result;
    for (const auto& e : log_manager::instance()->messages())
        if (static_cast<size_t>(e.id) >= first_id_hint && e.module == "global.thread")
            result.push_back(e);
    return result;
}

size_t next_log_id()
{
    auto all = log_manager::instance()->messages();
    return all.empty() ? 0 : static_cast<size_t>(all.back().id) + 1;
}

// A thread whose body is a callable; records the order of its hooks.
class test_thread : public thread {
public:
    explicit test_thread(std::string name, std::function<void(void*)> body = nullptr)
        : thread(std::move(name)), body_(std::move(body))
    {
    }
    void before_run() override { before_runs.fetch_add(1); }
    void run(void* parameter) override
    {
        runs_after_before.store(before_runs.load() == runs.load() + 1);
        runs.fetch_add(1);
        if (body_)
            body_(parameter);
    }
    std::atomic<int> before_runs{0};
    std::atomic<int> runs{0};
    std::atomic<bool> runs_after_before{false};

private:
    std::function<void(void*)> body_;
};

class thread_test : public ::testing::Test {
protected:
    void SetUp() override { set_thread_crash_services({}); }
    void TearDown() override { set_thread_crash_services({}); }
};

TEST_F(thread_test, never_started_thread_joins_false_and_is_destroyed_at_once)
{
    test_thread t("idle");
    EXPECT_TRUE(t.is_finished());
    EXPECT_EQ(t.thread_id(), 0u);
    t.wait();
    EXPECT_FALSE(t.join());
}

TEST_F(thread_test, a_run_gets_its_parameter_its_name_in_the_profiler_and_joins_once)
{
    int value = 0;
    uint32_t seen_id = 0;
    test_thread t("worker one", [&](void* parameter) {
        *static_cast<int*>(parameter) = 7;
        seen_id = get_current_thread_id();
    });
    t.start(&value);
    EXPECT_TRUE(t.join());
    EXPECT_FALSE(t.join());
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(t.runs_after_before.load());
    EXPECT_NE(t.thread_id(), 0u);
    EXPECT_EQ(t.thread_id(), seen_id);
    EXPECT_NE(seen_id, get_current_thread_id());
    EXPECT_EQ(monitoring::monitoring_singleton::instance()->current_repository()->thread_name(seen_id), "worker one");

    // Reusable after a run.
    t.start(&value);
    t.wait();
    EXPECT_TRUE(t.join());
    EXPECT_EQ(t.runs.load(), 2);
}

TEST_F(thread_test, join_right_after_start_waits_for_the_run)
{
    std::atomic<bool> done{false};
    test_thread t("late", [&](void*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done.store(true);
    });
    for (int i = 0; i < 20; ++i) {
        done.store(false);
        t.start();
        EXPECT_TRUE(t.join());
        EXPECT_TRUE(done.load());
    }
}

TEST_F(thread_test, starting_a_running_thread_waits_for_the_run_to_end)
{
    std::atomic<bool> release{false};
    test_thread t("blocking", [&](void*) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t.start();
    ASSERT_TRUE(eventually([&] { return t.runs.load() == 1; }));
    std::atomic<bool> second_start_returned{false};
    std::thread restarter([&] {
        t.start();
        second_start_returned.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_start_returned.load());
    EXPECT_EQ(t.runs.load(), 1);
    release.store(true);
    restarter.join();
    EXPECT_TRUE(t.join());
    EXPECT_EQ(t.runs.load(), 2);
}

TEST_F(thread_test, a_standard_exception_is_logged_and_the_thread_stays_reusable)
{
    const size_t first = next_log_id();
    test_thread t("worker", [](void*) { throw std::runtime_error("boom"); });
    t.start();
    EXPECT_TRUE(t.join());
    EXPECT_TRUE(t.is_finished());
    auto logged = entries_since(first);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, log_level::error);
    EXPECT_EQ(logged[0].module, "global.thread");
    EXPECT_EQ(logged[0].text,
              "Qel Software just generated a boom exception in thread \"worker\"\nThis thread is now stopped");

    t.start();
    EXPECT_TRUE(t.join());
    EXPECT_EQ(t.runs.load(), 2);
}

TEST_F(thread_test, crash_services_write_the_event_log_and_restart_only_when_asked)
{
    struct case_row {
        bool standard_exception;
        bool restart_asked;
        int event_log_writes;
        bool rebooting_line;
    };
    const case_row cases[] = {
        {true, false, 0, false}, {true, true, 0, true}, {false, false, 1, false}, {false, true, 1, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.standard_exception ? "standard" : "other") +
                     (row.restart_asked ? " restart" : ""));
        std::atomic<int> event_log_writes{0};
        std::atomic<int> restarts{0};
        std::string event_source, event_text;
        thread_crash_services services;
        services.restart_on_thread_crash = [&] { return row.restart_asked; };
        services.write_to_event_log = [&](const std::string& source, const std::string& message) {
            event_source = source;
            event_text = message;
            event_log_writes.fetch_add(1);
            return true;
        };
        services.restart_process = [&] { restarts.fetch_add(1); };
        set_thread_crash_services(services);

        const size_t first = next_log_id();
        test_thread t("crasher", [&](void*) {
            if (row.standard_exception)
                throw std::logic_error("bad");
            throw 42;
        });
        t.start();
        t.join();

        auto logged = entries_since(first);
        ASSERT_EQ(logged.size(), row.rebooting_line ? 2u : 1u);
        const std::string expected =
            row.standard_exception
                ? "Qel Software just generated a bad exception in thread \"crasher\"\nThis thread is now stopped"
                : "Sorvel 10.3.9639 just generated an uncatched exception in thread \"crasher\"\nThis thread is now "
                  "stopped";
        EXPECT_EQ(logged[0].text, expected);
        EXPECT_EQ(event_log_writes.load(), row.event_log_writes);
        if (row.event_log_writes > 0) {
            EXPECT_EQ(event_source, "Sorvel 10.3.9639");
            EXPECT_EQ(event_text, expected);
        }
        if (row.rebooting_line) {
            EXPECT_EQ(logged[1].text, "Rebooting software to recover ... ");
            EXPECT_EQ(logged[1].module, "global.thread");
        }
        EXPECT_EQ(restarts.load(), row.restart_asked ? 1 : 0);
    }
}

TEST_F(thread_test, async_clears_busy_when_its_job_ends_and_its_destructor_waits)
{
    std::atomic<bool> release{false};
    std::atomic<bool> job_done{false};
    {
        async job([&] {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            job_done.store(true);
        });
        EXPECT_EQ(job.name(), "async");
        job.set_busy(true);
        job.start(nullptr);
        EXPECT_TRUE(job.is_busy());
        release.store(true);
        ASSERT_TRUE(eventually([&] { return !job.is_busy(); }));
    }
    EXPECT_TRUE(job_done.load());

    // Destroyed while the job still runs: the destructor waits for it.
    std::atomic<bool> second_done{false};
    {
        async slow([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            second_done.store(true);
        });
        slow.set_busy(true);
        slow.start(nullptr);
    }
    EXPECT_TRUE(second_done.load());

    async failing([] { throw std::runtime_error("job failed"); });
    failing.set_busy(true);
    failing.start(nullptr);
    failing.join();
    EXPECT_TRUE(failing.is_busy());
}

} // namespace
} // namespace vesk::threading
