// The Undo Stack panel of the undo manager: a small window of the UI toolkit listing the history, "No Action"
// first, then the undoable edits oldest first (the current one blue, older ones grey), then the redoable
// ones in dark grey. It only displays; undo and redo are triggered elsewhere.

#include "vesk/core/undo_manager.h"

#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <algorithm>
#include <memory>

namespace vesk {

namespace undo_stack_panel_detail {

constexpr int32_t row_width = 160;
constexpr int32_t row_height = 16;
constexpr int32_t panel_min_size = 160;
constexpr int32_t panel_max_height = 320;
constexpr int32_t row_spacing = 0;

// The panel while the interface exists and still lists it among its top-level containers (the interface
// deletes its containers when it goes, which may happen before the undo manager goes).
vglui::widget* live_panel(vglui::widget* panel)
{
    if (!panel || !vglui::vglui_interface::exists())
        return nullptr;
    const std::vector<vglui::container*>& list = vglui::vglui_interface::instance()->containers();
    return std::find(list.begin(), list.end(), panel) != list.end() ? panel : nullptr;
}

// Held by the manager's refresh connection: when the connection goes (the manager is destroyed, or the panel
// is replaced), the panel leaves the toolkit with it.
struct panel_holder {
    vglui::widget* panel = nullptr;
    panel_holder() = default;
    panel_holder(const panel_holder&) = delete;
    panel_holder& operator=(const panel_holder&) = delete;
    ~panel_holder()
    {
        if (vglui::widget* live = live_panel(panel))
            vglui::vglui_interface::instance()->remove_container(live, true);
    }
};

} // namespace undo_stack_panel_detail

vglui::widget* undo_manager::window() const
{
    return undo_stack_panel_detail::live_panel(window_);
}

void undo_manager::create_window(int32_t id)
{
    using namespace undo_stack_panel_detail;
    window_id_ = id;
    vglui::widget* existing = window();
    if (existing && existing->id() == id) {
        // The application builds the panel once; asking again keeps it and its place on screen.
        update_window();
        return;
    }
    if (existing)
        vglui::vglui_interface::instance()->remove_container(existing, true);
    window_ = nullptr;

    auto* panel = new vglui::widget("Undo Stack", id, true, true, false);
    panel->set_bar_visible(true);
    panel->set_fixed(false);
    panel->restore();
    panel->set_min_size(panel_min_size, panel_min_size);
    panel->set_max_size(panel->max_size().x, panel_max_height);
    panel->set_item_spacing(row_spacing);
    panel->set_vertical_scroll(1.0);
    vglui::vglui_interface::instance()->insert_container(panel);
    window_ = panel;

    auto holder = std::make_shared<panel_holder>();
    holder->panel = panel;
    window_refresh_ = [this, holder]() { rebuild_window(); };
    update_window();
}

void undo_manager::rebuild_window()
{
    using namespace undo_stack_panel_detail;
    vglui::widget* panel = window();
    if (!panel) {
        window_ = nullptr;
        return;
    }
    panel->clear_items(true);
    for (const window_row& row : window_rows()) {
        auto* text = new vglui::label(row.text, vglui::invalid_id);
        text->set_size(row_width, row_height);
        text->apply_style(vglui::style_button_clip);
        if (row.has_color)
            text->set_colors(row.color, row.color);
        panel->insert_item(text);
    }
}

bool undo_manager::is_window_foreground() const
{
    vglui::widget* panel = window();
    return panel && vglui::vglui_interface::instance()->get_top_container() == panel;
}

bool undo_manager::is_window_visible() const
{
    vglui::widget* panel = window();
    return panel && panel->visible_flag();
}

void undo_manager::set_window_visible(bool visible)
{
    if (vglui::widget* panel = window())
        panel->set_visible(visible);
}

} // namespace vesk
