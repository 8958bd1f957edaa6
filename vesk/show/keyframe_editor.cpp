#include "vesk/show/keyframe_editor.h"

namespace vesk::show {

std::unique_ptr<undo_action> keyframe_editor::make_inverse_action(const undo_action&)
{
    thin_call("make_inverse_action");
    return nullptr;
}

void keyframe_editor::undo(const undo_action&)
{
    thin_call("undo");
}

void keyframe_editor::set_view_range(double time_min, double time_max, double second_min, double second_max, bool lock)
{
    for (view& each : views) {
        if (!each.linked)
            continue;
        each.time_min = time_min;
        each.time_max = time_max;
        if (!lock) {
            each.second_min = second_min;
            each.second_max = second_max;
        }
        ++each.zoom_slider_updates;
    }
}

void keyframe_editor::update_vglui_interface()
{
    thin_call("update_vglui_interface");
}

bool keyframe_editor::is_view_panel_visible(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= views.size())
        return false;
    const view& target = views[static_cast<size_t>(index)];
    return target.has_panel && target.panel_visible;
}

} // namespace vesk::show
