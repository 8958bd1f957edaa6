#pragma once

// A show for the editing tests: 25 fps, the first sequence's master screen with ordinary layers added on
// demand and clips placed by whole seconds or frames.

#include "vesk/show/layer.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/show_data.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::show::test {

inline timing::time editing_seconds(double s)
{
    return timing::time(s * 1e6);
}

inline timing::time editing_frames(int64_t frames)
{
    timing::time made;
    made.set_frames(frames);
    return made;
}

struct editing_fixture : ::testing::Test {
    editing_fixture() : previous_rate(timing::get_frame_rate_or_default()) { timing::set_frame_rate(25000); }
    ~editing_fixture() override { timing::set_frame_rate(previous_rate); }

    sequence& first() { return *show.sequences.sequences.front(); }
    sub_sequence& master() { return *first().sub_sequences.front(); }
    layer& add_layer(sub_sequence& sub) { return *insert_layer(sub, false); }
    layer& add_layer() { return add_layer(master()); }
    // A clip of the type on the layer from start lasting length (0: open), selected when asked.
    std::shared_ptr<layer_container> clip(sub_sequence& sub, layer& row, const timing::time& start,
                                          const timing::time& length, int32_t type = clip_type_media,
                                          bool selected = false)
    {
        auto made = sub.add_container(row.id, start, type);
        made->duration = length;
        made->selected = selected;
        return made;
    }
    std::shared_ptr<layer_container> clip(layer& row, const timing::time& start, const timing::time& length,
                                          int32_t type = clip_type_media, bool selected = false)
    {
        return clip(master(), row, start, length, type, selected);
    }

    int64_t previous_rate;
    show_data show;
};

} // namespace vesk::show::test
