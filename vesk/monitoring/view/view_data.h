#pragma once

#include "vesk/monitoring/recording_header.h"
#include "vesk/monitoring/server_message.h"
#include "vesk/monitoring/view/hierarchy_item_metadata.h"

#include <cstdint>
#include <map>
#include <memory>

namespace vesk::monitoring::view {

// What the monitoring view shows: the newest statistics, the section tree and, while replaying, the loaded
// recording. A recording is shown exactly while header, frame index and frames are set.
//
// Threads: guarded by the view's mutex.
struct view_data {
    std::shared_ptr<server_message> newest_statistics;
    item_pointer root;
    std::map<uint32_t, item_pointer> items; // every item but the root
    std::unique_ptr<recording_header> header;
    std::unique_ptr<int> frame_index;
    std::unique_ptr<recording_frames> frames;

    bool replaying() const { return header && frame_index && frames; }
    int frame_count() const { return frames ? static_cast<int>(frames->size()) : 0; }
};

} // namespace vesk::monitoring::view
