#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vesk::socket {

// Base through which a socket (or a host_info) writes its failure messages under a log module of its own.
// Threads: any thread.
class log_object {
public:
    log_object() = default;
    virtual ~log_object() = default;
    log_object(const log_object&) = delete;
    log_object& operator=(const log_object&) = delete;

    // The log module the object writes under (e.g. "network.socket.udp").
    virtual std::string get_log_module() const = 0;

    // Writes the text at the level (log_level values) while logging is enabled.
    void log(const std::string& text, int32_t level);
    void set_log_enabled(bool enabled);
    bool is_log_enabled() const;

private:
    std::atomic<bool> logging_enabled_{true};
};

} // namespace vesk::socket
