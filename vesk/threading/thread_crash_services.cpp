#include "vesk/threading/thread_crash_services.h"

#include <mutex>

namespace vesk::threading {

namespace thread_crash_services_detail {
std::mutex& mutex()
{
    static std::mutex m;
    return m;
}
thread_crash_services& installed()
{
    static thread_crash_services services;
    return services;
}
} // namespace thread_crash_services_detail

void set_thread_crash_services(thread_crash_services services)
{
    std::lock_guard<std::mutex> lock(thread_crash_services_detail::mutex());
    thread_crash_services_detail::installed() = std::move(services);
}

thread_crash_services get_thread_crash_services()
{
    std::lock_guard<std::mutex> lock(thread_crash_services_detail::mutex());
    return thread_crash_services_detail::installed();
}

} // namespace vesk::threading
