#pragma once

// The operating-system threads under threading::thread, on POSIX threads.
//
// Implemented: create a thread that starts at once and report its kernel thread id to the creator;
// wait for its entry point to return while keeping the handle; release the handle (joins the thread,
// or detaches it when the thread releases its own handle); the calling thread's id; short sleeps.
// Nothing is reported as unavailable.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <pthread.h>

namespace vesk::threading {

// Threads: create() from any thread; wait() and close() from any thread but the one the handle runs,
// except close(), which that thread may call on its own handle (it then detaches).
class native_thread {
public:
    using entry_point = void (*)(void* argument);

    // Starts entry(argument) on a new thread; thread_id receives its kernel id. Null when the system
    // refuses to create the thread; error then receives the reason.
    static std::shared_ptr<native_thread> create(entry_point entry, void* argument, uint32_t& thread_id,
                                                 std::string& error);

    ~native_thread();
    native_thread(const native_thread&) = delete;
    native_thread& operator=(const native_thread&) = delete;

    // Blocks until the entry point has returned; the handle stays usable.
    void wait();
    // Releases the thread: waits for it to end, or detaches it when called on the thread itself.
    void close();

private:
    native_thread(entry_point entry, void* argument);
    static void* trampoline(void* self);

    entry_point entry_;
    void* argument_;
    pthread_t handle_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t thread_id_ = 0;
    bool id_known_ = false;
    bool ended_ = false;
    bool released_ = false;
    // The thread's own share, so the object outlives the thread even when its owner lets go first.
    std::shared_ptr<native_thread> self_;
};

// The calling thread's kernel id, as the logs and the profiler name threads.
uint32_t native_current_thread_id();

void native_sleep_milliseconds(uint32_t milliseconds);

} // namespace vesk::threading
