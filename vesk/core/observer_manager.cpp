#include "vesk/core/observer_manager.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/observer_single_thread.h"

#include <algorithm>

namespace vesk {

void observer_manager::add_observer(const std::string& observable_name, observer* target)
{
    if (target == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    observers_[observable_name].insert(target);
    auto [entry, inserted] = registered_.try_emplace(target);
    if (inserted)
        entry->second.serial = next_serial_++;
}

void observer_manager::remove_observer(observer* target)
{
    if (target == nullptr)
        return;
    const uint32_t me = current_thread_id();
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto& [name, targets] : observers_)
        targets.erase(target);
    auto entry = registered_.find(target);
    if (entry == registered_.end())
        return;
    entry->second.removing = true;
    // A delivery on this very thread (an observer destroyed from a handler) cannot be waited for.
    delivery_ended_.wait(lock, [&] {
        const auto& threads = entry->second.delivering_threads;
        return std::all_of(threads.begin(), threads.end(), [&](uint32_t id) { return id == me; });
    });
    registered_.erase(entry);
}

std::set<observer*> observer_manager::observers_of(const std::string& observable_name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = observers_.find(observable_name);
    return it != observers_.end() ? it->second : std::set<observer*>();
}

template <class Call>
void observer_manager::deliver(observable* source, const Call& call)
{
    if (source == nullptr)
        return;
    const uint32_t me = current_thread_id();
    std::vector<std::pair<observer*, uint64_t>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (observer* target : observers_[source->name()])
            targets.emplace_back(target, registered_[target].serial);
    }
    for (const auto& [target, serial] : targets) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto entry = registered_.find(target);
            if (entry == registered_.end() || entry->second.serial != serial || entry->second.removing)
                continue;
            entry->second.delivering_threads.push_back(me);
        }
        try {
            call(target);
        } catch (...) {
            log_error << log_module("observer_manager") << "An observer of \"" << source->name()
                      << "\" threw while handling a notification; the other observers are still notified." << log_end();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto entry = registered_.find(target);
            if (entry != registered_.end()) {
                auto& threads = entry->second.delivering_threads;
                threads.erase(std::find(threads.begin(), threads.end(), me));
            }
        }
        delivery_ended_.notify_all();
    }
}

void observer_manager::notify(observable* source, const std::string& message)
{
    deliver(source, [&](observer* target) {
        if (target->queue_ != nullptr)
            target->queue_->single_thread_observer::on_message(source, message);
        else
            target->on_message(source, message);
    });
}

void observer_manager::notify(observable* source, const std::shared_ptr<base_notification>& notification)
{
    deliver(source, [&](observer* target) {
        if (target->queue_ != nullptr)
            target->queue_->single_thread_observer::on_notification(source, notification);
        else
            target->on_notification(source, notification);
    });
}

} // namespace vesk
