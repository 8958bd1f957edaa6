#pragma once

// The log manager: the one log call of the program and the log file behind it.
//
// Levels (log_level, vesk/core/log_entry.h) and when each is used:
//   INFO     normal progress worth finding in the log file later (start, stop, files loaded, devices found);
//   WARNING  something went wrong but the system carried on unchanged (a retry, a missing optional file);
//   ERROR    an operation failed; the text names what failed and what the user can do about it;
//   DEBUG    developer traces (thread start and end, undo steps); the log call drops them;
//   ANDROID  lines relayed from mobile controllers; only through the log call.
//
// Line format (file, standard output, log panel, network):
//   [global.io.audio] - WARNING - 2022/05/31 - 14:05:09 : the text
//
// Log files are named log_YYYY-MM-DD_HHhMMmSSs.txt in the log folder (set_log_directory, the project's
// logs folder; the working folder until set). The writer thread appends each round's lines to the current
// file in one write; a file past 1 MiB is replaced by a new dated file at the next size check (every 5
// minutes); twice a day the writer deletes this system's own log files older than the configured number of
// days (config_singleton::get_log_file_expiration). Each time a file is started, and at each of those passes,
// the oldest of its own log files go as well while together they hold more than max_folder_bytes, so a
// flood of lines cannot fill the disk. The current file is never deleted, and nothing else in the folder
// is ever deleted. Log files are opened with O_NOFOLLOW: a symbolic link placed under a log file's name
// is refused, never written through.

#include "vesk/core/bit_field.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_queue.h"
#include "vesk/core/singleton.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vesk {

// One server of the cluster as the log sees it. The cluster communication gives the list (this server
// first), a project's <logs_module> section keeps each server's visibility.
struct active_client {
    std::string id_name;         // the server's identifier in the cluster; key of the list
    std::string display_name;    // shown in the Connected Servers list
    std::string address;         // dotted IPv4 address; forwarded lines go there
    int32_t port = 0;            // the network-log port it announced (sending uses the local network log's port)
    bool inactive = false;       // configured, but not taking part in the cluster now
    bool visible = true;         // its lines are shown in the local Logs display
    bool logs_requested = false; // it asked for this server's lines: they are forwarded to it
};

using active_client_map = std::map<std::string, active_client>;

// How the next log manager created works. The defaults are the program's; tests shorten the periods or
// drive the clock so that rotation and expiry can be checked without waiting.
struct log_file_options {
    std::string file_name = "log.txt";            // the dated names are made from its stem
    int32_t max_num_messages_per_log_level = 500; // on-screen entries kept per level
    int32_t writer_period_ms = 1000;              // the writer's pause between rounds
    uint64_t max_file_size = 1048576;             // a larger file is replaced at the next size check
    uint64_t size_check_period_ms = 300000;       // the size is checked when more than this has passed
    uint64_t expiry_period_ms = 43200000;         // expired files are looked for at most this often
    uint64_t max_folder_bytes = 1073741824;       // the own log files together (1 GiB); 0: no bound
    bool write_standard_output = true;            // each written line is also printed on standard output
    // Text a logging thread may have waiting for the writer; a line that finds its thread's queue full is
    // refused and counted (one WARNING line reports the count). The writer is woken early once a queue
    // holds a quarter of this, so lines are refused only when the writer cannot keep up.
    uint64_t max_queued_bytes_per_thread = 4u << 20;
    std::function<uint64_t()> milliseconds;        // the monotonic clock; empty: timing::get_milliseconds64
    std::function<timing::date_time()> wall_clock; // names the files; empty: timing::date_time::now
};

// The singleton behind the log call. Keeps every accepted entry twice: in the bounded list the log panel
// shows, and in the writer queue that its writer thread drains into the log file once per period.
//
// Threads: log(), flush(), the getters, set_local_server(), update_active_clients() and the network-log
// members from any thread; stop(), the static setters and the visibility members from the main thread.
// The log call never waits for the file nor for other logging threads: it formats its line into the calling
// thread's own queue (log_queue.h) and, when forwarding is on, appends it to the network log's list. The
// queues are collected, merged in time order, into the writer queue and the display list under the manager
// mutex by the writer's rounds and by every reader of the display list, so a reader sees every line
// logged before it asked. Lock order: file mutex, manager mutex, the queues' registry, one queue; file
// work happens under the file mutex, on the writer thread or in flush().
class log_manager : public singleton<log_manager> {
    friend class singleton<log_manager>;

public:
    // The product's version text, the first line of every log file.
    static constexpr const char* version_text = "Sorvel 10.3.9639";

    // True for the levels the log call always drops: DEBUG and anything outside 0 to 4.
    static constexpr bool is_dropped_level(int32_t level)
    {
        return level == log_level::debug || static_cast<uint32_t>(level) > 4u;
    }

    // The log call: drops DEBUG, out-of-range levels and everything once the manager is stopped.
    void log(const std::string& text, int32_t& level, const std::string& module, const timing::date_time& time);

    // Stops logging: from now on every log call is dropped; everything accepted before is written to the
    // file, then the writer thread ends. Safe to call more than once.
    void stop();

    // Writes everything queued so far to the log file now, on the calling thread, and runs the size check
    // and expiry pass when they are due. For paths that cannot wait for the writer (restart after a fatal
    // error); returns false when lines could not be written (they are kept for the next round).
    bool flush();

    // The folder of the log files ("" or "." is the working folder). Read when a log file is started, so
    // start-up sets it before it first logs.
    static void set_log_directory(const std::string& folder);
    static std::string log_directory();

    // Options of the next manager created (the running one keeps its own).
    static void set_options(const log_file_options& options);
    static log_file_options options();

    static std::string level_name(int32_t level);
    static std::string format_line(const log_entry& entry);
    // The entry of a line made by format_line (lines received from other servers); a line too short to
    // hold a level gives level -1, which the log call drops.
    log_entry parse_line(const std::string& line);

    // Lines refused so far because their thread's queue was full.
    uint64_t refused_lines();

    bool is_known_module(const std::string& name);
    std::vector<std::string> known_modules();
    std::vector<log_entry> messages();
    std::array<int32_t, log_level_all> level_counts();
    int32_t max_num_messages_per_log_level() const { return max_num_messages_per_log_level_; }

    // The id under which the cluster communication knows this server; read by the network log.
    void set_local_server(const std::string& name);
    std::string local_server();

    // --- Network log (network_log_manager, in vesk/socket, sends and receives the lines) ----------------
    // Lines waiting to be forwarded are capped in number and length, so a network log that does not
    // drain them (not started, or stopped) cannot eat memory; lines beyond the cap are counted as dropped.
    static constexpr size_t max_outgoing_lines = 1000;
    static constexpr size_t max_forwarded_line_bytes = 8192;

    // The network log's side of the log call: once forwarding is on, every accepted entry is also formatted
    // and queued as an outgoing line, which the network log takes from here and sends.
    void set_forward_enabled(bool enabled) { forward_enabled_.store(enabled); }
    bool forward_enabled() const { return forward_enabled_.load(); }
    std::vector<std::string> take_outgoing_lines();
    // Lines not queued since the last call because the queue was full.
    uint64_t take_dropped_outgoing_lines() { return dropped_outgoing_lines_.exchange(0); }
    // The network log takes lines from other servers once this is set (the first visibility request).
    void set_receive_enabled(bool enabled) { receive_enabled_.store(enabled); }
    bool receive_enabled() const { return receive_enabled_.load(); }
    // When the current log file was started; received lines stamped earlier are not logged.
    timing::date_time log_start();

    // The cluster communication's current view of the servers; merged into the list (kept visibility and
    // requests, removed servers go, new ones come, changes set clients_changed).
    void update_active_clients(const active_client_map& clients);
    active_client_map active_clients();
    // True when the list changed since the last call (the Connected Servers panel is then rebuilt).
    bool take_clients_changed();

    // The user shows or hides a server's lines: receiving starts when shown, and the request goes to the
    // other servers through the sender that the Logs window installs (a UI event forwarded by the
    // application). Without a sender only the local part happens.
    using visibility_request_sender =
        std::function<void(const std::string& requester, const std::string& target, bool visible)>;
    void set_visibility_request_sender(visibility_request_sender sender);
    void set_server_visibility(const std::string& id_name, bool visible);
    // A visibility request that arrived from another server: when it is meant for this server, the
    // requester gets (or stops getting) this server's lines.
    void apply_visibility_request(const std::string& requester, const std::string& target, bool visible);

    // The project's <logs_module> section: each server's id and visibility. The reader leaves the list and
    // the stream as they were when the next token is not "<logs_module>".
    std::ostream& write_logs_module(std::ostream& out);
    std::istream& read_logs_module(std::istream& in);

    // The log file lines are appended to now ("" when none could be created yet).
    std::string log_file_path();
    // Why the log file could not be started or written the last time ("" once it works again).
    std::string log_file_error();
    // The writer thread's name ("log_file: " and the file name) and operating-system id (0 until it runs),
    // for registering it with the profiler.
    const std::string& writer_thread_name() const { return thread_name_; }
    uint32_t writer_thread_id() const { return writer_thread_id_.load(); }

    bool disabled() const { return disabled_.load(); }

    // --- Display list (shown by the Logs window of vesk/core/ui, log_window, and by the media views) ------
    // Bit n of a level mask: entries of level n pass; bit 5: every level passes.
    static constexpr uint8_t all_levels_bit = 5;

    // Copies of the display-list entries whose module begins with the prefix and whose level passes the
    // mask, oldest first; entries_since only those with an id from first_id on.
    std::vector<log_entry> entries(const std::string& module_prefix, const bit_field<uint32_t>& level_mask);
    std::vector<log_entry> entries_since(const std::string& module_prefix, const bit_field<uint32_t>& level_mask,
                                         int64_t first_id);
    // The same, and the id of the newest display-list entry (-1 when the list is empty), read together: a
    // reader that goes on from that id neither misses an entry nor sees one twice.
    std::vector<log_entry> entries_since(const std::string& module_prefix, const bit_field<uint32_t>& level_mask,
                                         int64_t first_id, int64_t& newest_id);
    // Whether an entry whose level passes the mask has an id from first_id on, with the newest id as above;
    // copies nothing.
    bool any_entry_since(const bit_field<uint32_t>& level_mask, int64_t first_id, int64_t& newest_id);
    std::vector<std::string> module_names();
    // Empties the display list and the per-level counts (the Logs window's Clear Logs); the log file keeps
    // its lines.
    void clear_messages();

    // The user shows or hides a server's lines in the local display: true when the client exists and took
    // the value. The local server and inactive servers cannot be hidden (false, nothing changes); the
    // caller then sends the request with set_server_visibility.
    bool set_client_visible(const std::string& id_name, bool visible);
    // Notes that a server was asked for its lines (nothing when there is no such client).
    void set_logs_requested(const std::string& id_name, bool requested);

private:
    log_manager();
    ~log_manager();

    void run();
    // Moves the lines the logging threads have queued into the writer queue and the display list.
    // Caller holds manager_mutex_.
    void collect_queued_lines();
    void accept_line(std::string_view line, const queued_log_line& queued, bool shown,
                     std::array<int32_t, log_level_all>& shown_counts);
    void wake_writer_early();
    bool write_round();
    void open_log_file();
    bool write_batch();
    bool append_to_log_file(const std::string& text);
    void keep_unwritten();
    void check_file_size();
    void remove_expired_files();
    // Calls visit with the display-list entries that entries_since would give, newest first, until it
    // returns false.
    void visit_since(const std::string& module_prefix, const bit_field<uint32_t>& level_mask, int64_t first_id,
                     int64_t& newest_id, const std::function<bool(const log_entry&)>& visit);
    void remove_files_past_age(const std::string& folder);
    void remove_oldest_over_bound(const std::string& folder);
    uint64_t now_ms() const;

    const log_file_options options_;
    const int32_t max_num_messages_per_log_level_;
    const std::string thread_name_;

    // The logging threads' queues; collected under manager_mutex_.
    log_line_queues queues_;
    std::atomic<bool> early_wake_{false}; // a queue filled up: the writer runs its round now

    // Guarded by manager_mutex_.
    std::mutex manager_mutex_;
    std::deque<log_entry> messages_;
    // The writer queue: the accepted entries as formatted lines, oldest first. The writer swaps it with
    // its own buffer each round, so both keep their memory and queueing allocates nothing.
    std::string writer_queue_;
    std::array<int32_t, log_level_all> level_counts_{};
    const std::string root_module_ = "global";
    const std::string rooted_prefix_ = "global."; // put before a module that does not begin like the root
    std::vector<std::string> known_modules_{"global"};
    std::string last_known_module_; // the module of the last collected line, known for sure
    uint64_t refused_lines_ = 0;
    std::string local_server_;
    active_client_map active_clients_;
    bool clients_changed_ = false;
    timing::date_time log_start_copy_; // log_start_, readable without the file mutex
    visibility_request_sender visibility_request_sender_;

    // Guarded by file_mutex_ (recursive: rotation logs and starts a file while a round holds it).
    std::recursive_mutex file_mutex_;
    std::string log_folder_;      // the folder of the current file
    std::string log_file_path_;   // "" until a file could be created
    std::string log_file_error_;  // why the file could not be created or written the last time
    timing::date_time log_start_; // when the current file was started
    std::string unwritten_;       // whole lines of earlier rounds that could not be appended yet
    std::string batch_text_;      // the lines of the round being written (swapped with writer_queue_)
    bool write_failing_ = false;  // the last append failed (its error is printed once)
    uint64_t last_size_check_ms_ = 0;
    uint64_t last_expiry_pass_ms_ = 0;

    std::mutex network_mutex_;
    std::vector<std::string> outgoing_lines_;
    std::atomic<bool> forward_enabled_{false};
    std::atomic<bool> receive_enabled_{false};
    std::atomic<uint64_t> dropped_outgoing_lines_{0};

    std::atomic<int64_t> next_entry_id_{0};
    std::atomic<bool> disabled_{false};
    std::atomic<bool> running_{true};
    std::atomic<uint32_t> writer_thread_id_{0};
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    std::mutex stop_mutex_;
    std::thread writer_;
};

} // namespace vesk
