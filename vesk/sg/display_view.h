#pragma once

// The pure parts of a display's view for one output: which render settings each view gets, and which
// primitives (and which of them as blockers) a view of a projector key draws. sg_ui::render_display_view
// (display_view.cpp) draws with them; the tables live here so they can be checked without GL.
//
// Threads: any (reads the scene while the main thread does not edit it).

#include "vesk/sg/scene_renderer_frame.h"

#include <cstdint>
#include <set>
#include <vector>

namespace vesk::sg {

class primitive;
class projector_animation_key;
class scene_graph;
struct output_settings;

// Which column of the settings table a view takes.
enum class display_view_kind { virtual_camera, display };

struct display_view_case {
    display_view_kind kind = display_view_kind::display;
    int view_index = 0;              // i, the view's position in the key
    bool linked_image_drawn = false; // the linked input device's image was drawn behind the view
    bool warp_active = false;        // the key's grid warp is on (and used by this call)
    double view_aspect = 16.0 / 9.0;
    bool projection_from_calibration = false; // virtual camera: its last projection came from its calibration
};

// The render settings of one view (the calibration case is task mode 1 with "Enable" or the editor's view).
sg_render_settings display_view_settings(const output_settings& settings, const display_view_case& view);

// The primitives one view of a projector key draws and the ids among them drawn as blockers in that view.
struct view_primitives {
    std::vector<primitive*> list;
    std::set<int32_t> blocker_ids;
};
// key: the display's current projector key; view_index: the view control's index. static_pass drops
// primitives moved by automation.
view_primitives select_view_primitives(const scene_graph& scene, const projector_animation_key& key, int view_index,
                                       bool static_pass);

// Whether automation moves a primitive: an active tracking automation, or an active entry bound to an axis
// (axis id 0 or more; every primitive's default entry is unbound).
bool moved_by_automation(const primitive& prim);

} // namespace vesk::sg
