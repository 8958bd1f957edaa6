// Feeds arbitrary bytes to the readers of the profiler's JSON texts: the profile messages and requests that
// arrive over UDP from any host, and recording headers. None may crash, hang, recurse without bound or
// allocate beyond what the input holds; a text that parses must write back into one that parses the same way.
#include "fuzz/fuzz_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/monitoring/profile_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

size_t count_nodes(const vesk::monitoring::profiler_data_header& node)
{
    size_t count = 1;
    for (const auto& child : node.children)
        count += child ? count_nodes(*child) : 0;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_profile_json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A datagram is never larger than this; the readers see nothing bigger from the network.
    if (size > vesk::monitoring::profile_json::max_datagram_bytes)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace vesk::monitoring;

    server_message message;
    if (profile_json::parse_message(text, message)) {
        // Every node and entry comes from the input: a few bytes each at least.
        if (message.type == server_message_type::hierarchy && count_nodes(message.header) > size + 1)
            std::abort();
        if (message.data.size() > size)
            std::abort();
    }

    server_request request;
    if (profile_json::parse_request(text, request)) {
        if (request.keys.size() > size)
            std::abort();
        if (request.id == server_request_id::activate_sections ||
            request.id == server_request_id::deactivate_sections) {
            server_request again;
            if (!profile_json::parse_request(profile_json::write_request(request), again) || again.keys != request.keys)
                std::abort();
        }
    }

    recording_header header;
    if (profile_json::parse_recording_header(text, header)) {
        recording_header again;
        if (!profile_json::parse_recording_header(profile_json::write_recording_header(header), again) ||
            again.frame_count_ != header.frame_count_ || count_nodes(again.root) != count_nodes(header.root))
            std::abort();
    }
    return 0;
}
