#pragma once

// Fixture-driven clip parameters: a clip linked to a DMX fixture (its state's linked_fixture_id) takes the
// fixture's control values each frame it is its layer's current clip. Control ids are the clip parameter ids
// (see apply_fixture_controls for each range).
//
// Threads: the thread that updates the show.

#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"

#include <cstdint>
#include <map>

namespace vesk::media {
class media_system;
}

namespace vesk::show {

// A clip parameter's default value (its default key), with the current value following at once; a parameter
// the clip does not have is ignored (false).
bool set_clip_default_value(layer_container& clip, int64_t parameter_id, double value);
bool get_clip_default_value(const layer_container& clip, int64_t parameter_id, double& value);

// The layer's part: nothing when the clip's linked_fixture_id is below 0; otherwise the fixture's active
// controls in the show data's fixture mode, applied.
void apply_fixture_values(layer& owner, layer_container& clip);
// Applies one map of controls (ascending ids) to the clip of that layer; media may be null.
void apply_fixture_controls(layer& owner, layer_container& clip, const std::map<int32_t, double>& controls,
                            media::media_system* media);

} // namespace vesk::show
