#pragma once

#include <cstdint>
#include <string>

namespace vesk::socket {

// One server of the list to which the log manager forwards log lines, as the cluster communication
// publishes it once per period (keyed by host name).
struct cluster_log_host {
    std::string display_name;
    std::string address;        // dotted IPv4; "" while the host's address is not known
    uint32_t port = 55507;      // the network log's port of that server
    bool not_connected = false; // the host is missing from the outgoing or the incoming links
    bool local = false;         // this server
};

} // namespace vesk::socket
