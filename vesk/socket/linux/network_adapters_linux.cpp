// The machine's interfaces, read with getifaddrs (the kernel's netlink tables): every IPv4 address of every
// interface, with no fixed-size table, so a machine with many interfaces is listed whole. Loopback
// interfaces are left out; the manager adds its own loopback record, as the rest of the system expects.

#include "vesk/socket/linux/socket_platform.h"
#include "vesk/socket/network_adapter_manager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <map>

namespace vesk::socket {

bool read_system_adapters(std::vector<network_adapter>& out)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        platform::record_errno();
        return false;
    }
    std::map<std::string, std::string> macs;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET || entry->ifa_name == nullptr)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen > 0)
            macs[entry->ifa_name] = network_adapter::mac_text(link->sll_addr, link->sll_halen);
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr)
            continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const std::string name = entry->ifa_name;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        const std::string mac = macs.count(name) != 0 ? macs[name] : std::string();
        out.emplace_back(name, name, mac, platform::ipv4_text(address->sin_addr.s_addr),
                         mask != nullptr ? platform::ipv4_text(mask->sin_addr.s_addr) : std::string("0.0.0.0"),
                         static_cast<int32_t>(::if_nametoindex(entry->ifa_name)));
    }
    ::freeifaddrs(list);
    return true;
}

} // namespace vesk::socket
