// The "Curve Editor - " panel of curve_editor_interface: building it, its shortcuts, the updates the owner
// pushes into it every frame and the file dialogs of import and export.

#include "vesk/core/log_stream.h"
#include "vesk/gl/splines/curve_editor_interface.h"
#include "vesk/gl/splines/panel/curve_editor_panel_ids.h"
#include "vesk/gl/splines/panel/curve_editor_panel_item.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/shortcut.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/slider_2d.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/system/system_tools.h"

namespace vesk::gl::splines {

namespace curve_editor_panel_detail {

constexpr const char* panel_title = "Curve Editor - ";
constexpr const char* shortcut_scope = "Curve Editor";
constexpr int32_t editor_size = 500;
constexpr int32_t import_style = 63;
constexpr int32_t export_style = 62;

using namespace curve_editor_panel_ids;

struct shortcut_row {
    int32_t offset;
    int32_t key;
    bool shift;
    uint32_t key_states;
    const char* name;
};

constexpr shortcut_row shortcuts[] = {
    {13, 39, false, 6, "Increase X Value (small step)"}, {14, 37, false, 6, "Decrease X Value (small step)"},
    {15, 39, true, 6, "Increase X Value (large step)"},  {16, 37, true, 6, "Decrease X Value (large step)"},
    {17, 38, false, 6, "Increase Y Value (small step)"}, {18, 40, false, 6, "Decrease Y Value (small step)"},
    {19, 38, true, 6, "Increase Y Value (large step)"},  {20, 40, true, 6, "Decrease Y Value (large step)"},
    {21, 34, false, 2, "Select Next Control Point"},     {22, 33, false, 2, "Select Previous Control Point"},
};

vglui::widget* plain_widget(int32_t layout)
{
    auto* made = new vglui::widget("", vglui::invalid_id, true, false, true);
    made->set_layout(layout);
    return made;
}

vglui::line* separator()
{
    return new vglui::line(184, 1, 1.0f, false, vglui::invalid_id);
}

// Asks for a curve file with the toolkit's file dialog; the answer comes back as the event of answer_id.
void ask_for_file(int32_t answer_id, int32_t mode, const std::string& title, const std::string& accept)
{
    vglui::event answer;
    answer.id = answer_id;
    const std::string start = vesk::system::system_tools::get_current_directory();
    const std::vector<vglui::file_dialog_filter> filters = {{"Curve files (*.crv)", {"*.crv"}}};
    vglui::show_import_folders_dialog(answer, filters, start, mode, title, accept, false);
}

} // namespace curve_editor_panel_detail

void curve_editor_interface::build_panel(int32_t base_id)
{
    namespace d = curve_editor_panel_detail;
    if (widget_ != nullptr) {
        log_warning << log_module("gl.splines") << "curve_editor_interface::build_panel : the panel of \"" << name_
                    << "\" is already built (base id " << base_id_ << "); nothing built" << log_end();
        return;
    }
    base_id_ = base_id;
    const int32_t b = base_id;

    auto* panel = new vglui::widget(d::panel_title + name_, b + d::panel, true, true, false);
    panel->set_minimizable(true);
    panel->set_closable(true, vglui::style_widget_close);
    panel->set_resizable(false);
    panel->set_items_alignment(vglui::align_left, 1);
    panel->set_min_size(256, 256);
    panel->set_layout(vglui::layout_horizontal);

    // The editor grows with the zoom inside a canvas of fixed size, which scrolls instead.
    vglui::widget* canvas = d::plain_widget(vglui::layout_vertical);
    const int32_t canvas_side = d::editor_size + 2 * canvas->margin();
    canvas->set_min_size(canvas_side, canvas_side);
    canvas->set_max_size(canvas_side, canvas_side);
    auto* editor = new curve_editor_panel_item("", b + d::editor, panel_link());
    editor->set_size(d::editor_size, d::editor_size);
    widget_ = &editor->model();

    vglui::widget* column = d::plain_widget(vglui::layout_vertical);
    vglui::widget* row = d::plain_widget(vglui::layout_horizontal);
    auto* import_button = new vglui::button("", b + d::import_button);
    import_button->apply_style(d::import_style);
    auto* export_button = new vglui::button("", b + d::export_button);
    export_button->apply_style(d::export_style);
    row->insert_item(import_button);
    row->insert_item(export_button);
    column->insert_item(row);
    column->insert_item(d::separator());
    column->insert_item(new vglui::slider("Divisions", b + d::divisions, widget_->grid_divisions_, 2, 100));
    column->insert_item(new vglui::toggle("Enable Ease Points", b + d::ease_points, widget_->ease_points_enabled_));
    column->insert_item(new vglui::button("Reset View", b + d::reset_view));
    column->insert_item(d::separator());
    column->insert_item(new vglui::slider_2d("Position", b + d::position, {0, 0}, {0, 0}, {1, 1}));
    column->insert_item(d::separator());
    column->insert_item(new vglui::slider("Min X", b + d::min_x, 0, 0, 500));
    column->insert_item(new vglui::slider("Max X", b + d::max_x, 1, 0, 500));
    column->insert_item(new vglui::slider("Min Y", b + d::min_y, 0, 0, 500));
    column->insert_item(new vglui::slider("Max Y", b + d::max_y, 1, 0, 500));
    column->insert_item(d::separator());
    column->insert_item(new vglui::button("Reset Curve", b + d::reset_curve));

    canvas->insert_item(editor);
    panel->insert_item(column);
    panel->insert_item(canvas);

    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    for (const d::shortcut_row& s : d::shortcuts)
        ui->add_shortcut(b + d::panel, vglui::key_shortcut(s.name, d::shortcut_scope, s.key, false, false, s.shift,
                                                           b + s.offset, s.key_states, false));
    ui->insert_container(panel);
    panel->set_visible(false);
}

void curve_editor_interface::set_curve_name(const std::string& name)
{
    name_ = name;
    if (base_id_ == -1)
        return;
    vglui::item* panel =
        vglui::vglui_interface::instance()->get_item(base_id_ + curve_editor_panel_detail::panel, vglui::type_widget);
    if (panel)
        panel->set_label(curve_editor_panel_detail::panel_title + name);
}

void curve_editor_interface::set_grid_divisions(int32_t n)
{
    if (n <= 0 || widget_ == nullptr)
        return;
    widget_->grid_divisions_ = n;
    if (base_id_ == -1)
        return;
    auto* slider = dynamic_cast<vglui::slider*>(vglui::vglui_interface::instance()->get_item(
        base_id_ + curve_editor_panel_detail::divisions, vglui::type_slider));
    if (slider)
        slider->set_value(n, true);
}

void curve_editor_interface::update_panel()
{
    namespace d = curve_editor_panel_detail;
    if (base_id_ == -1)
        return;
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    const double width = max_x_ - min_x_;
    const double height = max_y_ - min_y_;
    if (auto* position = dynamic_cast<vglui::slider_2d*>(ui->get_item(base_id_ + d::position, vglui::type_slider_2d))) {
        if (widget_ != nullptr) {
            const auto& points = widget_->curve_.curve.control_points;
            const int32_t selected = widget_->curve_.curve.selected_point;
            if (selected >= 0 && selected < static_cast<int32_t>(points.size())) {
                const auto& p = points[static_cast<size_t>(selected)].position;
                position->set_value({min_x_ + width * p.x(), min_y_ + height * p.y()}, true);
                position->set_minimum({min_x_, min_y_});
                position->set_maximum({max_x_, max_y_});
            }
        }
    }
    const std::pair<int32_t, double> range[] = {
        {d::min_x, min_x_}, {d::max_x, max_x_}, {d::min_y, min_y_}, {d::max_y, max_y_}};
    for (const auto& [offset, value] : range)
        if (auto* slider = dynamic_cast<vglui::slider*>(ui->get_item(base_id_ + offset, vglui::type_slider)))
            slider->set_value(value, true);
    if (widget_ != nullptr)
        if (auto* toggle = dynamic_cast<vglui::toggle*>(ui->get_item(base_id_ + d::ease_points, vglui::type_toggle)))
            toggle->set_value(widget_->ease_points_enabled_);
}

void curve_editor_interface::show_panel()
{
    if (base_id_ == -1)
        return;
    vglui::item* panel =
        vglui::vglui_interface::instance()->get_item(base_id_ + curve_editor_panel_detail::panel, vglui::type_widget);
    if (panel)
        panel->set_visible(true);
}

void curve_editor_interface::import_curve(const vglui::event& trigger)
{
    if (trigger.network_event || base_id_ == -1)
        return;
    curve_editor_panel_detail::ask_for_file(base_id_ + curve_editor_panel_detail::import_answer,
                                            vglui::file_dialog::mode_open, "Import curve", "Import");
}

void curve_editor_interface::export_curve(const vglui::event& trigger)
{
    if (trigger.network_event || base_id_ == -1)
        return;
    curve_editor_panel_detail::ask_for_file(base_id_ + curve_editor_panel_detail::export_answer,
                                            vglui::file_dialog::mode_save, "Export curve", "Export");
}

} // namespace vesk::gl::splines
