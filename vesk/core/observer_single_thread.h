#pragma once

#include "vesk/core/observer.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

// An observer that only queues what it receives; its owner handles the queue on its own thread
// (typically once per frame) with process_notifications. All messages of a batch are handled before
// all notifications of that batch, each group in arrival order.
// Threads: any thread may notify it, also while a derived class is being built or destroyed;
// process_notifications and the handlers run on the owner's thread.
class single_thread_observer : public observer {
public:
    explicit single_thread_observer(const std::string& observable_name);
    ~single_thread_observer() override;

    // Both only queue.
    void on_notification(observable* source, std::shared_ptr<base_notification> notification) final;
    void on_message(observable* source, const std::string& message) final;

    void process_notifications();

protected:
    virtual void handle_notification(observable* source, std::shared_ptr<base_notification> notification);
    virtual void handle_message(observable* source, const std::string& message);

private:
    std::mutex mutex_;
    std::vector<std::pair<observable*, std::string>> pending_messages_;
    std::vector<std::pair<observable*, std::shared_ptr<base_notification>>> pending_notifications_;
};

} // namespace vesk
