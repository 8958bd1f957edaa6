#pragma once

#include <memory>
#include <string>

namespace vesk {

// A notification object handed to observers by shared pointer; get_type() names its kind (for example
// "MEDIA_TASK_NOTIFICATION_TYPE").
class base_notification {
public:
    virtual ~base_notification() = default;
    virtual std::string get_type() const = 0;
};

// A named subject. Observers subscribe to the name, not the object, so they may subscribe before the
// subject exists, and two subjects of one name reach the same observers.
class observable {
public:
    explicit observable(std::string name) : name_(std::move(name)) {}
    virtual ~observable() = default;

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class single_thread_observer;

// Receives the messages and notifications of the subjects it subscribed to, on the notifying thread.
// Observers that may be notified from workers are single_thread_observers, which only queue.
// Threads: once unregistered (at the latest by this destructor) it is never called again, even by a
// delivery that was under way: unregister waits for deliveries on other threads to return. A plain
// observer is called through its virtual operations, so one notified from other threads calls
// unregister() first in its own destructor.
class observer {
public:
    // Subscribes to the subjects of that name.
    explicit observer(const std::string& observable_name);
    virtual ~observer();
    observer(const observer&) = delete;
    observer& operator=(const observer&) = delete;

    virtual void on_notification(observable* source, std::shared_ptr<base_notification> notification);
    virtual void on_message(observable* source, const std::string& message);

protected:
    // For classes that subscribe once their own members exist (register_observer).
    observer() = default;
    // Ends every subscription and waits for deliveries under way on other threads; idempotent.
    void unregister();

private:
    friend class observer_manager;
    friend class single_thread_observer;
    // Set by single_thread_observer before it subscribes: deliveries then only queue, without a
    // virtual call, so they never touch a derived part that is being built or destroyed.
    single_thread_observer* queue_ = nullptr;
};

// Subscribes an observer to one more subject name.
void register_observer(observer* target, const std::string& observable_name);

} // namespace vesk
