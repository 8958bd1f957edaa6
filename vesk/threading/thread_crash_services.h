#pragma once

#include <functional>
#include <string>

namespace vesk::threading {

// What a thread does after its body failed, beyond logging: the configuration flag that asks for a
// restart, the system event log and the restart itself. These live in layers above threading, so the
// program installs them at start-up. Unset members mean: the configuration's restart_on_thread_crash,
// the system event log of this layer, and no restart service.
struct thread_crash_services {
    std::function<bool()> restart_on_thread_crash;
    std::function<bool(const std::string& source, const std::string& message)> write_to_event_log;
    // Starts the program again with the default launcher and ends this process; does not return.
    std::function<void()> restart_process;
};

// Threads: any thread; a thread that fails at the same moment uses the old or the new set whole.
void set_thread_crash_services(thread_crash_services services);
thread_crash_services get_thread_crash_services();

} // namespace vesk::threading
