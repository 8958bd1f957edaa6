// The show's panels: found by item id (the shared base item id plus the panel's offset) or through the
// pointer a module keeps; visible, in front, shown and hidden through the UI toolkit.

#include "vesk/show/show_module_panels.h"

#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/show/fx_graph_interface.h"
#include "vesk/show/keyframe_editor.h"
#include "vesk/show/layer_interface.h"
#include "vesk/show/media_file_interface.h"
#include "vesk/show/preview_window_manager.h"
#include "vesk/show/rendering_interface.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/time_code_interface.h"
#include "vesk/show/time_line.h"

namespace vesk::show {

namespace {

// The panel with that item id, null when the UI has none (or no UI exists yet).
vglui::item* panels_find(int32_t item_id)
{
    if (!vglui::vglui_interface::exists())
        return nullptr;
    return vglui::vglui_interface::instance()->get_item(item_id, vglui::type_widget);
}

bool panels_in_front(const vglui::item* panel)
{
    if (!panel || !vglui::vglui_interface::exists())
        return false;
    return panel == vglui::vglui_interface::instance()->get_top_container();
}

void panels_set_visible(vglui::item* panel, bool show)
{
    if (panel)
        panel->set_visible(show);
}

} // namespace

vglui::point place_right_of_item(const vglui::container& target, int32_t item_id)
{
    vglui::point at = target.position();
    for (vglui::item* found : target.find_items(item_id, vglui::type_widget)) {
        if (found == &target)
            continue;
        at.x += found->position().x + found->width();
        at.y += found->position().y;
        break;
    }
    return at;
}

bool show_interface::is_timeline_panel_in_front() const
{
    return panels_in_front(panels_find(base_item_id + panel_offset_timeline));
}

bool show_interface::is_screen_mixer_panel_visible() const
{
    const vglui::item* panel = panels_find(base_item_id + panel_offset_screen_mixer);
    return panel && panel->visible();
}

bool show_interface::is_screen_mixer_panel_in_front() const
{
    return panels_in_front(panels_find(base_item_id + panel_offset_screen_mixer));
}

void show_interface::add_timeline_drag_source(int32_t item_id)
{
    vglui::item* widget = controller_.time_line.main_widget;
    if (item_id < 0 || !widget)
        return;
    widget->add_accepted_drop_id(item_id);
}

bool layer_interface::is_panel_in_front() const
{
    return panels_in_front(panels_find(base_item_id + panel_offset_clip_editor));
}

void layer_interface::set_panel_visible(bool show)
{
    panels_set_visible(panels_find(base_item_id + panel_offset_clip_editor), show);
}

bool fx_graph_interface::is_panel_in_front() const
{
    return panels_in_front(panels_find(base_item_id + panel_offset_fx_graph));
}

void fx_graph_interface::set_panel_visible(bool show)
{
    panels_set_visible(panels_find(base_item_id + panel_offset_fx_graph), show);
}

bool time_code_interface::is_panel_in_front() const
{
    return panels_in_front(panels_find(base_item_id + panel_offset_time_code));
}

bool rendering_interface::is_panel_in_front() const
{
    return panels_in_front(panels_find(base_item_id + panel_offset_rendering));
}

bool media_file_interface::is_panel_in_front() const
{
    return panels_in_front(panel);
}

bool preview_window_manager::is_window_panel_in_front(int32_t index) const
{
    return panels_in_front(panels_find(base_item_id + panel_offset_preview_window + index));
}

int32_t preview_window_manager::get_window_mode(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= windows.size())
        return -1;
    return windows[static_cast<size_t>(index)].preview_mode;
}

bool keyframe_editor::is_view_panel_in_front(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= views.size())
        return false;
    return panels_in_front(views[static_cast<size_t>(index)].panel);
}

void keyframe_editor::set_view_panel_visible(bool show, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= views.size())
        return;
    view& target = views[static_cast<size_t>(index)];
    if (!target.panel)
        return;
    target.panel->set_visible(show);
    target.panel_visible = show;
}

} // namespace vesk::show
