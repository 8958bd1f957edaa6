#include "vesk/socket/network_adapter.h"

#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/string_utils.h"
#include "vesk/socket/socket_layer.h"

#include <cstdio>

namespace vesk::socket {

network_adapter::network_adapter(std::string description_text, std::string adapter_name_text, std::string mac_text,
                                 std::string address_text, std::string mask_text, int32_t index_value)
    : description(std::move(description_text)), adapter_name(std::move(adapter_name_text)), mac(std::move(mac_text)),
      address(std::move(address_text)), mask(std::move(mask_text)), index(index_value)
{
    compute_derived_fields();
    int32_t level = log_level::debug; // developer trace: the log call drops it
    log_manager::instance()->log("Socket::Adapter : " + adapter_name + "\nName: " + description + "\nMAC: " + mac +
                                     "\nIP: " + address + "\nMask: " + mask + "\nBroadcast: " + broadcast,
                                 level, "", timing::date_time::now());
}

network_adapter network_adapter::from_texts(const std::string& address, const std::string& mask,
                                            const std::string& name, const std::string& mac)
{
    network_adapter record;
    record.description = name;
    record.mac = mac;
    record.address = address;
    record.mask = mask;
    record.index = -1;
    record.compute_derived_fields();
    return record;
}

void network_adapter::compute_derived_fields()
{
    broadcast = broadcast_address(address, mask);
    network_id = ip_to_uint(address) & ip_to_uint(mask);
    const size_t last_dot = address.rfind('.');
    host_number = last_dot == std::string::npos ? -1 : string_utils::to_int(address.substr(last_dot + 1));
}

std::string network_adapter::broadcast_address(const std::string& address, const std::string& mask)
{
    return uint_to_ip(ip_to_uint(address) | ~ip_to_uint(mask));
}

std::string network_adapter::mac_text(const unsigned char* bytes, size_t length)
{
    std::string text;
    const size_t count = length < 6 ? length : 6;
    for (size_t i = 0; i < count; ++i) {
        char piece[4] = {};
        std::snprintf(piece, sizeof(piece), "%x", static_cast<unsigned>(bytes[i]));
        if (i > 0)
            text += ':';
        text += piece;
    }
    return text + "\n";
}

} // namespace vesk::socket
