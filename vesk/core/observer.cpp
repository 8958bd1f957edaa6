#include "vesk/core/observer.h"

#include "vesk/core/observer_manager.h"
#include "vesk/core/observer_single_thread.h"

namespace vesk {

observer::observer(const std::string& observable_name)
{
    observer_manager::instance()->add_observer(observable_name, this);
}

observer::~observer()
{
    unregister();
}

void observer::unregister()
{
    observer_manager::instance()->remove_observer(this);
}

void observer::on_notification(observable*, std::shared_ptr<base_notification>) {}

void observer::on_message(observable*, const std::string&) {}

void register_observer(observer* target, const std::string& observable_name)
{
    observer_manager::instance()->add_observer(observable_name, target);
}

single_thread_observer::single_thread_observer(const std::string& observable_name)
{
    // Subscribed only now that the queues exist, so a notification from another thread finds them.
    queue_ = this;
    register_observer(this, observable_name);
}

single_thread_observer::~single_thread_observer()
{
    // Before the queues go: waits for a delivery under way on another thread.
    unregister();
}

void single_thread_observer::on_notification(observable* source, std::shared_ptr<base_notification> notification)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_notifications_.emplace_back(source, std::move(notification));
}

void single_thread_observer::on_message(observable* source, const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_messages_.emplace_back(source, message);
}

void single_thread_observer::process_notifications()
{
    std::vector<std::pair<observable*, std::string>> messages;
    std::vector<std::pair<observable*, std::shared_ptr<base_notification>>> notifications;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages.swap(pending_messages_);
        notifications.swap(pending_notifications_);
    }
    for (const auto& [source, message] : messages)
        handle_message(source, message);
    for (const auto& [source, notification] : notifications)
        handle_notification(source, notification);
}

void single_thread_observer::handle_notification(observable*, std::shared_ptr<base_notification>) {}

void single_thread_observer::handle_message(observable*, const std::string&) {}

} // namespace vesk
