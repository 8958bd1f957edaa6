#pragma once

#include "vesk/monitoring/profiler_data_header.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk::monitoring {

// What a recording's header file holds: the frame count, the times of day it started and stopped
// ("HH:MM:SS"), and the tree of every section recorded.
struct recording_header {
    int64_t frame_count_ = 0;
    std::string start;
    std::string stop;
    profiler_data_header root;
};

// One section's values in one frame of a loaded recording.
struct recorded_values {
    float min = 0.0f;
    float max = 0.0f;
    float total = 0.0f;
    int32_t count = 0;
};

// A loaded recording: per frame, the values of each recorded section by signature.
using recording_frame = std::map<uint32_t, recorded_values>;
using recording_frames = std::vector<recording_frame>;

} // namespace vesk::monitoring
