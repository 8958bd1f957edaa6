#include "vesk/threading/linux/handle_wait.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

namespace vesk::threading {

namespace {

// A negative timeout waits without a limit.
int poll_for(pollfd* handles, size_t count, std::chrono::nanoseconds timeout)
{
    timespec limit{};
    timespec* limit_pointer = nullptr;
    if (timeout.count() >= 0) {
        limit.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
        limit.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
        limit_pointer = &limit;
    }
    int ready = 0;
    do {
        ready = ::ppoll(handles, count, limit_pointer, nullptr);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

} // namespace

int handle_wait::wait(pollfd* handles, size_t count, std::chrono::nanoseconds timeout)
{
    if (!busy_ || linger_.count() <= 0)
        return poll_for(handles, count, timeout);
    const bool limited = timeout.count() >= 0;
    const std::chrono::nanoseconds linger =
        limited ? std::min<std::chrono::nanoseconds>(linger_, timeout) : std::chrono::nanoseconds(linger_);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int ready = poll_for(handles, count, std::chrono::nanoseconds(0));
        if (ready != 0)
            return ready;
        if (std::chrono::steady_clock::now() - start >= linger)
            break;
        std::this_thread::yield();
    }
    if (!limited)
        return poll_for(handles, count, timeout);
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return poll_for(handles, count, std::max(std::chrono::nanoseconds(0), timeout - spent));
}

} // namespace vesk::threading
