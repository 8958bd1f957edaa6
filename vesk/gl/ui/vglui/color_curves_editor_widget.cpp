// Colour-curves editor: the four curves, their screen keys, hover, editing with the mouse, the event text,
// drawing and the "<color_curves_editor_widget>" block.

#include "vesk/gl/ui/vglui/color_curves_editor_widget.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/splines/curve_interface.h"
#include "vesk/gl/splines/smooth_control_points.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

namespace vesk::vglui {

namespace color_curves_editor_detail {

// Curve colours at full strength (editable) and dimmed: red, green, blue, master.
constexpr double curve_rgb[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};

double finite_or_zero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace color_curves_editor_detail

color_curves_editor_widget::color_curves_editor_widget(std::string name, int32_t id) : item(std::move(name), id)
{
    set_min_size(minimum_side, minimum_side);
    // An automatically sized item would shrink to its label: the editor keeps at least its minimum.
    set_size(std::max(width(), minimum_side), std::max(height(), minimum_side));
}

color_curves_editor_widget::~color_curves_editor_widget() = default;

void color_curves_editor_widget::register_tags()
{
    register_item_creator("<color_curves_editor_widget>",
                          []() -> item* { return new color_curves_editor_widget("", invalid_id); });
}

void color_curves_editor_widget::set_curves(const curve_set& curves)
{
    curves_ = curves;
    hovered_index_ = {-1, -1, -1, -1};
    rebuild_screen_curves();
}

void color_curves_editor_widget::rebuild_screen_curves()
{
    const double w = draw_width_;
    const double h = draw_height_;
    auto map = [&](math::vector<2, double>& v) { v = {v.x() * w + origin_x_, (1.0 - v.y()) * h + origin_y_}; };
    for (size_t c = 0; c < curves_.size(); ++c) {
        std::vector<gl::splines::control_point<2>> keys = gl::splines::make_smooth_control_points(curves_[c]);
        for (gl::splines::control_point<2>& key : keys) {
            map(key.position);
            map(key.ease_in);
            map(key.ease_out);
        }
        screen_curves_[c] = std::move(keys);
    }
}

void color_curves_editor_widget::hover_test(point window)
{
    for (size_t c = 0; c < curves_.size(); ++c) {
        hovered_index_[c] = -1;
        if (!editable_[c])
            continue;
        const std::vector<gl::splines::control_point<2>>& keys = screen_curves_[c];
        for (size_t i = 0; i < keys.size(); ++i) {
            if (std::abs(window.x - keys[i].position.x()) < hover_distance &&
                std::abs(window.y - keys[i].position.y()) < hover_distance) {
                hovered_index_[c] = int32_t(i);
                hovered_key_[c] = keys[i];
                break;
            }
        }
    }
}

std::string color_curves_editor_widget::curves_text() const
{
    using color_curves_editor_detail::finite_or_zero;
    std::ostringstream text;
    for (const curve& points : curves_) {
        text << points.size() << ' ';
        for (const curve_point& p : points)
            text << finite_or_zero(p.x()) << ' ' << finite_or_zero(p.y()) << ' ';
    }
    return text.str();
}

void color_curves_editor_widget::send_curves_event(bool completed)
{
    event value;
    value.event_type = event_value_changed;
    value.type = type_color_curves_editor;
    value.id = id_;
    value.string_id = string_id_;
    value.s_value = curves_text();
    value.b_value = completed;
    send_event(std::move(value));
}

// --- Mouse ------------------------------------------------------------------------------------------------

void color_curves_editor_widget::mouse_enter(point local)
{
    item::mouse_enter(local);
    hover_test(local + global_position());
}

void color_curves_editor_widget::mouse_leave()
{
    item::mouse_leave();
    hovered_index_ = {-1, -1, -1, -1};
}

void color_curves_editor_widget::add_points(const vglui::mouse_event& mouse)
{
    hover_test(mouse.position);
    const point extent = size();
    bool added = false;
    for (size_t c = 0; c < curves_.size(); ++c) {
        if (!editable_[c] || hovered_index_[c] != -1 || extent.x <= 0 || extent.y <= 0)
            continue;
        curve& points = curves_[c];
        points.push_back({double(mouse.local_position.x) / extent.x, 1.0 - double(mouse.local_position.y) / extent.y});
        rebuild_screen_curves();
        hover_test(mouse.position);
        // The new point takes its place by x, never before the first end point.
        int32_t& i = hovered_index_[c];
        if (i < 0 || i >= int32_t(points.size()))
            i = int32_t(points.size()) - 1;
        while (i > 1 && points[size_t(i)].x() < points[size_t(i) - 1].x()) {
            std::swap(points[size_t(i)], points[size_t(i) - 1]);
            --i;
        }
        added = true;
    }
    if (added) {
        rebuild_screen_curves();
        send_curves_event(true);
    } else {
        send_curves_event(mouse.state == mouse_state::press);
    }
}

void color_curves_editor_widget::remove_points(const vglui::mouse_event& mouse)
{
    hover_test(mouse.position);
    bool removed = false;
    for (size_t c = 0; c < curves_.size(); ++c) {
        const int32_t i = hovered_index_[c];
        curve& points = curves_[c];
        if (i > 0 && i < int32_t(points.size()) - 1) {
            points.erase(points.begin() + i);
            hovered_index_[c] = -1;
            removed = true;
        }
    }
    if (removed) {
        rebuild_screen_curves();
        send_curves_event(true);
    }
}

void color_curves_editor_widget::move_points(const vglui::mouse_event& mouse)
{
    if (draw_width_ == 0 || draw_height_ == 0)
        return;
    const point d = mouse.position - mouse.press_position;
    bool moved = false;
    for (size_t c = 0; c < curves_.size(); ++c) {
        curve& points = curves_[c];
        const int32_t count = int32_t(points.size());
        int32_t i = hovered_index_[c];
        if (i < 0 || i >= count)
            continue;
        curve_point& p = points[size_t(i)];
        if (i > 0 && i < count - 1)
            p.x() = std::clamp((d.x + hovered_key_[c].position.x() - origin_x_) / draw_width_, 0.0, 1.0);
        p.y() = std::clamp(1.0 - (d.y + hovered_key_[c].position.y() - origin_y_) / draw_height_, 0.0, 1.0);
        // Keep the x order; the end points never change place.
        while (i > 1 && points[size_t(i) - 1].x() > points[size_t(i)].x()) {
            std::swap(points[size_t(i)], points[size_t(i) - 1]);
            --i;
        }
        while (i < count - 2 && points[size_t(i) + 1].x() < points[size_t(i)].x()) {
            std::swap(points[size_t(i)], points[size_t(i) + 1]);
            ++i;
        }
        hovered_index_[c] = i;
        moved = true;
    }
    if (moved) {
        rebuild_screen_curves();
        send_curves_event(false);
    }
}

bool color_curves_editor_widget::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.button == mouse_button::middle)
        return true;
    if (mouse.button == mouse_button::right && mouse.state == mouse_state::press) {
        remove_points(mouse);
        return true;
    }
    if (mouse.button == mouse_button::left) {
        switch (mouse.state) {
        case mouse_state::press:
        case mouse_state::double_click: add_points(mouse); return true;
        case mouse_state::drag: move_points(mouse); return true;
        default: break;
        }
    }
    if ((mouse.button == mouse_button::left || mouse.button == mouse_button::right) &&
        mouse.state == mouse_state::release) {
        hovered_index_ = {-1, -1, -1, -1};
        return true;
    }
    if (mouse.state == mouse_state::wheel_forward || mouse.state == mouse_state::wheel_backward)
        return true;
    return mouse.button == mouse_button::right && mouse.state == mouse_state::drag;
}

// --- Drawing ----------------------------------------------------------------------------------------------

void color_curves_editor_widget::on_draw(point origin, float alpha)
{
    namespace d = color_curves_editor_detail;
    gl::engine* e = gl::engine::instance();
    item_host& h = host();
    e->push_debug_group("automation_curves_editor_widget::on_draw()");
    const point extent = size();
    const int32_t x = origin.x;
    const int32_t y = origin.y;
    const int32_t w = extent.x;
    const int32_t ht = extent.y;

    h.set_color({0, 0, 0, 1}, 4, alpha * background_opacity_, 1.0f);
    e->draw_filled_rectangle(float(x), float(y), float(w), float(ht));

    h.set_color({0.5, 0.5, 0.5, 1}, 4, alpha, 1.0f);
    std::vector<gl::gl_vertex_v2f> grid;
    for (int32_t i = 1; i <= 3; ++i) {
        const float gx = float(x + i * w / 4);
        const float gy = float(y + i * ht / 4);
        grid.push_back({gx, float(y)});
        grid.push_back({gx, float(y + ht)});
        grid.push_back({float(x), gy});
        grid.push_back({float(x + w), gy});
    }
    gl::GFX::draw_vertex_array(grid, GL_LINES);

    if (x != origin_x_ || y != origin_y_ || w != draw_width_ || ht != draw_height_) {
        origin_x_ = x;
        origin_y_ = y;
        draw_width_ = w;
        draw_height_ = ht;
        rebuild_screen_curves();
    }

    for (size_t c = 0; c < screen_curves_.size(); ++c) {
        const double strength = editable_[c] ? 0.8 : 0.2;
        gl::splines::curve_interface<2> line;
        line.control_points = screen_curves_[c];
        line.draw(d::curve_rgb[c][0] * strength, d::curve_rgb[c][1] * strength, d::curve_rgb[c][2] * strength, 2.0,
                  true, false, alpha, 1.0);
    }

    {
        gl::state_keeper keep_size(gl::graphic_state::point_size);
        gl::state_keeper keep_smooth(gl::graphic_state::point_smooth);
        e->set_point_size(10.0f);
        e->set_point_smooth(true);
        e->set_color(1.0f, 1.0f, 1.0f, alpha);
        for (size_t c = 0; c < screen_curves_.size(); ++c) {
            const int32_t i = hovered_index_[c];
            if (i >= 0 && i < int32_t(screen_curves_[c].size()))
                e->draw_point(float(screen_curves_[c][size_t(i)].position.x()),
                              float(screen_curves_[c][size_t(i)].position.y()));
        }
    }

    if (marker_position_ >= 0.0f && marker_position_ <= 1.0f) {
        e->set_color(1.0f, 0.0f, 0.0f, alpha);
        const float mx = float(x + w * marker_position_);
        e->draw_line(mx, float(y), mx, float(y + ht));
    }
    e->pop_debug_group();
}

// --- Text form --------------------------------------------------------------------------------------------

std::ostream& color_curves_editor_widget::save(std::ostream& out) const
{
    out << "<color_curves_editor_widget>\n";
    out << "<base> ";
    item::save(out);
    out << " </base> ";
    out << "</color_curves_editor_widget>\n";
    return out;
}

std::istream& color_curves_editor_widget::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<color_curves_editor_widget>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token && token != "</color_curves_editor_widget>") {
        if (token == "<base>") {
            item::load(in);
            xml_text::expect_close(in, "</base>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(token, "</color_curves_editor_widget>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::vglui
