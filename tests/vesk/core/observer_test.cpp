#include "vesk/core/observer.h"
#include "vesk/core/observer_manager.h"
#include "vesk/core/observer_single_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vesk {
namespace {

struct task_notification : base_notification {
    explicit task_notification(int v) : value(v) {}
    std::string get_type() const override { return "MEDIA_TASK_NOTIFICATION_TYPE"; }
    int value;
};

class recording_observer : public observer {
public:
    using observer::observer;
    void on_message(observable* source, const std::string& message) override
    {
        sources.push_back(source);
        messages.push_back(message);
    }
    void on_notification(observable*, std::shared_ptr<base_notification> n) override { types.push_back(n->get_type()); }
    std::vector<observable*> sources;
    std::vector<std::string> messages;
    std::vector<std::string> types;
};

TEST(observer, subscribes_by_name_before_the_subject_exists_and_hears_every_subject_of_that_name)
{
    recording_observer early("test.model");
    observable first("test.model");
    observable second("test.model");
    observable other("test.other");
    auto* manager = observer_manager::instance();
    manager->notify(&first, "one");
    manager->notify(&second, "two");
    manager->notify(&other, "never");
    manager->notify(static_cast<observable*>(nullptr), "nothing");
    manager->notify(&first, std::make_shared<task_notification>(1));
    EXPECT_EQ(early.messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(early.sources, (std::vector<observable*>{&first, &second}));
    EXPECT_EQ(early.types, std::vector<std::string>{"MEDIA_TASK_NOTIFICATION_TYPE"});

    // One observer, several names; adding twice or a null observer changes nothing.
    register_observer(&early, "test.other");
    register_observer(&early, "test.other");
    register_observer(nullptr, "test.other");
    manager->notify(&other, "now");
    EXPECT_EQ(early.messages.back(), "now");
    EXPECT_EQ(manager->observers_of("test.other").size(), 1u);
}

TEST(observer, a_destroyed_observer_leaves_every_name)
{
    auto* manager = observer_manager::instance();
    {
        recording_observer gone("test.leave.a");
        register_observer(&gone, "test.leave.b");
        EXPECT_EQ(manager->observers_of("test.leave.b").size(), 1u);
    }
    EXPECT_TRUE(manager->observers_of("test.leave.a").empty());
    EXPECT_TRUE(manager->observers_of("test.leave.b").empty());
}

// Counts its calls in a counter that outlives it.
class counting_observer : public observer {
public:
    counting_observer(const std::string& name, int& calls) : observer(name), calls_(calls) {}
    void on_message(observable*, const std::string&) override { ++calls_; }

private:
    int& calls_;
};

// Destroys another observer of the same subject from its handler.
class destroying_observer : public observer {
public:
    destroying_observer(const std::string& name, std::unique_ptr<counting_observer>& victim)
        : observer(name), victim_(victim)
    {
    }
    void on_message(observable*, const std::string&) override { victim_.reset(); }

private:
    std::unique_ptr<counting_observer>& victim_;
};

TEST(observer, an_observer_destroyed_during_a_delivery_is_not_called_afterwards)
{
    // Deliveries follow addresses: try both orders of the two objects.
    for (int round = 0; round < 2; ++round) {
        int victim_calls = 0;
        std::unique_ptr<counting_observer> victim;
        std::unique_ptr<destroying_observer> killer;
        if (round == 0) {
            victim = std::make_unique<counting_observer>("test.kill", victim_calls);
            killer = std::make_unique<destroying_observer>("test.kill", victim);
        } else {
            killer = std::make_unique<destroying_observer>("test.kill", victim);
            victim = std::make_unique<counting_observer>("test.kill", victim_calls);
        }
        const bool victim_first = static_cast<observer*>(victim.get()) < static_cast<observer*>(killer.get());
        observable subject("test.kill");
        observer_manager::instance()->notify(&subject, "m");
        EXPECT_EQ(victim, nullptr);
        EXPECT_EQ(victim_calls, victim_first ? 1 : 0);
    }
}

class queueing_observer : public single_thread_observer {
public:
    using single_thread_observer::single_thread_observer;
    std::vector<std::string> handled;
    std::thread::id handled_on;

protected:
    void handle_message(observable*, const std::string& message) override
    {
        handled.push_back("message " + message);
        handled_on = std::this_thread::get_id();
    }
    void handle_notification(observable*, std::shared_ptr<base_notification> n) override
    {
        handled.push_back("notification " + std::to_string(static_cast<task_notification&>(*n).value));
    }
};

TEST(single_thread_observer, queues_from_any_thread_and_handles_messages_first_on_its_owner)
{
    queueing_observer view("test.queue");
    observable subject("test.queue");
    std::thread worker([&] {
        observer_manager::instance()->notify(&subject, std::make_shared<task_notification>(1));
        observer_manager::instance()->notify(&subject, "a");
        observer_manager::instance()->notify(&subject, std::make_shared<task_notification>(2));
        observer_manager::instance()->notify(&subject, "b");
    });
    worker.join();
    EXPECT_TRUE(view.handled.empty());
    view.process_notifications();
    EXPECT_EQ(view.handled, (std::vector<std::string>{"message a", "message b", "notification 1", "notification 2"}));
    EXPECT_EQ(view.handled_on, std::this_thread::get_id());
    view.process_notifications();
    EXPECT_EQ(view.handled.size(), 4u);
}

TEST(single_thread_observer, may_come_and_go_while_workers_notify)
{
    observable subject("test.churn");
    std::atomic<bool> stop{false};
    std::vector<std::thread> notifiers;
    for (int i = 0; i < 3; ++i) {
        notifiers.emplace_back([&] {
            while (!stop.load()) {
                observer_manager::instance()->notify(&subject, "tick");
                observer_manager::instance()->notify(&subject, std::make_shared<task_notification>(0));
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        queueing_observer view("test.churn");
        std::this_thread::yield();
        view.process_notifications();
    }
    stop.store(true);
    for (auto& t : notifiers)
        t.join();
    EXPECT_TRUE(observer_manager::instance()->observers_of("test.churn").empty());
}

} // namespace
} // namespace vesk
