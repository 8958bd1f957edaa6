#pragma once

#include <cstdint>
#include <vector>

namespace vesk::monitoring {

enum class server_request_id : int32_t { request_hierarchy = 1, activate_sections = 2, deactivate_sections = 3 };

// What a monitoring view asks of the profile server of its own machine.
struct server_request {
    server_request_id id = server_request_id::request_hierarchy;
    std::vector<uint64_t> keys; // sections: thread id low, signature high (make_section_key)
};

} // namespace vesk::monitoring
