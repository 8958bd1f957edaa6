// The show server. For now it brings up the engine's core services, logs its start, and runs until
// Ctrl-C or SIGTERM, then shuts them down in order.
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

#include <csignal>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> stop_requested{false};

void on_signal(int)
{
    stop_requested.store(true);
}

} // namespace

int main()
{
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    vesk::log_info << "Sorvel started." << vesk::log_end();
    while (!stop_requested.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vesk::log_info << "Sorvel stopped." << vesk::log_end();
    vesk::log_manager::destroy();
    return 0;
}
