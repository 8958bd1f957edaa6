#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Process-wide part of the socket layer: the counted start and release, the names of socket errors, the
// IPv4 text helpers and the constants every socket shares.
//
// Threads: any thread. start and end take the process-wide socket-layer lock for their own short duration;
// the error names and the text helpers take no lock.

namespace vesk::socket {

// Size of a socket's receive buffer, of one receive and of one send piece.
inline constexpr int piece_size = 7168;

// Sent after "?" by the validity probe; the default delimiter of TCP messages between servers.
inline constexpr const char* validity_token = "LNSP_5273T02O_35T9_32IR_3423_9R6R6LPQ15EI";
// "?" followed by the validity token.
std::string validity_probe();

// Socket error codes, with the numbers the logs and the rest of the system use (errno values of this
// machine are mapped onto them right after each failing call).
namespace socket_error {
inline constexpr int none = 0;
inline constexpr int interrupted = 10004;
inline constexpr int bad_handle = 10009;
inline constexpr int access = 10013;
inline constexpr int fault = 10014;
inline constexpr int invalid = 10022;
inline constexpr int too_many_open = 10024;
inline constexpr int pipe = 10032;
inline constexpr int would_block = 10035;
inline constexpr int in_progress = 10036;
inline constexpr int already = 10037;
inline constexpr int not_socket = 10038;
inline constexpr int destination_required = 10039;
inline constexpr int message_size = 10040;
inline constexpr int protocol_type = 10041;
inline constexpr int no_protocol_option = 10042;
inline constexpr int protocol_not_supported = 10043;
inline constexpr int socket_not_supported = 10044;
inline constexpr int operation_not_supported = 10045;
inline constexpr int family_not_supported = 10046;
inline constexpr int address_family_not_supported = 10047;
inline constexpr int address_in_use = 10048;
inline constexpr int address_not_available = 10049;
inline constexpr int network_down = 10050;
inline constexpr int network_unreachable = 10051;
inline constexpr int network_reset = 10052;
inline constexpr int connection_aborted = 10053;
inline constexpr int connection_reset = 10054;
inline constexpr int no_buffers = 10055;
inline constexpr int is_connected = 10056;
inline constexpr int not_connected = 10057;
inline constexpr int shut_down = 10058;
inline constexpr int timed_out = 10060;
inline constexpr int connection_refused = 10061;
inline constexpr int name_too_long = 10063;
inline constexpr int host_down = 10064;
inline constexpr int host_unreachable = 10065;
inline constexpr int not_initialised = 10093;
inline constexpr int host_not_found = 11001;
inline constexpr int try_again = 11002;
} // namespace socket_error

// The process-wide socket-layer lock: held for the start and release and for the whole construction and
// destruction of a socket (before that socket's own mutex). Recursive: a socket's constructor and destructor
// hold it around start() and end(), which take it too.
std::recursive_mutex& layer_mutex();

// Counted start of the socket layer; false when the start failed. Every constructed socket calls it.
bool start();
// Counted release; the last one releases the layer.
void end();
// Number of start calls not yet matched by end (tests check the counting).
int start_count();

// The calling thread's last socket error code (0 when none was recorded).
int last_error();
// Records an error code for the calling thread (the platform layer calls it after every failing call).
void set_last_error(int code);
// The name of the calling thread's last socket error, e.g. "VESK_SOCKET_ERROR_CONNREFUSED".
std::string last_error_name();
// The name of an error code; an unknown code gives "WSA_UNKNOWN_ERROR : " and the code, and writes
// "Default error : " and the code on standard output.
std::string error_name(int code);

// Dotted IPv4 text helpers. is_valid_ip: four all-digit fields each at most 255 (empty pieces between dots
// are skipped), not "0.0.0.0". ip_to_uint: first field most significant, 0 for an invalid text.
uint32_t ip_to_uint(const std::string& text);
std::string uint_to_ip(uint32_t value);
bool is_valid_ip(const std::string& text);

} // namespace vesk::socket
