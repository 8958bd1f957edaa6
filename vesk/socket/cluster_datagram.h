#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::socket {

// The name announcement that every server sends once a second in a cluster datagram, and that leads the
// receiving servers to register the sender in their host directory:
//   "<sorvel_name_ip> <name/> " name " <ip/> " address " </sorvel_name_ip>\n"
// A datagram may carry several control texts one after the other; other texts (discovery requests,
// replies, removals) belong to the application and are skipped here.
//
// Parsing is bounded: it reads at most one datagram (65507 bytes), keeps at most max_announcements per
// datagram, refuses names longer than max_name_bytes or holding bytes other than visible ASCII, and
// addresses that are not dotted IPv4 texts. Threads: stateless, any thread.
class cluster_datagram {
public:
    struct announcement {
        std::string name;    // lower case
        std::string address; // dotted IPv4
    };

    static constexpr size_t max_datagram_bytes = 65507;
    static constexpr size_t max_name_bytes = 255;
    static constexpr size_t max_announcements = 64;

    // The announcement text of a host (the name is lower-cased); empty when the name or address is not
    // one the parser would take.
    static std::string make_name_announcement(const std::string& name, const std::string& address);

    // The well-formed announcements of a datagram, in order. Counts what was refused in *refused when
    // given (a missing closing word, a bad name or address, more than max_announcements).
    static std::vector<announcement> parse(std::string_view datagram, size_t* refused = nullptr);

    // A host name the cluster accepts: 1 to max_name_bytes visible ASCII characters, no '<' or '>'.
    static bool is_valid_name(std::string_view name);
};

} // namespace vesk::socket
