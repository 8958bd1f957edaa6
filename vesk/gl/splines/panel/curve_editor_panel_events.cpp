// curve_editor_interface::on_ui_event: the panel's events and the editor's events turned into changes of
// the curve, the editor and the view.

#include "vesk/gl/splines/curve_editor_interface.h"
#include "vesk/gl/splines/curve_editor_widget.h"
#include "vesk/gl/splines/panel/curve_editor_panel_ids.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace vesk::gl::splines {

namespace curve_editor_panel_events_detail {

constexpr int32_t min_editor_size = 500;
constexpr int32_t max_editor_size = 5000;
constexpr double small_step = 0.002;
constexpr double large_step = 0.02;

// The nudge of each shortcut, first_nudge to last_nudge.
constexpr double nudges[8][2] = {
    {small_step, 0}, {-small_step, 0}, {large_step, 0}, {-large_step, 0},
    {0, small_step}, {0, -small_step}, {0, large_step}, {0, -large_step},
};

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

} // namespace curve_editor_panel_events_detail

bool curve_editor_interface::on_ui_event(const vglui::event& value)
{
    namespace ids = curve_editor_panel_ids;
    namespace d = curve_editor_panel_events_detail;
    if (base_id_ == -1)
        return false;
    const int32_t c = value.id - base_id_;
    if (c < ids::editor || c > ids::export_answer)
        return false;
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    // The editor as the toolkit item that sizes and scrolls it.
    auto editor_item = [&]() { return ui->get_item(base_id_ + ids::editor, curve_editor_item_type); };
    // Keeps the table's entry in step with what the editor shows.
    auto store_widget_curve = [&]() {
        if (curve_entry* entry = current_entry())
            *entry = widget_->curve_;
    };

    switch (c) {
    case ids::editor:
        switch (value.event_type) {
        case vglui::event_zoom: {
            vglui::item* it = editor_item();
            if (!it)
                break;
            const vglui::point extent = it->size();
            if (extent.x <= 0 || extent.y <= 0)
                break;
            const double g = value.i_value * 0.1;
            const double w = extent.x;
            const double h = extent.y;
            const int32_t new_w = std::clamp(static_cast<int32_t>(w - std::trunc(500.0 / w * w * g)),
                                             d::min_editor_size, d::max_editor_size);
            const int32_t new_h = std::clamp(static_cast<int32_t>(h - std::trunc(500.0 / h * h * g)),
                                             d::min_editor_size, d::max_editor_size);
            it->set_size(new_w, new_h);
            if (vglui::container* canvas = it->get_parent()) {
                canvas->set_horizontal_scroll(d::unit(value.a_data / new_w));
                canvas->set_vertical_scroll(d::unit(value.b_data / new_h));
            }
            break;
        }
        case vglui::event_move: {
            vglui::item* it = editor_item();
            if (!it || !it->get_parent())
                break;
            const vglui::point extent = it->size();
            if (extent.x <= 0 || extent.y <= 0)
                break;
            vglui::container* canvas = it->get_parent();
            canvas->set_horizontal_scroll(d::unit(canvas->horizontal_scroll() - value.a_data / extent.x));
            canvas->set_vertical_scroll(d::unit(canvas->vertical_scroll() - value.b_data / extent.y));
            break;
        }
        case vglui::event_value_changed: {
            const auto found = curves_.find(value.i_value);
            if (found == curves_.end())
                break;
            // Only a curve text that reads as a whole replaces the stored points.
            std::istringstream probe(value.s_value);
            std::string first;
            probe >> first;
            curve_interface<2> received;
            std::istringstream in(value.s_value);
            if (first == "<curve_interface>" && received.read(in))
                found->second.curve.control_points = received.control_points;
            break;
        }
        default: break;
        }
        return true;
    case ids::import_button: import_curve(value); return true;
    case ids::divisions:
        if (widget_)
            widget_->set_grid_divisions(static_cast<int32_t>(value.d_value));
        return true;
    case ids::position:
        if (!widget_ || min_x_ == max_x_ || min_y_ == max_y_)
            return true;
        widget_->set_current_point_position((value.a_data - min_x_) / (max_x_ - min_x_),
                                            (value.b_data - min_y_) / (max_y_ - min_y_));
        widget_->reload_current_point();
        store_widget_curve();
        return true;
    case ids::min_x: min_x_ = value.d_value; return true;
    case ids::max_x: max_x_ = value.d_value; return true;
    case ids::min_y: min_y_ = value.d_value; return true;
    case ids::max_y: max_y_ = value.d_value; return true;
    case ids::reset_curve:
        set_view_range(0, 1, 0, 1);
        reset_curve(current_curve_id_);
        refresh_widget();
        return true;
    case ids::export_button: export_curve(value); return true;
    case ids::ease_points:
        if (widget_)
            widget_->ease_points_enabled_ = value.b_value;
        return true;
    case ids::next_point:
    case ids::previous_point: {
        if (!widget_)
            return true;
        const int32_t index = widget_->current_index_ + (c == ids::next_point ? 1 : -1);
        if (index < 0 || index >= static_cast<int32_t>(widget_->curve_.curve.control_points.size()))
            return true;
        widget_->current_index_ = index;
        widget_->reload_current_point();
        refresh_widget();
        return true;
    }
    case ids::reset_view:
        if (vglui::item* it = editor_item())
            it->set_size(d::min_editor_size, d::min_editor_size);
        return true;
    case ids::import_answer:
        // The dialog's Cancel sends the same event without a path.
        if (!value.network_event && value.b_value && !value.s_value.empty())
            on_import(value.s_value);
        return true;
    case ids::export_answer:
        if (!value.network_event && value.b_value && !value.s_value.empty())
            on_export(value.s_value);
        return true;
    default:
        if (c >= ids::first_nudge && c <= ids::last_nudge) {
            if (!widget_)
                return true;
            const double* step = d::nudges[c - ids::first_nudge];
            widget_->move_current_control_point(step[0], step[1]);
            widget_->reload_current_point();
            // The nudged curve is the curve: without this the next refresh would bring the old points back.
            store_widget_curve();
            return true;
        }
        return false;
    }
}

} // namespace vesk::gl::splines
