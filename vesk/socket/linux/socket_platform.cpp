#include "vesk/socket/linux/socket_platform.h"

#include "vesk/socket/socket_layer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk::socket::platform {

int error_from_errno(int errno_value)
{
    switch (errno_value) {
    case 0: return socket_error::none;
    case EINTR: return socket_error::interrupted;
    case EBADF: return socket_error::not_socket;
    case EACCES:
    case EPERM: return socket_error::access;
    case EFAULT: return socket_error::fault;
    case EINVAL: return socket_error::invalid;
    case EMFILE:
    case ENFILE: return socket_error::too_many_open;
    case EPIPE: return socket_error::pipe;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN: return socket_error::would_block;
    case EINPROGRESS: return socket_error::in_progress;
    case EALREADY: return socket_error::already;
    case ENOTSOCK: return socket_error::not_socket;
    case EDESTADDRREQ: return socket_error::destination_required;
    case EMSGSIZE: return socket_error::message_size;
    case EPROTOTYPE: return socket_error::protocol_type;
    case ENOPROTOOPT: return socket_error::no_protocol_option;
    case EPROTONOSUPPORT: return socket_error::protocol_not_supported;
    case ESOCKTNOSUPPORT: return socket_error::socket_not_supported;
    case EOPNOTSUPP: return socket_error::operation_not_supported;
    case EPFNOSUPPORT: return socket_error::family_not_supported;
    case EAFNOSUPPORT: return socket_error::address_family_not_supported;
    case EADDRINUSE: return socket_error::address_in_use;
    case EADDRNOTAVAIL: return socket_error::address_not_available;
    case ENETDOWN: return socket_error::network_down;
    case ENETUNREACH: return socket_error::network_unreachable;
    case ENETRESET: return socket_error::network_reset;
    case ECONNABORTED: return socket_error::connection_aborted;
    case ECONNRESET: return socket_error::connection_reset;
    case ENOBUFS:
    case ENOMEM: return socket_error::no_buffers;
    case EISCONN: return socket_error::is_connected;
    case ENOTCONN: return socket_error::not_connected;
    case ESHUTDOWN: return socket_error::shut_down;
    case ETIMEDOUT: return socket_error::timed_out;
    case ECONNREFUSED: return socket_error::connection_refused;
    case ENAMETOOLONG: return socket_error::name_too_long;
    case EHOSTDOWN: return socket_error::host_down;
    case EHOSTUNREACH: return socket_error::host_unreachable;
    default: return 20000 + errno_value; // named "WSA_UNKNOWN_ERROR : <code>" by error_name
    }
}

int record_errno()
{
    const int code = error_from_errno(errno);
    set_last_error(code);
    return code;
}

std::optional<uint32_t> parse_ipv4(const std::string& text)
{
    in_addr address{};
    if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

namespace {

std::mutex& resolver_mutex()
{
    static std::mutex mutex;
    return mutex;
}

name_resolver& resolver_override()
{
    static name_resolver resolver;
    return resolver;
}

std::optional<uint32_t> system_resolve(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        set_last_error(rc == EAI_AGAIN ? socket_error::try_again : socket_error::host_not_found);
        return std::nullopt;
    }
    std::optional<uint32_t> result;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            result = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
    if (!result)
        set_last_error(socket_error::host_not_found);
    return result;
}

} // namespace

std::optional<uint32_t> resolve_ipv4(const std::string& name)
{
    if (name.empty()) {
        set_last_error(socket_error::host_not_found);
        return std::nullopt;
    }
    name_resolver resolver;
    {
        std::lock_guard<std::mutex> lock(resolver_mutex());
        resolver = resolver_override();
    }
    if (resolver) {
        auto result = resolver(name);
        if (!result)
            set_last_error(socket_error::host_not_found);
        return result;
    }
    return system_resolve(name);
}

std::optional<uint32_t> address_of(const std::string& host)
{
    if (auto parsed = parse_ipv4(host))
        return parsed;
    return resolve_ipv4(host);
}

std::string ipv4_text(uint32_t network_order_address)
{
    in_addr address{};
    address.s_addr = network_order_address;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr)
        return {};
    return text;
}

void set_name_resolver(name_resolver resolver)
{
    std::lock_guard<std::mutex> lock(resolver_mutex());
    resolver_override() = std::move(resolver);
}

namespace {

bool wait_for(socket_handle handle, short events, int timeout_ms)
{
    if (handle == invalid_handle)
        return false;
    pollfd entry{};
    entry.fd = handle;
    entry.events = events;
    for (;;) {
        const int rc = ::poll(&entry, 1, timeout_ms < 0 ? 0 : timeout_ms);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0 && (entry.revents & (events | POLLERR | POLLHUP)) != 0;
    }
}

} // namespace

bool wait_writable(socket_handle handle, int timeout_ms)
{
    return wait_for(handle, POLLOUT, timeout_ms);
}

bool wait_readable(socket_handle handle, int timeout_ms)
{
    return wait_for(handle, POLLIN, timeout_ms);
}

wake_event::wake_event() : handle_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

wake_event::~wake_event()
{
    if (handle_ != invalid_handle)
        ::close(handle_);
}

void wake_event::signal()
{
    // Only the first signal after a clear writes: a burst of queued messages makes one system call.
    if (handle_ == invalid_handle || pending_.exchange(true))
        return;
    const uint64_t one = 1;
    while (::write(handle_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

bool wake_event::clear()
{
    if (handle_ == invalid_handle)
        return false;
    // Drained first, flag second: while the flag is still set nobody writes, so nothing can be drained
    // unseen; a signal after the flag is cleared writes again and wakes the next wait. Work queued before
    // a skipped signal is seen by the caller, which looks at its queues after this.
    uint64_t count = 0;
    while (::read(handle_, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
    return pending_.exchange(false);
}

void acknowledge_now(socket_handle handle)
{
    const int on = 1;
    if (handle != invalid_handle)
        ::setsockopt(handle, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
}

wait_result wait_for_work(socket_handle handle, readiness what, wake_event& wake, int timeout_ms)
{
    pollfd entries[2] = {};
    entries[0].fd = handle; // a negative descriptor is skipped by poll
    entries[0].events = POLLIN;
    entries[1].fd = wake.handle();
    entries[1].events = POLLIN;
    int rc = 0;
    do {
        rc = ::poll(entries, 2, timeout_ms < 0 ? 0 : timeout_ms);
    } while (rc < 0 && errno == EINTR);

    wait_result result;
    if (rc <= 0)
        return result;
    if (entries[1].revents != 0)
        result.woken = wake.clear();
    const short seen = entries[0].revents;
    if (handle == invalid_handle || seen == 0)
        return result;
    if ((seen & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        result.dead = true;
    } else if ((seen & POLLIN) != 0) {
        int waiting = 0;
        if (what == readiness::data && (::ioctl(handle, FIONREAD, &waiting) != 0 || waiting <= 0))
            result.dead = true;
        else
            result.ready = true;
    }
    return result;
}

readiness_set::readiness_set() : handle_(::epoll_create1(EPOLL_CLOEXEC))
{
    if (handle_ == invalid_handle)
        record_errno();
}

readiness_set::~readiness_set()
{
    if (handle_ != invalid_handle)
        ::close(handle_);
}

bool readiness_set::watch(socket_handle handle, uint64_t key, bool reading, bool writing, bool once)
{
    if (handle_ == invalid_handle || handle == invalid_handle)
        return false;
    if (!reading && !writing) {
        forget(handle);
        return true;
    }
    epoll_event wanted{};
    wanted.events = (reading ? EPOLLIN : 0u) | (writing ? EPOLLOUT : 0u) | (once ? EPOLLONESHOT : 0u);
    wanted.data.u64 = key;
    if (::epoll_ctl(handle_, EPOLL_CTL_MOD, handle, &wanted) == 0)
        return true;
    if (errno == ENOENT && ::epoll_ctl(handle_, EPOLL_CTL_ADD, handle, &wanted) == 0)
        return true;
    record_errno();
    return false;
}

void readiness_set::forget(socket_handle handle)
{
    if (handle_ != invalid_handle && handle != invalid_handle)
        ::epoll_ctl(handle_, EPOLL_CTL_DEL, handle, nullptr); // not watched: nothing to do
}

void readiness_set::wait(std::vector<event>& out, int timeout_ms)
{
    out.clear();
    if (handle_ == invalid_handle) {
        if (timeout_ms > 0)
            ::poll(nullptr, 0, timeout_ms); // nothing to watch: the wait is the time-out alone
        return;
    }
    epoll_event ready[256];
    int count = 0;
    do {
        count = ::epoll_wait(handle_, ready, 256, timeout_ms < 0 ? 0 : timeout_ms);
    } while (count < 0 && errno == EINTR);
    for (int i = 0; i < count; ++i) {
        event seen;
        seen.key = ready[i].data.u64;
        seen.readable = (ready[i].events & EPOLLIN) != 0;
        seen.writable = (ready[i].events & EPOLLOUT) != 0;
        seen.failed = (ready[i].events & (EPOLLERR | EPOLLHUP)) != 0;
        out.push_back(seen);
    }
}

} // namespace vesk::socket::platform
