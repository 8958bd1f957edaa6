#pragma once

#include "vesk/core/noncopyable.h"
#include "vesk/core/observer.h"
#include "vesk/core/singleton.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk {

// The process-wide registry of observers by subject name, and the delivery of messages and
// notifications to them. A delivery goes to the observers registered when it starts, in the order
// of their addresses; one destroyed meanwhile is skipped.
// Threads: any thread may add, remove and notify; the registry is locked, never during a call to an
// observer, so observers may subscribe, unsubscribe and notify from their handlers.
class observer_manager : public singleton<observer_manager> {
    friend class singleton<observer_manager>;

public:
    // A null observer is ignored; adding twice has no effect.
    void add_observer(const std::string& observable_name, observer* target);
    // Removes the observer from every name (empty names stay) and waits for deliveries to it that
    // run on other threads to return.
    void remove_observer(observer* target);

    void notify(observable* source, const std::string& message);
    void notify(observable* source, const std::shared_ptr<base_notification>& notification);

    // The observers registered under a name.
    std::set<observer*> observers_of(const std::string& observable_name) const;

private:
    observer_manager() = default;
    ~observer_manager() = default;

    struct registration {
        uint64_t serial = 0;
        bool removing = false;
        std::vector<uint32_t> delivering_threads;
    };

    template <class Call>
    void deliver(observable* source, const Call& call);

    mutable std::mutex mutex_;
    std::condition_variable delivery_ended_;
    std::map<std::string, std::set<observer*>> observers_;
    // Every registered observer, with a serial that tells it apart from a later one at the same address.
    std::map<observer*, registration> registered_;
    uint64_t next_serial_ = 1;
};

} // namespace vesk
