#pragma once

// The socket layer's view of the operating system: BSD sockets stand in for Winsock.
//
// Implemented: socket handles as file descriptors; errno mapped onto the socket error codes of
// socket_layer.h right after each failing call (so log lines name errors as the rest of the system does);
// IPv4 address parsing and name lookup (getaddrinfo, IPv4 only); writability waits for bounded sends.
// Not available: nothing; there is no library start-up to make on this system, so the counted start always
// succeeds.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

} // namespace vesk::socket::platform
