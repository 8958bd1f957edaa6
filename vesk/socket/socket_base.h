#pragma once

// The class `socket` (named socket_base.h because socket.h is the component's table of contents).

#include "vesk/core/noncopyable.h"
#include "vesk/socket/linux/socket_platform.h"
#include "vesk/socket/log_object.h"
#include "vesk/socket/socket_layer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::socket {

// One IPv4 socket handle with its mutex, its receive buffer, the remote address text and the connection
// flags. Every failure is logged (module "network.socket", or the subclass's) and returned as false, 0 or a
// negative count; nothing throws.
//
// Threads: any thread may call any operation; each holds the socket mutex for its whole duration (also
// during the blocking system calls). Lock order: the process-wide socket-layer lock before a socket mutex.
// Bounded waits: a blocking send gives up after send_timeout_ms (default 5000), and a non-blocking send
// that would block waits for the peer at most that long, so a peer that never reads cannot hold a thread.
class socket : public log_object, private noncopyable {
public:
    // 1 = UDP datagram socket (broadcast allowed); any other value = TCP stream socket.
    static constexpr int type_udp = 1;
    static constexpr int type_tcp = 0;
    // A receive_bytes call reads at most this much by default, so a flood cannot grow one text without end.
    static constexpr size_t default_receive_limit = 4u << 20;
    static constexpr int default_send_timeout_ms = 5000;

    explicit socket(int type);
    ~socket() override;

    std::string get_log_module() const override { return "network.socket"; }

    // Closes the handle (shutdown first when connected); the address text is emptied.
    void close();
    // Closes and makes a fresh handle of the same type. The broken and refusal flags are kept.
    virtual void reopen();

    bool is_connected() const;
    bool is_broken() const;
    // True once a receive found that the peer closed its end (an orderly close reads as zero bytes).
    bool has_peer_closed() const;
    // Looks, without reading or waiting, whether the peer has closed its end; the result of has_peer_closed.
    bool check_peer_closed();
    void clear_broken();
    // Sets the broken flag for the error codes that end a connection.
    void note_error(int error);
    static bool is_connection_ending(int error);

    // Sends the data (in pieces of piece_size when longer); bytes sent, or -1.
    int send_raw(const std::string& data);
    // send_raw with its failure reported and noted.
    int send_bytes(const std::string& data);
    // Sends the text followed by a line feed in one call; the send result.
    int send_line(std::string text);
    // Appends what arrived to out, at most max_bytes in this call. In blocking mode only what is waiting is
    // read (it never waits) and the result is the length of out; in non-blocking mode it reads until the
    // socket would block and the result is the last recv result (-1, or 0 when the peer closed). A failed
    // recv other than "would block" reopens the socket.
    int receive_bytes(std::string& out, size_t max_bytes = default_receive_limit);
    // Validity probe: sends "?" and the validity token; false when the connection is gone.
    bool is_valid();

    // TCP_NODELAY read back after setting it.
    bool enable_tcp_no_delay(bool on);
    int get_receive_buffer_size();
    int get_send_buffer_size();
    bool set_receive_buffer_size(int bytes);
    bool set_send_buffer_size(int bytes);
    // 1 = non-blocking, any other value = blocking; the value is kept as the socket's mode.
    void set_socket_mode(int mode);
    int get_socket_mode() const;

    // The bound on blocking sends and on waits for a peer to take data (ms, 64-bit monotonic clock).
    void set_send_timeout_ms(int timeout_ms);
    int get_send_timeout_ms() const;

    // Dotted text of the remote end ("" when not connected).
    std::string get_address() const;
    int get_type() const { return type_; }
    bool is_open() const;
    platform::socket_handle get_handle() const;
    // The local port the handle is bound to (0 when none); tests listen on port 0 and read it here.
    int get_local_port() const;

    // The socket mutex, for owners that must hold it across several calls (lock order: theirs first).
    std::recursive_mutex& get_mutex() const { return mutex_; }

protected:
    // Wraps a handle that was accepted elsewhere (the peer socket): no new handle is made.
    socket(int type, platform::socket_handle accepted);

    // Reads the peer's address of an accepted handle; sets the connected flag on success.
    bool set_in_address();
    // Makes a new handle of this socket's type (UDP with broadcast allowed, else TCP).
    void create_handle();
    // Receives into the socket's buffer; recv's result (the error is recorded).
    long receive_into_buffer(size_t size);
    // Sends part of the data once with MSG_NOSIGNAL; send's result (the error is recorded).
    long send_once(const char* data, size_t size, bool dont_wait = false);
    // Sends all of data from the offset on, in pieces, waiting for writability when the socket would block,
    // for at most the send time-out; bytes sent by this call, or -1 when it ended on an error.
    long send_pieces(const std::string& data, size_t offset);
    // Logs a failed send (unless "not connected" or an expected "would block") and notes its error.
    void report_send_failure(const char* what);
    int get_option(int name, const char* failure_text);
    bool set_option(int name, int value, const char* failure_text);

    // Recursive: operations call each other under it (is_valid -> send_raw, receive_bytes -> reopen -> close)
    // and the subclasses hold it around calls of the base.
    mutable std::recursive_mutex mutex_;
    platform::socket_handle handle_ = platform::invalid_handle;
    std::unique_ptr<char[]> buffer_;
    std::string address_;
    const int type_;
    int mode_ = 0;
    int send_timeout_ms_ = default_send_timeout_ms;
    bool connected_ = false;
    bool broken_ = false;
    bool refusal_reported_ = false;
    bool peer_closed_ = false;
};

} // namespace vesk::socket
