// The Undo Stack panel of the undo manager: a small window of the UI toolkit listing the history, "No Action"
// first, then the undoable edits oldest first (the current one blue, older ones grey), then the redoable
// ones in dark grey. It only displays; undo and redo are triggered elsewhere.

#include "vesk/core/ui/undo_stack_panel.h"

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

// Replaces the panel's rows with the manager's current ones; nothing once the toolkit has let the panel go.
void rebuild_rows(const undo_manager& manager, vglui::widget* panel)
{
    vglui::widget* live = live_panel(panel);
    if (!live)
        return;
    live->clear_items(true);
    for (const undo_manager::window_row& row : manager.window_rows()) {
        auto* text = new vglui::label(row.text, vglui::invalid_id);
        text->set_size(row_width, row_height);
        text->apply_style(vglui::style_button_clip);
        if (row.has_color)
            text->set_colors(row.color, row.color);
        live->insert_item(text);
    }
}

} // namespace undo_stack_panel_detail

struct undo_stack_panel::panel_holder {
    vglui::widget* panel = nullptr;
    panel_holder() = default;
    panel_holder(const panel_holder&) = delete;
    panel_holder& operator=(const panel_holder&) = delete;
    ~panel_holder()
    {
        if (vglui::widget* live = undo_stack_panel_detail::live_panel(panel))
            vglui::vglui_interface::instance()->remove_container(live, true);
    }
};

vglui::widget* undo_stack_panel::window() const
{
    const std::shared_ptr<panel_holder> holder = holder_.lock();
    return holder ? undo_stack_panel_detail::live_panel(holder->panel) : nullptr;
}

void undo_stack_panel::create_window(int32_t id)
{
    using namespace undo_stack_panel_detail;
    undo_manager* manager = undo_manager::instance();
    manager->set_window_id(id);
    vglui::widget* existing = window();
    if (existing && existing->id() == id) {
        // The application builds the panel once; asking again keeps it and its place on screen.
        manager->update_window();
        return;
    }
    if (existing)
        vglui::vglui_interface::instance()->remove_container(existing, true);

    auto* panel = new vglui::widget("Undo Stack", id, true, true, false);
    panel->set_bar_visible(true);
    panel->set_fixed(false);
    panel->restore();
    panel->set_min_size(panel_min_size, panel_min_size);
    panel->set_max_size(panel->max_size().x, panel_max_height);
    panel->set_item_spacing(row_spacing);
    panel->set_vertical_scroll(1.0);
    vglui::vglui_interface::instance()->insert_container(panel);

    // The manager owns the refresh and with it the holder: the panel lives in the toolkit as long as the
    // manager whose history it shows.
    auto holder = std::make_shared<panel_holder>();
    holder->panel = panel;
    holder_ = holder;
    manager->set_window_refresh([manager, holder]() { rebuild_rows(*manager, holder->panel); });
    manager->update_window();
}

bool undo_stack_panel::is_window_foreground() const
{
    vglui::widget* panel = window();
    return panel && vglui::vglui_interface::instance()->get_top_container() == panel;
}

bool undo_stack_panel::is_window_visible() const
{
    vglui::widget* panel = window();
    return panel && panel->visible_flag();
}

void undo_stack_panel::set_window_visible(bool visible)
{
    if (vglui::widget* panel = window())
        panel->set_visible(visible);
}

} // namespace vesk
