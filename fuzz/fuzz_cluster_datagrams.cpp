// Feeds arbitrary bytes, as one cluster datagram, to the parser of the name announcements that lead a
// server to register a host. It may not crash, hang or allocate beyond the input; what it returns must be
// what the cluster accepts (a valid name, a dotted address), within the bound, and must survive a round
// trip through the announcement text.
#include "fuzz/fuzz_support.h"
#include "vesk/socket/cluster_datagram.h"
#include "vesk/socket/socket_layer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_cluster_datagrams");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vesk::socket::cluster_datagram;
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    size_t refused = 0;
    const auto announcements = cluster_datagram::parse(datagram, &refused);
    if (announcements.size() > cluster_datagram::max_announcements)
        std::abort();
    for (const auto& announcement : announcements) {
        if (!cluster_datagram::is_valid_name(announcement.name) || !vesk::socket::is_valid_ip(announcement.address))
            std::abort();
        const auto again =
            cluster_datagram::parse(cluster_datagram::make_name_announcement(announcement.name, announcement.address));
        if (again.size() != 1 || again[0].name != announcement.name || again[0].address != announcement.address)
            std::abort();
    }
    return 0;
}
