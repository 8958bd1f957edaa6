#pragma once

#include "vesk/monitoring/profiler_data.h"
#include "vesk/monitoring/profiler_data_header.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::monitoring {

enum class server_message_type : int32_t { hierarchy = 1, statistics = 2 };

// One profile message received from a server and parsed.
struct server_message {
    server_message_type type = server_message_type::statistics;
    std::vector<std::shared_ptr<profiler_data>> data; // a statistics message's entries
    profiler_data_header header;                      // a hierarchy message's root; its children are threads
    int64_t time = 0;                                 // the sender's millisecond clock when it was written
};

} // namespace vesk::monitoring
