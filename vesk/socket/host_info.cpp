#include "vesk/socket/host_info.h"

#include "vesk/core/string_utils.h"
#include "vesk/socket/linux/socket_platform.h"

#include <algorithm>

namespace vesk::socket {

void host_info::resolve(const std::string& host)
{
    const bool digits_and_dots = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return c == '.' || (c >= '0' && c <= '9');
    });
    if (digits_and_dots && std::count(host.begin(), host.end(), '.') == 3) {
        address_ = host;
    } else {
        // Anything else is a name, with or without dots ("server.local" is looked up, not parsed).
        const auto found = platform::resolve_ipv4(host);
        if (!found) {
            address_ = "-1";
            last_field_ = -1;
            return;
        }
        address_ = platform::ipv4_text(*found);
    }
    const size_t last_dot = address_.rfind('.');
    if (last_dot == std::string::npos) {
        last_field_ = -1;
        return;
    }
    last_field_ = string_utils::to_int(address_.substr(last_dot + 1));
    broadcast_ = address_.substr(0, last_dot + 1) + "255";
}

} // namespace vesk::socket
