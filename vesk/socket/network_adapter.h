#pragma once

#include <cstdint>
#include <string>

namespace vesk::socket {

// One IPv4 address of one network interface, identified elsewhere by its network id (address AND mask).
// A value type, copied freely. An empty record has empty texts, host number -1, network id 0 and index -1.
struct network_adapter {
    std::string description;  // the interface's description ("localhost" for the loopback record)
    std::string adapter_name; // the system's name of the interface (empty for the loopback record)
    std::string mac;          // "0:1b:21:a:3c:ff\n" (lower-case hex without leading zeros, one line feed)
    std::string address;      // dotted IPv4 address
    std::string mask;         // dotted IPv4 mask
    std::string broadcast;    // address OR NOT mask
    int32_t host_number = -1; // the number after the address's last "."; -1 when there is none
    uint32_t network_id = 0;  // ip_to_uint(address) AND ip_to_uint(mask)
    int32_t index = -1;       // the system's interface index; -1 for the loopback record

    network_adapter() = default;
    // A record from one interface address as the system reports it; the derived fields are computed.
    network_adapter(std::string description, std::string adapter_name, std::string mac, std::string address,
                    std::string mask, int32_t index);

    // The loopback record: description = name, no adapter name, index -1.
    static network_adapter from_texts(const std::string& address, const std::string& mask, const std::string& name,
                                      const std::string& mac);
    // The numeric address OR the complement of the numeric mask, as dotted text.
    static std::string broadcast_address(const std::string& address, const std::string& mask);
    // The MAC text of the first six bytes of a hardware address (with its line feed).
    static std::string mac_text(const unsigned char* bytes, size_t length);

private:
    void compute_derived_fields();
};

} // namespace vesk::socket
