#pragma once

#include "vesk/threading/thread_base.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::threading {

class native_thread;

// A named operating-system thread whose body is run(). Its start and end are logged (DEBUG, module
// "thread"); whatever the body throws is caught, logged as an ERROR naming the thread and, when the
// configuration asks for it, answered by a restart of the program. A thread object can be started
// again once a run has ended.
//
// Threads: start, wait and join from the owner (one thread at a time); the body runs on its own
// thread. The destructor waits for the run to end but does not ask the body to stop: a derived class
// makes run() return (through its own stop flag) before this destructor runs.
class thread : public thread_base {
public:
    explicit thread(std::string name);
    ~thread() override;

    // Waits for a previous run to end, then starts a new one with the parameter given to run().
    void start(void* parameter = nullptr) override;
    // Blocks until the operating-system thread has ended; does nothing when never started.
    void wait() override;
    // Blocks until the run has ended (polling every 2 ms) and releases the thread; true when there
    // was one to release.
    bool join() override;

    void thread_main(void* parameter) override;

    // True from construction until a run begins and again once it has ended.
    bool is_finished() const { return finished_.load(); }

private:
    static void thread_entry(void* self);
    void report_crash(const std::string& text, bool write_event_log);

    void* parameter_ = nullptr;
    std::atomic<bool> finished_{true};
    std::mutex handle_mutex_;
    std::shared_ptr<native_thread> thread_handle_;
};

// The calling thread's operating-system id.
uint32_t get_current_thread_id();

} // namespace vesk::threading
