#pragma once

// sub_sequence_proxy: the render copy of a sub-sequence. Its layers are layer_proxy copies that keep their
// ids; its own clock starts at speed 1.
//
// Threads: built and drawn on the thread that draws the show.

#include "vesk/show/sub_sequence.h"
#include "vesk/timing/time.h"

namespace vesk::show {

class sub_sequence_proxy : public sub_sequence {
public:
    sub_sequence_proxy(std::string name, int32_t id, int32_t screen_id, show_data* data);
    ~sub_sequence_proxy() override = default;

    // Builds a layer_proxy of source (source must be a layer of the tree, which gives up its current clip
    // object), never with new ids.
    layer* add_layer_copy(layer& source, int32_t index, bool new_ids) override;

    // Render state of the copy.
    timing::time proxy_time_1;
    timing::time proxy_time_2;
    double proxy_value = 0.0;
    bool proxy_flag = false;
};

} // namespace vesk::show
