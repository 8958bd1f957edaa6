#pragma once

// sub_sequence_proxy: the render copy of a sub-sequence. Its layers are layer_proxy copies that keep their
// ids; its own clock starts at speed 1.
//
// Threads: built and drawn on the thread that draws the show.

#include "vesk/show/sub_sequence.h"
#include "vesk/timing/time.h"

#include <cstdint>

namespace vesk::show {

class sub_sequence_proxy : public sub_sequence {
public:
    sub_sequence_proxy(std::string name, int32_t id, int32_t screen_id, show_data* data);
    ~sub_sequence_proxy() override = default;

    // Builds a layer_proxy of source (source must be a layer of the tree, which gives up its current clip
    // object), never with new ids.
    layer* add_layer_copy(layer& source, int32_t index, bool new_ids) override;

    // --- Cross fades and own-clock screens (cross_fade.cpp) --------------------------------------------------
    // Progress of this screen's cross fade in [0, 1), or -1 when none runs; the first call at or after its
    // end ends it (own clock stopped, players released).
    double cross_fade_progress();
    // Brings the copy in step with source: refresh_from copies everything and takes over the source's layers
    // (their players and textures), update_from (own-clock copies) only the settings and the shared clips,
    // falling back to refresh_from when the layer counts differ.
    void refresh_from(sub_sequence* source);
    void update_from(sub_sequence* source);

    // One cross fade of this screen: show time of the outgoing picture when it began, its length, the
    // millisecond clock when it began, running.
    timing::time cross_fade_start;
    timing::time cross_fade_duration;
    int64_t cross_fade_start_ms = 0;
    bool cross_fading = false;
};

// The millisecond clock cross fades run on (null: the system's monotonic clock). Tests stop it so that a
// fade's share does not depend on how fast the machine draws.
void set_cross_fade_clock(int64_t (*clock)());

} // namespace vesk::show
