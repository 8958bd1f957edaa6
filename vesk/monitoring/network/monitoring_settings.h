#pragma once

#include "vesk/core/singleton.h"

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

namespace vesk::monitoring {

// The values the profile publication runs on. Tests and servers that must stay on this machine give the
// loopback adapter and their own ports.
struct monitoring_settings_values {
    int server_send_port = 47624;                   // servers send both message kinds here; clients receive on it
    int client_send_port = 47625;                   // clients send requests here; servers receive on it
    std::string multicast_address = "236.10.10.19"; // the publication's group (a unicast address sends there only)
    uint32_t local_address = 0;                     // network id of the adapter to use; 0 = none chosen
};

// The monitoring network settings: stored as the project's <monitoring> section and in the monitoring
// settings file "default_project.pm" (the same text inside "<monitoring>" and "</monitoring>" lines).
// Threads: every access takes the settings' mutex; get hands out a copy.
class monitoring_settings : public singleton<monitoring_settings> {
    friend class singleton<monitoring_settings>;

public:
    static constexpr const char* file_name = "default_project.pm";

    monitoring_settings_values get() const;
    void set(const monitoring_settings_values& values);

    // Twelve lines: each of the four tags, its value and its closing tag on lines of their own, client port
    // first. The enclosing "<monitoring>" lines are the embedder's.
    void write(std::ostream& out) const;
    // Reads after the opening "<monitoring>" token (or from the start of a file) up to "</monitoring>": the
    // four tags in any order, other tokens skipped. A missing "</monitoring>" or a value that does not read is
    // reported; what was read before is kept. Then the adapter is checked (see validate_adapter).
    void read(std::istream& in);
    // Keeps local_address when an adapter has that network id, else takes the first adapter that is not the
    // loopback, else the default one; with no adapter at all the value stays.
    void validate_adapter();

    // "default_project.pm" in the monitoring folder; empty when that folder is not available.
    static std::string default_file_path();
    // Replaces the file with "<monitoring>", the settings and "</monitoring>" without ever leaving a half
    // file in its place; false (reported) on failure.
    bool save_file(const std::string& path) const;
    // Reads a file of that form; false (reported) when it cannot be opened.
    bool load_file(const std::string& path);

private:
    monitoring_settings() = default;
    ~monitoring_settings() = default;

    mutable std::mutex mutex_;
    monitoring_settings_values values_;
};

std::ostream& operator<<(std::ostream& out, const monitoring_settings& settings);
std::istream& operator>>(std::istream& in, monitoring_settings& settings);

// True for an IPv4 multicast group (224.0.0.0 to 239.255.255.255); group membership is only asked for those.
bool is_multicast_group(const std::string& address);

} // namespace vesk::monitoring
