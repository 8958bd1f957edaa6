// The event log on Linux: syslog messages in the traditional local form, sent straight to the syslog
// socket so that a missing or refusing syslog is reported instead of silently dropped.
#include "vesk/system/event_log.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::system {

namespace event_log_detail {

std::mutex& path_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& configured_path()
{
    static std::string path;
    return path;
}

// Sends one message to a local syslog socket, datagram first, then stream (old syslog daemons).
bool send_to_socket(const std::string& path, const std::string& message, int& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        error = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            return false;
        }
        bool sent = false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            // A stream peer reads messages ended by a 0 byte.
            const size_t size = message.size() + (type == SOCK_STREAM ? 1 : 0);
            const ssize_t written = ::send(fd, message.c_str(), size, MSG_NOSIGNAL);
            sent = written == static_cast<ssize_t>(size);
        }
        error = errno;
        ::close(fd);
        if (sent)
            return true;
        if (error != EPROTOTYPE)
            return false;
    }
    return false;
}

} // namespace event_log_detail

void event_log::set_socket_path(const std::string& path)
{
    std::lock_guard<std::mutex> lock(event_log_detail::path_mutex());
    event_log_detail::configured_path() = path;
}

std::string event_log::socket_path()
{
    std::lock_guard<std::mutex> lock(event_log_detail::path_mutex());
    return event_log_detail::configured_path().empty() ? std::string("/dev/log") : event_log_detail::configured_path();
}

int event_log::severity(int32_t type)
{
    switch (type) {
    case event_log_error: return 3;
    case event_log_warning: return 4;
    case event_log_audit_failure: return 4;
    case event_log_success: return 5;
    case event_log_audit_success: return 5;
    default: return 6;
    }
}

} // namespace vesk::system

namespace vesk::win32 {

bool write_to_event_log(const std::string& source, const std::string& message, int32_t type)
{
    // The source is the entry's tag; without one there is nothing to register the entry under.
    const char* h = source.empty() ? nullptr : source.c_str();
    if (!VESK_ASSERT(h != 0))
        return false;

    constexpr int facility_user = 1 << 3;
    const int priority = facility_user | system::event_log::severity(type);
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    // The tag is written as given up to the first blank or colon, which end a syslog tag.
    std::string tag = source.substr(0, source.find_first_of(" :["));
    if (tag.empty())
        tag = "vesk";
    const std::string line =
        "<" + std::to_string(priority) + ">" + stamp + " " + tag + "[" + std::to_string(::getpid()) + "]: " + message;

    int error = 0;
    const std::string path = system::event_log::socket_path();
    if (system::event_log_detail::send_to_socket(path, line, error))
        return true;
    log_error << "::vesk::win32::write_to_event_log error : "
              << "cannot write to event log "
              << "(" << path << ": " << std::strerror(error) << "; is a syslog service such as journald running?)"
              << log_end();
    return false;
}

} // namespace vesk::win32
