#pragma once

// The socket layer's view of the operating system: BSD sockets stand in for Winsock.
//
// Implemented: socket handles as file descriptors; errno mapped onto the socket error codes of
// socket_layer.h right after each failing call (so log lines name errors as the rest of the system does);
// IPv4 address parsing and name lookup (getaddrinfo, IPv4 only); writability waits for bounded sends;
// wake events (eventfd) and the readiness wait (poll) with which the socket threads wait for work instead
// of sleeping a fixed tick; the readiness set (epoll) with which one thread serves many connections;
// immediate acknowledgements for the small reads that such threads make.
// Not available: nothing; there is no library start-up to make on this system, so the counted start always
// succeeds.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk::socket::platform {

using socket_handle = int;
inline constexpr socket_handle invalid_handle = -1;

// The socket error code for an errno value.
int error_from_errno(int errno_value);
// Records errno (mapped) as the calling thread's last socket error and returns the code.
int record_errno();

// The address of a dotted IPv4 text (four decimal fields), in network order; nothing when the text is not one.
std::optional<uint32_t> parse_ipv4(const std::string& text);
// Looks a host name up (IPv4); nothing when it does not resolve (the error is recorded).
std::optional<uint32_t> resolve_ipv4(const std::string& name);
// Parses the text as a dotted address first and looks it up by name only when it is not one.
std::optional<uint32_t> address_of(const std::string& host);
// Dotted text of an address in network order.
std::string ipv4_text(uint32_t network_order_address);

// Replaces the name lookup (tests use it so that they never ask a name server); nullptr restores it.
using name_resolver = std::function<std::optional<uint32_t>(const std::string& name)>;
void set_name_resolver(name_resolver resolver);

// Waits until the handle can be written (or read) or the time-out passes; true when it can.
bool wait_writable(socket_handle handle, int timeout_ms);
bool wait_readable(socket_handle handle, int timeout_ms);

// Wakes a thread that waits in wait_for_work: other threads signal it when they queue work for it or ask it
// to stop. When the system cannot make the event (no descriptors left), signals do nothing and the waits
// run to their time-out, which is the fixed tick the threads would otherwise sleep.
//
// Threads: signal from any thread; the waiting (and clearing) from one thread at a time.
class wake_event {
public:
    wake_event();
    ~wake_event();
    wake_event(const wake_event&) = delete;
    wake_event& operator=(const wake_event&) = delete;

    // The current or next wait returns at once. A signal that is still pending costs no system call.
    void signal();
    // Forgets the pending signal; true when there was one. wait_for_work calls it before it returns, so
    // that work queued after that point signals again.
    bool clear();
    socket_handle handle() const { return handle_; }

private:
    socket_handle handle_ = invalid_handle;
    std::atomic<bool> pending_{false};
};

// Asks the system to acknowledge what the handle received at once instead of after the delayed-ACK time
// (TCP_QUICKACK, which the system forgets again, so it is asked after every read). Threads that read as
// soon as bytes arrive read small pieces, which do not always send an acknowledgement; a sender that keeps
// Nagle's algorithm on would then hold its last short message until the delayed ACK (about 40 ms).
void acknowledge_now(socket_handle handle);

// What a handle given to wait_for_work is waited for.
enum class readiness {
    data,       // a connected stream: bytes to read
    connection, // a listening socket: a connection to accept
};

struct wait_result {
    bool woken = false; // the wake event was signalled (and is now cleared)
    bool ready = false; // the handle has something to read or accept
    // The handle reports an error or a hang-up, or reads as ready with no byte waiting (the peer closed).
    // A read does not always clear that state (a blocking socket reads only what is waiting), so the
    // caller stops watching this connection; the wait would otherwise return at once for ever.
    bool dead = false;
};

// Waits at most timeout_ms until the handle (invalid_handle: none) is ready or the wake event is signalled;
// a signal is cleared before the call returns.
wait_result wait_for_work(socket_handle handle, readiness what, wake_event& wake, int timeout_ms);

// Many handles watched by one thread (epoll, level-triggered): a server serves all its connections from
// one wait instead of a thread each, and an idle connection costs no wake-up. Each handle is watched
// under a key of the caller's choosing, for reading, writing or both; a handle watched for neither is
// taken out of the set (an error or hang-up would otherwise be reported for ever).
//
// Threads: one thread at a time.
class readiness_set {
public:
    struct event {
        uint64_t key = 0;
        bool readable = false;
        bool writable = false;
        bool failed = false; // error or hang-up: a read tells what happened
    };

    readiness_set();
    ~readiness_set();
    readiness_set(const readiness_set&) = delete;
    readiness_set& operator=(const readiness_set&) = delete;

    // False when the system could not make the set (no descriptors left).
    bool is_open() const { return handle_ != invalid_handle; }
    // Adds, changes or (neither reading nor writing) removes the handle; false when the system refused.
    // once: the handle is reported by one wait only, until it is watched again.
    bool watch(socket_handle handle, uint64_t key, bool reading, bool writing, bool once = false);
    void forget(socket_handle handle);
    // Waits at most timeout_ms (0: looks only) for ready handles; out is replaced by what is ready.
    void wait(std::vector<event>& out, int timeout_ms);
    // The set's own handle: readable while a watched handle is ready (another thread may wait on it).
    socket_handle handle() const { return handle_; }

private:
    socket_handle handle_ = invalid_handle;
};

} // namespace vesk::socket::platform
