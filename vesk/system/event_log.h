#pragma once

#include <cstdint>
#include <string>

// The system's event log is syslog here. An entry is one syslog message (facility "user") sent to the
// local syslog socket, /dev/log, tagged with the source name and the process id; journald and rsyslog
// both read it ("journalctl -t Sorvel").
//
// The event types keep the design's numbers: 1 error, 2 warning, 4 information (also -1), 8 audit
// success, 16 audit failure, 0 success.
// Threads: any thread.
namespace vesk::system {

enum event_log_type : int32_t {
    event_log_default = -1, // information
    event_log_success = 0,
    event_log_error = 1,
    event_log_warning = 2,
    event_log_information = 4,
    event_log_audit_success = 8,
    event_log_audit_failure = 16,
};

class event_log {
public:
    // The socket written to; "" returns to /dev/log (tests listen on their own socket).
    static void set_socket_path(const std::string& path);
    static std::string socket_path();

    // The syslog severity of an event type (3 error, 4 warning, 5 notice, 6 information).
    static int severity(int32_t type);
};

} // namespace vesk::system

// The design's name of the writer, kept for the callers (thread crash reports, start-up).
namespace vesk::win32 {

// Writes one entry with the message under the source name; false, with an ERROR log line, when the
// entry cannot be delivered (no syslog socket, for example).
bool write_to_event_log(const std::string& source, const std::string& message, int32_t type);

} // namespace vesk::win32
