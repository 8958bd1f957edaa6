#include "vesk/monitoring/view/plot_panel.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/custom_item.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vesk::monitoring::view {

namespace plot_panel_detail {

std::string number_text(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The UI program in plain colour mode with the colour's alpha scaled by the item's.
void set_plot_colour(const vglui::rgba& colour, float alpha)
{
    vglui::item_host::current().set_color(colour, 4, alpha, 1.0f);
}

} // namespace plot_panel_detail

namespace plot_drawing {

void draw_background(int32_t x, int32_t y, int32_t width, int32_t height, unsigned grid_divisions, float alpha)
{
    gl::engine* engine = gl::engine::instance();
    plot_panel_detail::set_plot_colour({0, 0, 0, 1}, alpha);
    engine->draw_filled_rectangle(float(x), float(y), float(width), float(height));
    engine->set_line_width(1.0f);
    plot_panel_detail::set_plot_colour({0.3, 0.3, 0.3, 1}, alpha);
    if (grid_divisions == 0)
        return;
    const int32_t step = height / int32_t(grid_divisions);
    for (unsigned k = 1; k <= grid_divisions; ++k) {
        const float line_y = float(y + int32_t(k) * step);
        engine->draw_line(float(x), line_y, float(x + width), line_y);
    }
}

void draw_history(const std::vector<double>& values, unsigned newest_index, double range_minimum, double range_maximum,
                  int32_t x, int32_t y, int32_t width, int32_t height)
{
    const size_t count = values.size();
    if (count == 0)
        return;
    const int32_t x_step = width / int32_t(count);
    // A range of no extent has no defined scale: everything is drawn at the bottom.
    const double extent = range_maximum - range_minimum;
    std::vector<gl::gl_vertex_v2f> vertices;
    vertices.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double value = values[(newest_index + 1 + i) % count];
        double t = extent == 0.0 ? 0.0 : (value - range_minimum) / extent;
        t = std::clamp(t, 0.0, 1.0);
        vertices.push_back({float(x + int32_t(i) * x_step), float(y + height - height * t)});
    }
    gl::GFX::draw_vertex_array(vertices, GL_LINE_STRIP);
}

} // namespace plot_drawing

plot_panel::plot_panel(int value_kind, double range_minimum, double range_maximum, unsigned grid_divisions,
                       unsigned axis_divisions, unsigned flags)
    : value_kind_(value_kind), flags_(flags), range_minimum_(range_minimum), range_maximum_(range_maximum),
      grid_divisions_(grid_divisions), axis_divisions_(axis_divisions)
{
}

void plot_panel::build(vglui::container* parent, int base_id)
{
    if (!parent)
        return;
    base_id_ = base_id;
    auto* plot = new vglui::widget("Plot", base_id + plot_widget_offset, true, true, true);
    plot->set_size(540, 1098);
    plot->set_margin(20);
    plot->set_layout(vglui::layout_horizontal);

    auto* axis = new vglui::widget("", base_id + axis_widget_offset, true, false, true);
    axis->set_size(64, live_plot_size + 32);
    axis->set_scroll_bar_modes(vglui::scroll_bar_never, vglui::scroll_bar_never);
    build_axis(*axis);
    plot->insert_item(axis);

    auto* area = new vglui::widget("", base_id + plot_area_offset, true, false, true);
    build_live_area(*area);
    plot->insert_item(area);

    plot->set_menu_bar(make_value_menu_bar());
    parent->insert_item(plot);
}

std::shared_ptr<vglui::container> plot_panel::make_value_menu_bar() const
{
    auto bar = std::make_shared<vglui::menu>("", base_id_ + first_value_entry_offset);
    const int kind = std::clamp(value_kind_, 0, plot_value_count - 1);
    auto* entries = new vglui::contextual_menu(plot_value_titles()[size_t(kind)], base_id_ + value_menu_offset);
    for (int i = 0; i < plot_value_count; ++i)
        entries->insert_item(
            vglui::menu_button(plot_value_menu_entries()[size_t(i)], base_id_ + first_value_entry_offset + i));
    bar->insert_item(entries);
    return bar;
}

void plot_panel::build_live_area(vglui::container& area)
{
    auto* plot = new vglui::custom_item("", vglui::invalid_id);
    plot->set_size(live_plot_size, live_plot_size);
    plot->set_draw_callback([this](int32_t id, const std::string& string_id, int32_t x, int32_t y, int32_t width,
                                   int32_t height,
                                   float alpha) { draw_live(id, string_id, x, y, width, height, alpha); });
    area.set_margin(16);
    area.insert_item(plot);
    area.set_size(live_plot_size + 32, live_plot_size + 32);
}

void plot_panel::set_value_kind(int kind)
{
    value_kind_ = kind;
    range_maximum_ = plot_value_default_maximum(kind);
}

void plot_panel::build_axis(vglui::container& axis)
{
    axis.clear_items(true);
    const unsigned divisions = axis_divisions_ == 0 ? 1 : axis_divisions_;
    const double step = (range_maximum_ - range_minimum_) / double(divisions);
    for (int n = int(divisions); n >= 0; --n) {
        const std::string text = plot_panel_detail::number_text(double(int(divisions) - n) * step + range_minimum_);
        const int32_t y = n * live_plot_size / int(divisions);
        if (n == 0) {
            // The maximum: the user types a new one here.
            auto* top = new vglui::label(text, base_id_ + axis_label_offset);
            top->apply_style(15);
            top->set_editable(true);
            top->set_text(text);
            top->set_position(0, 0);
            axis.insert_item(top);
            continue;
        }
        auto* mark = new vglui::label(text, vglui::invalid_id);
        mark->set_text(text);
        const int32_t lift = n == int(divisions) ? mark->height() : mark->height() / 2;
        mark->set_position(0, y - lift);
        axis.insert_item(mark);
    }
}

void plot_panel::apply_axis_edit(vglui::container& plot_widget)
{
    auto* top = dynamic_cast<vglui::label*>(plot_widget.get_item(base_id_ + axis_label_offset, vglui::type_label));
    if (!top)
        return;
    std::istringstream text(top->text());
    float value = 0.0f;
    if (!(text >> value))
        value = 0.0f;
    if (std::abs(range_maximum_ - double(value)) > 0.001)
        range_maximum_ = value;
}

bool plot_panel::add_series(uint32_t signature, vglui::rgba& colour)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (series_.count(signature))
        return false;
    const auto& palette = plot_palette();
    auto source = std::make_shared<plot_data_source>();
    source->colour = palette[series_.size() % palette.size()];
    series_[signature] = source;
    colour = source->colour;
    return true;
}

void plot_panel::remove_series(uint32_t signature)
{
    std::lock_guard<std::mutex> lock(mutex_);
    series_.erase(signature);
}

void plot_panel::clear_series()
{
    std::lock_guard<std::mutex> lock(mutex_);
    series_.clear();
}

bool plot_panel::has_series(uint32_t signature) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return series_.count(signature) != 0;
}

size_t plot_panel::series_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return series_.size();
}

plot_data_source plot_panel::series(uint32_t signature) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = series_.find(signature);
    if (found == series_.end()) {
        plot_data_source empty;
        for (auto& history : empty.series)
            history.values.clear();
        return empty;
    }
    return *found->second;
}

void plot_panel::add_sample(uint32_t signature, const profiler_data& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = series_.find(signature);
    if (found == series_.end())
        return;
    for (int kind = 0; kind < plot_value_count; ++kind) {
        plot_history& history = found->second->series[size_t(kind)];
        if (history.values.empty())
            continue;
        history.index = unsigned((history.index + 1) % history.values.size());
        history.values[history.index] = plot_value_of(kind, record);
    }
}

void plot_panel::load_recording(uint32_t signature, const recording_frames& frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = series_.find(signature);
    if (found == series_.end())
        return;
    const size_t count = frames.size();
    for (int kind = 0; kind < plot_value_count; ++kind) {
        plot_history& history = found->second->series[size_t(kind)];
        history.values.assign(count, 0.0);
        for (size_t k = 0; k < count; ++k) {
            const auto record = frames[k].find(signature);
            if (record != frames[k].end())
                history.values[k] = plot_value_of(kind, record->second);
        }
        // Frame k is drawn at step k, where the cursor stands while frame k is current.
        history.index = count == 0 ? 0 : unsigned(count - 1);
    }
}

void plot_panel::refresh(const view_data& data, vglui::container& inner)
{
    if (!vglui::item_host::current().is_shown())
        return;
    auto* plot = dynamic_cast<vglui::container*>(inner.get_item(base_id_ + plot_widget_offset, vglui::type_widget));
    if (!plot || !plot->visible())
        return;
    if (flags_ & flag_match_height) {
        // The hierarchy list's widget: the two panels stand side by side at one height.
        if (auto* hierarchy = inner.get_item(base_id_ + 16, vglui::type_widget))
            plot->set_size(plot->width(), hierarchy->height());
    }
    if (flags_ & flag_rebuild_area) {
        if (auto* area =
                dynamic_cast<vglui::container*>(plot->get_item(base_id_ + plot_area_offset, vglui::type_widget))) {
            area->clear_items(true);
            if (data.replaying()) {
                const int32_t width = std::max(300, 8 * data.frame_count());
                auto* replay = new vglui::custom_item("", vglui::invalid_id);
                replay->set_size(width, live_plot_size);
                replay->set_draw_callback([this](int32_t id, const std::string& string_id, int32_t x, int32_t y,
                                                 int32_t w, int32_t h,
                                                 float alpha) { draw_recording(id, string_id, x, y, w, h, alpha); });
                area->set_margin(16);
                area->insert_item(replay);
                area->set_size(width + 32, live_plot_size + 32);
            } else {
                build_live_area(*area);
            }
        }
    }
    flags_ = 0;
}

void plot_panel::draw_series(int32_t x, int32_t y, int32_t width, int32_t height, float alpha)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t kind = size_t(std::clamp(value_kind_, 0, plot_value_count - 1));
    for (const auto& [signature, source] : series_) {
        const plot_history& history = source->series[kind];
        plot_panel_detail::set_plot_colour(source->colour, alpha);
        plot_drawing::draw_history(history.values, history.index, range_minimum_, range_maximum_, x, y, width, height);
    }
}

void plot_panel::draw_live(int32_t, const std::string&, int32_t x, int32_t y, int32_t width, int32_t height,
                           float alpha)
{
    plot_drawing::draw_background(x, y, width, height, grid_divisions_, alpha);
    draw_series(x, y, width, height, alpha);
}

void plot_panel::draw_recording(int32_t, const std::string&, int32_t x, int32_t y, int32_t width, int32_t height,
                                float alpha)
{
    plot_drawing::draw_background(x, y, width, height, grid_divisions_, alpha);
    draw_series(x, y, width, height, alpha);
    std::lock_guard<std::mutex> lock(mutex_);
    if (series_.empty())
        return;
    const size_t kind = size_t(std::clamp(value_kind_, 0, plot_value_count - 1));
    const size_t count = series_.begin()->second->series[kind].values.size();
    if (count == 0)
        return;
    const int32_t x_step = width / int32_t(count);
    const float cursor_x = float(x) + float(x_step) * cursor_;
    // The cursor stays opaque whatever the item's fade.
    plot_panel_detail::set_plot_colour({1, 1, 1, 1}, 1.0f);
    gl::GFX::draw_vertex_array(std::vector<gl::gl_vertex_v2f>{{cursor_x, float(y + height)}, {cursor_x, float(y)}},
                               GL_LINE_STRIP);
}

} // namespace vesk::monitoring::view
