#pragma once

#include "vesk/core/noncopyable.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace vesk {

// One object per process, created on first use from any thread, destroyed explicitly by the
// program's shutdown in its own order (nothing is destroyed automatically at exit).
//
// Threads: instance() from any thread; destroy() from the main thread once the users have stopped.
// A manager's constructor may create other managers, never in a cycle.
template <class T>
class singleton : private noncopyable {
public:
    static T* instance()
    {
        if (created_.load(std::memory_order_acquire)) {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            return instance_.load(std::memory_order_acquire);
        }
        {
            std::lock_guard<std::mutex> lock(creation_mutex_);
            if (instance_.load(std::memory_order_acquire) == nullptr) {
                // A throwing constructor leaves the template uncreated: the next call tries again.
                instance_.store(new T(), std::memory_order_release);
            }
        }
        std::atomic_thread_fence(std::memory_order_seq_cst);
        created_.store(true, std::memory_order_release);
        return instance_.load(std::memory_order_acquire);
    }

    // Deletes the object; while its destructor runs, instance() still returns it.
    static void destroy()
    {
        std::lock_guard<std::mutex> lock(creation_mutex_);
        T* object = instance_.load(std::memory_order_acquire);
        delete object;
        created_.store(false, std::memory_order_release);
        instance_.store(nullptr, std::memory_order_release);
    }

    static bool exists() { return instance_.load(std::memory_order_acquire) != nullptr; }

protected:
    singleton() = default;
    ~singleton() = default;

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::mutex creation_mutex_;
    static inline std::atomic<bool> created_{false};
};

} // namespace vesk
