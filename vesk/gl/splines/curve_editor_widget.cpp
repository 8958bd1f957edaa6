#include "vesk/gl/splines/curve_editor_widget.h"

#include <GL/glew.h>

#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/splines/spline_functions.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/value_keeper.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <utility>

namespace vesk::gl::splines {

namespace curve_editor_widget_detail {

void warn(const char* text)
{
    log_warning << log_module("gl.splines") << text << log_end();
}

gl_vertex_c4f_v3f coloured(float x, float y, const std::array<float, 4>& c)
{
    gl_vertex_c4f_v3f v;
    v.r = c[0];
    v.g = c[1];
    v.b = c[2];
    v.a = c[3];
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    return v;
}

} // namespace curve_editor_widget_detail

curve_editor_widget::curve_editor_widget(const std::string& name, int32_t id) : name_(name), id_(id)
{
    current_point_.interpolation_type = interpolation_bezier;
}

bool curve_editor_widget::valid_index(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < curve_.curve.control_points.size();
}

void curve_editor_widget::update_handles(point_type& p, const point_type& previous, const point_type& next) const
{
    if (p.interpolation_type == interpolation_bezier)
        return;
    const double origin_x = draw_origin_[0];
    const double origin_y = draw_origin_[1];
    const double width = draw_size_[0];
    const double height = draw_size_[1];
    const double x = p.position.x();
    const double y = p.position.y();
    if (previous != p) {
        const double e = (x - previous.position.x()) / 3.0;
        const math::vector<2, double> h = p.ease_in;
        p.ease_in.x() = x - e;
        if (x - h.x() != 0.0 && e != 0.0)
            p.ease_in.y() = y - (y - h.y()) / (x - h.x()) * e;
        const double dx = x - p.ease_in.x();
        const double dy = y - p.ease_in.y();
        const double l = std::sqrt(dx * dx + dy * dy);
        if (l != 0.0)
            p.draw_ease_in = {width * x + origin_x - dx / l * 50.0, height * (1.0 - y) + origin_y + dy / l * 50.0};
    }
    if (next != p) {
        const double g = (next.position.x() - x) / 3.0;
        const math::vector<2, double> h = p.ease_out;
        p.ease_out.x() = x + g;
        if (x - h.x() != 0.0 && g != 0.0)
            p.ease_out.y() = y + (y - h.y()) / (x - h.x()) * g;
        const double dx = x - p.ease_out.x();
        const double dy = y - p.ease_out.y();
        const double l = std::sqrt(dx * dx + dy * dy);
        if (l != 0.0)
            p.draw_ease_out = {width * x + origin_x - dx / l * 50.0, height * (1.0 - y) + origin_y + dy / l * 50.0};
    }
}

void curve_editor_widget::refresh()
{
    auto& points = curve_.curve.control_points;
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        const point_type previous = i > 0 ? points[i - 1] : points[i];
        const point_type next = i + 1 < count ? points[i + 1] : points[i];
        update_handles(points[i], previous, next);
    }
    if (valid_index(current_index_))
        curve_.curve.find_nearest(points[static_cast<size_t>(current_index_)]);
}

void curve_editor_widget::reload_current_point()
{
    if (valid_index(current_index_))
        current_point_ = curve_.curve.control_points[static_cast<size_t>(current_index_)];
}

void curve_editor_widget::move_current_control_point(double dx, double dy)
{
    auto& points = curve_.curve.control_points;
    if (!valid_index(current_index_)) {
        curve_editor_widget_detail::warn("curve_editor_widget::move_current_control_point : invalid control point");
        return;
    }
    size_t index = static_cast<size_t>(current_index_);
    const size_t count = points.size();
    point_type& p = points[index];
    const double in_run = p.position.x() - p.ease_in.x();
    const double slope_in = in_run != 0.0 ? (p.position.y() - p.ease_in.y()) / in_run : 0.0;
    const double out_run = p.ease_out.x() - p.position.x();
    const double slope_out = out_run != 0.0 ? (p.ease_out.y() - p.position.y()) / out_run : 0.0;

    const bool inner = index > 0 && index + 1 < count;
    if (inner)
        p.position.x() = std::clamp(current_point_.position.x() + dx, 0.000001, 0.999999);
    p.position.y() = current_point_.position.y() + dy;
    p.position.x() = std::clamp(p.position.x(), 0.0, 1.0);
    p.position.y() = std::clamp(p.position.y(), 0.0, 1.0);
    if (index > 0) {
        const double w = (points[index - 1].position.x() - p.position.x()) / 3.0;
        p.ease_in = {p.position.x() + w, p.position.y() + w * slope_in};
    }
    if (index + 1 < count) {
        const double w = (points[index + 1].position.x() - p.position.x()) / 3.0;
        p.ease_out = {p.position.x() + w, p.position.y() + w * slope_out};
    }
    // Keep the order by x; the end points never change place.
    if (inner) {
        while (index > 1 && points[index - 1].position.x() > points[index].position.x()) {
            std::swap(points[index - 1], points[index]);
            --index;
        }
        while (index + 2 < count && points[index].position.x() > points[index + 1].position.x()) {
            std::swap(points[index], points[index + 1]);
            ++index;
        }
        current_index_ = static_cast<int32_t>(index);
    }
    refresh();
}

void curve_editor_widget::set_current_point_position(double x, double y)
{
    const auto& points = curve_.curve.control_points;
    const int32_t s = curve_.curve.selected_point;
    if (!valid_index(s))
        return;
    if (x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0 && valid_index(current_index_)) {
        const math::vector<2, double> target = points[static_cast<size_t>(s)].position;
        reload_current_point();
        move_current_control_point(x - target.x(), y - target.y());
        return;
    }
    curve_editor_widget_detail::warn("curve_editor_widget::set_current_point_position : invalid position");
}

void curve_editor_widget::set_grid_divisions(int32_t n)
{
    if (n <= 0) {
        curve_editor_widget_detail::warn("curve_editor_widget::set_grid_divisions : invalid division");
        return;
    }
    grid_divisions_ = n;
}

void curve_editor_widget::pick(int32_t mx, int32_t my)
{
    if (!curve_.enabled)
        return;
    auto& points = curve_.curve.control_points;
    const double width = size_[0];
    const double height = size_[1];
    if (points.empty() || width <= 0 || height <= 0) {
        pick_part_ = part_none;
        return;
    }
    for (point_type& p : points)
        p.selected = false;
    double best = 999999999.0;
    int32_t candidate = -1;
    const double gx = global_position_[0];
    const double gy = global_position_[1];
    for (size_t i = 0; i < points.size(); ++i) {
        const point_type& p = points[i];
        double d[3];
        d[0] = std::pow(my / height - (1.0 - p.position.y()), 2) + std::pow(mx / width - p.position.x(), 2);
        int parts = 1;
        if (ease_points_enabled_) {
            d[1] = std::pow((p.draw_ease_in.x() - mx - gx) / width, 2) +
                   std::pow((p.draw_ease_in.y() - my - gy) / height, 2);
            d[2] = std::pow((p.draw_ease_out.x() - mx - gx) / width, 2) +
                   std::pow((p.draw_ease_out.y() - my - gy) / height, 2);
            parts = 3;
        }
        for (int k = 0; k < parts; ++k) {
            if (d[k] < best) {
                best = d[k];
                pick_part_ = k;
                candidate = static_cast<int32_t>(i);
                current_point_ = p;
            }
        }
    }
    if (best <= 0.0005 && candidate >= 0) {
        current_index_ = candidate;
        points[static_cast<size_t>(candidate)].selected = true;
        curve_.curve.find_nearest(points[static_cast<size_t>(candidate)]);
    } else {
        pick_part_ = part_none;
    }
}

void curve_editor_widget::send(curve_editor_event event)
{
    event.id = id_;
    if (event.string_id.empty())
        event.string_id = string_id_;
    event.type = curve_editor_item_type;
    if (sink_)
        sink_(event);
}

void curve_editor_widget::send_curve(bool final)
{
    std::ostringstream text;
    curve_.curve.write(text);
    curve_editor_event event;
    event.event_type = curve_editor_event_points;
    event.i_value = curve_.id;
    event.s_value = text.str();
    event.b_value = final;
    send(std::move(event));
}

void curve_editor_widget::add_point_at(int32_t mx, int32_t my)
{
    auto& points = curve_.curve.control_points;
    const double width = size_[0];
    const double height = size_[1];
    point_type point;
    point.interpolation_type = interpolation_auto_bezier;
    point.position = {mx / width, 1.0 - my / height};
    const math::vector<2, double> on_curve = evaluate(points, mx / width);
    if (on_curve.x() >= 0 && on_curve.y() >= 0)
        point.position = on_curve;
    points.push_back(point);
    size_t index = points.size() - 1;
    pick_part_ = part_position;
    while (index > 1 && points[index - 1].position.x() > points[index].position.x()) {
        std::swap(points[index - 1], points[index]);
        --index;
    }
    current_index_ = static_cast<int32_t>(index);

    point_type& p = points[index];
    const double x = p.position.x();
    const double y = p.position.y();
    p.ease_in = {p.ease_in.x(), y};
    p.ease_out = {p.ease_out.x(), y};
    const bool has_previous = index > 0;
    const bool has_next = index + 1 < points.size();
    if (has_previous && has_next) {
        const point_type& a = points[index - 1];
        const point_type& b = points[index + 1];
        const double span = b.position.x() - a.position.x();
        auto y_at = [&](double handle_x) {
            const double t = span != 0.0 ? (handle_x - a.position.x()) / span : -1.0;
            if (t < 0)
                return -1.0;
            return bezier_component(a.position.y(), a.ease_out.y(), b.ease_in.y(), b.position.y(), t);
        };
        p.ease_in.x() = x - (x - a.position.x()) / 30.0;
        p.ease_out.x() = x + (b.position.x() - x) / 30.0;
        p.ease_in.y() = y_at(p.ease_in.x());
        p.ease_out.y() = y_at(p.ease_out.x());
    } else {
        // A neighbour on one side only: level handles at a thirtieth of that gap, the other on the point.
        p.ease_in.x() = has_previous ? x - (x - points[index - 1].position.x()) / 30.0 : x;
        p.ease_out.x() = has_next ? x + (points[index + 1].position.x() - x) / 30.0 : x;
    }
    refresh();
    send_curve(false);
}

bool curve_editor_widget::mouse_event(const curve_editor_mouse_event& e)
{
    auto& points = curve_.curve.control_points;
    const double width = size_[0];
    const double height = size_[1];
    if (e.action == curve_editor_mouse_action::wheel_forward || e.action == curve_editor_mouse_action::wheel_back) {
        curve_editor_event event;
        event.event_type = curve_editor_event_zoom;
        event.i_value = e.action == curve_editor_mouse_action::wheel_forward ? -1 : 1;
        event.a_data = e.local_x;
        event.b_data = e.local_y;
        send(std::move(event));
        return true;
    }
    if (e.button == curve_editor_mouse_button::left) {
        switch (e.action) {
        case curve_editor_mouse_action::press:
            pick(e.local_x, e.local_y);
            send_curve(true);
            return true;
        case curve_editor_mouse_action::double_click:
            pick(e.local_x, e.local_y);
            if (curve_.enabled && pick_part_ == part_none && width > 0 && height > 0)
                add_point_at(e.local_x, e.local_y);
            return true;
        case curve_editor_mouse_action::release:
            reload_current_point();
            pick_part_ = part_none;
            return true;
        case curve_editor_mouse_action::drag: {
            if (!valid_index(current_index_) || draw_size_[0] == 0 || draw_size_[1] == 0 || width <= 0 || height <= 0)
                return true;
            double dx = (e.current_x - e.press_x) / width;
            double dy = -(e.current_y - e.press_y) / height;
            const size_t index = static_cast<size_t>(current_index_);
            point_type& p = points[index];
            const double u = e.local_x / width;
            const double v = 1.0 - e.local_y / height;
            if (pick_part_ == part_position) {
                if (e.ctrl)
                    dy = 0;
                if (e.shift)
                    dx = 0;
                move_current_control_point(dx, dy);
            } else if (pick_part_ == part_ease_in && index > 0) {
                // A mouse straight above or below the point gives no slope: the handle stays.
                if (u != p.position.x()) {
                    const double slope = (v - p.position.y()) / (u - p.position.x());
                    const double w = std::max((points[index - 1].position.x() - p.position.x()) / 3.0, 0.000002);
                    p.ease_in = {p.position.x() + w, p.position.y() + w * slope};
                    refresh();
                }
            } else if (pick_part_ == part_ease_out && index + 1 < points.size()) {
                if (u != p.position.x()) {
                    const double slope = (p.position.y() - v) / (p.position.x() - u);
                    const double w = std::max((points[index + 1].position.x() - p.position.x()) / 3.0, 0.000002);
                    p.ease_out = {p.position.x() + w, p.position.y() + w * slope};
                    refresh();
                }
            }
            send_curve(false);
            return true;
        }
        default: return false;
        }
    }
    if (e.button == curve_editor_mouse_button::right) {
        switch (e.action) {
        case curve_editor_mouse_action::press:
            pick(e.local_x, e.local_y);
            if (pick_part_ != part_none && valid_index(current_index_) && current_index_ > 0 &&
                static_cast<size_t>(current_index_) + 1 < points.size()) {
                points.erase(points.begin() + current_index_);
                // The deleted point is no longer the one the panel edits.
                current_index_ = -1;
                curve_.curve.selected_point = -1;
                send_curve(false);
            }
            refresh();
            return true;
        case curve_editor_mouse_action::release: pick_part_ = part_none; return true;
        case curve_editor_mouse_action::drag: return true;
        default: return false;
        }
    }
    if (e.button == curve_editor_mouse_button::middle) {
        if (e.action == curve_editor_mouse_action::drag) {
            curve_editor_event event;
            event.event_type = curve_editor_event_scroll;
            event.a_data = e.current_x - middle_drag_position_[0];
            event.b_data = e.current_y - middle_drag_position_[1];
            send(std::move(event));
            middle_drag_position_ = {e.current_x, e.current_y};
        } else if (e.action == curve_editor_mouse_action::press) {
            middle_drag_position_ = {e.current_x, e.current_y};
        } else if (e.action == curve_editor_mouse_action::release) {
            middle_drag_position_ = {-1, -1};
        }
        return true;
    }
    return false;
}

void curve_editor_widget::on_draw(int32_t x, int32_t y, float alpha)
{
    engine* e = engine::instance();
    const int32_t width = size_[0];
    const int32_t height = size_[1];
    e->set_color(0.1f, 0.1f, 0.1f, alpha);
    e->draw_filled_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height));

    const int32_t n = grid_divisions_;
    if (n > 1) {
        e->set_color(0.3f, 0.3f, 0.3f, alpha);
        std::vector<gl_vertex_v2f> grid;
        for (int32_t i = 1; i < n; ++i) {
            const float gx = static_cast<float>(x + i * width / n);
            const float gy = static_cast<float>(y + i * height / n);
            grid.push_back({gx, static_cast<float>(y)});
            grid.push_back({gx, static_cast<float>(y + height)});
            grid.push_back({static_cast<float>(x), gy});
            grid.push_back({static_cast<float>(x + width), gy});
        }
        GFX::draw_vertex_array(grid, GL_LINES);
    }

    if (draw_origin_ != std::array<int32_t, 2>{x, y} || draw_size_ != size_) {
        draw_origin_ = {x, y};
        draw_size_ = size_;
        refresh();
    }

    std::array<float, 4> curve_colour = {static_cast<float>(curve_.color[0]), static_cast<float>(curve_.color[1]),
                                         static_cast<float>(curve_.color[2]), alpha};
    std::array<float, 4> point_colour = {0.0f, 0.0f, 0.6f, alpha};
    std::array<float, 4> handle_colour = {1.0f, 1.0f, 0.0f, alpha};
    if (!curve_.enabled) {
        for (int i = 0; i < 3; ++i)
            curve_colour[static_cast<size_t>(i)] *= 0.25f;
        point_colour = {0.0f, 0.0f, 0.15f, alpha};
        handle_colour = {0.25f, 0.25f, 0.0f, alpha};
    }
    draw_curve(curve_.curve.control_points, x, y, width, height, curve_colour, point_colour, ease_points_enabled_,
               handle_colour);
}

void curve_editor_widget::draw_curve(const std::vector<point_type>& points, int32_t x, int32_t y, int32_t width,
                                     int32_t height, const std::array<float, 4>& curve_colour,
                                     const std::array<float, 4>& point_colour, bool handles,
                                     const std::array<float, 4>& handle_colour) const
{
    using curve_editor_widget_detail::coloured;
    // Everything changed here is put back when the drawing ends.
    value_keeper keep_line_width(GL_LINE_WIDTH);
    value_keeper keep_point_size(GL_POINT_SIZE);
    value_keeper keep_colour(GL_CURRENT_COLOR);
    state_keeper keep_multisample(graphic_state::multisample);
    state_keeper keep_line_smooth(graphic_state::line_smooth);
    state_keeper keep_point_smooth(graphic_state::point_smooth);
    engine* e = engine::instance();
    e->set_multisample(false);
    e->set_line_smooth(true);
    e->set_point_smooth(true);
    e->set_hint(graphic_hint_target::line_smooth, graphic_hint_mode::nicest);

    auto screen = [&](const math::vector<2, double>& p) {
        return std::array<float, 2>{static_cast<float>(x + width * p.x()),
                                    static_cast<float>(y + height * (1.0 - p.y()))};
    };
    const size_t count = points.size();

    e->set_color(curve_colour[0], curve_colour[1], curve_colour[2], curve_colour[3]);
    e->set_line_width(3.0f);
    glEnable(GL_MAP1_VERTEX_3);
    for (size_t i = 0; i + 1 < count; ++i) {
        const math::vector<2, double>* control[4] = {&points[i].position, &points[i].ease_out, &points[i + 1].ease_in,
                                                     &points[i + 1].position};
        GLfloat map[12];
        for (int k = 0; k < 4; ++k) {
            const auto s = screen(*control[k]);
            map[k * 3] = s[0];
            map[k * 3 + 1] = s[1];
            map[k * 3 + 2] = 0.0f;
        }
        glMap1f(GL_MAP1_VERTEX_3, 0.0f, 1.0f, 3, 4, map);
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j <= 30; ++j)
            glEvalCoord1f(static_cast<GLfloat>(j) / 30.0f);
        glEnd();
    }
    glDisable(GL_MAP1_VERTEX_3);

    if (handles) {
        e->set_line_width(2.0f);
        std::vector<gl_vertex_c4f_v3f> lines;
        for (size_t i = 0; i < count; ++i) {
            const auto s = screen(points[i].position);
            if (i > 0) {
                lines.push_back(coloured(s[0], s[1], handle_colour));
                lines.push_back(coloured(static_cast<float>(points[i].draw_ease_in.x()),
                                         static_cast<float>(points[i].draw_ease_in.y()), handle_colour));
            }
            if (i + 1 < count) {
                lines.push_back(coloured(s[0], s[1], handle_colour));
                lines.push_back(coloured(static_cast<float>(points[i].draw_ease_out.x()),
                                         static_cast<float>(points[i].draw_ease_out.y()), handle_colour));
            }
        }
        GFX::draw_vertex_array(lines, GL_LINES);
    }

    const std::array<float, 4> selected_colour = {1.0f, 0.0f, 0.0f, 1.0f};
    for (size_t j = 0; j < count; ++j) {
        const bool is_selected = static_cast<int32_t>(j) == curve_.curve.selected_point;
        e->set_point_size(is_selected ? 9.0f : 7.0f);
        std::vector<gl_vertex_c4f_v3f> batch;
        const auto s = screen(points[j].position);
        batch.push_back(coloured(s[0], s[1], is_selected ? selected_colour : point_colour));
        if (handles) {
            if (j > 0)
                batch.push_back(coloured(static_cast<float>(points[j].draw_ease_in.x()),
                                         static_cast<float>(points[j].draw_ease_in.y()), handle_colour));
            if (j + 1 < count)
                batch.push_back(coloured(static_cast<float>(points[j].draw_ease_out.x()),
                                         static_cast<float>(points[j].draw_ease_out.y()), handle_colour));
        }
        GFX::draw_vertex_array(batch, GL_POINTS);
    }
}

} // namespace vesk::gl::splines
