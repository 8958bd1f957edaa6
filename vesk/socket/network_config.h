#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vesk::socket {

// The cluster settings file "network_config.dat": the configured host list and three ports as tagged
// blocks of white-space separated tokens:
//   <hosts_list> name ... </hosts_list>  <udp_port> n </udp_port>  <tcp_port> n </tcp_port>
//   <udp_show_control_port> n </udp_show_control_port>
// Blocks may come in any order, repeat or be missing; other tokens are skipped. A missing closing tag is
// reported through the assertion handler and the value is taken all the same; a number that cannot be read
// ends the reading there. Ports outside 1 to 65535 are reported and not taken.
//
// Threads: stateless, any thread.
class network_config {
public:
    static constexpr const char* file_name = "network_config.dat";

    struct values {
        std::vector<std::string> hosts; // in file order, lower case, each once
        std::optional<int> udp_port;    // the last block of each kind wins
        std::optional<int> tcp_port;
        std::optional<int> show_control_port;
    };

    static values parse(std::istream& in);
    // The file's text, one token per line, each block followed by an empty line.
    static std::string format(const std::vector<std::string>& hosts, int udp_port, int tcp_port, int show_control_port);
    // The file in the project's configuration folder; "" (after an ERROR line) when that folder is not set.
    static std::string default_path();
    // Replaces the file atomically (a temporary file beside it, flushed to disk, renamed over it), making
    // its folder when missing. A failure is logged as an ERROR naming the file and the reason.
    static bool write(const std::string& path, const std::string& text);
};

} // namespace vesk::socket
