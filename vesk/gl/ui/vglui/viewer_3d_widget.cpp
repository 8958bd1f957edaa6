#include "vesk/gl/ui/vglui/viewer_3d_widget.h"

#include "vesk/gl/debug_group_scope.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::vglui {

namespace viewer_3d_detail {

using vec3 = viewer_3d_widget::vec3;

// Rotation of v by an angle about a unit axis (Rodrigues' formula).
vec3 rotation_about_axis(const vec3& v, const vec3& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + axis.cross(v) * s + axis * (axis.dot(v) * (1.0 - c));
}

vglui_interface* interface_host()
{
    return dynamic_cast<vglui_interface*>(&host());
}

} // namespace viewer_3d_detail

viewer_widget::~viewer_widget() = default;

viewer_3d_widget::viewer_3d_widget(std::string name, int32_t id)
    : viewer_widget(std::move(name), id, true, false, false), mode_combo_("View Control Mode", invalid_id)
{
    mode_combo_.insert_item({"orbit mode", orbit_mode});
    mode_combo_.insert_item({"dolly mode", dolly_mode});
    mode_combo_.insert_item({"pan mode", pan_mode});
    mode_combo_.insert_item({"look at mode", look_at_mode});
    mode_combo_.insert_item({"travel mode", travel_mode});
    mode_combo_.insert_item({"zoom mode", zoom_mode});
    mode_combo_.insert_item({"Reset View", reset_view});
    mode_combo_.set_colors({0.4, 0.4, 0.4, 1}, {0.4, 0.4, 0.4, 1});
    mode_combo_.set_auto_color(false);
    mode_combo_.set_position(0, 0);
    mode_combo_.set_visible(false);
    mode_combo_.set_callback([this](const event& value) { on_mode_event(value); });
}

viewer_3d_widget::~viewer_3d_widget() = default;

// --- Camera ------------------------------------------------------------------------------------------------

void viewer_3d_widget::reset_camera()
{
    field_of_view = 60.0f;
    yaw = 0.0;
    pitch = 0.0;
    distance = 1.0;
    target = vec3{};
}

void viewer_3d_widget::look_at(const vec3& eye_position, const vec3& target_position)
{
    target = target_position;
    const vec3 d = eye_position - target_position;
    distance = d.length();
    yaw = std::atan2(d[0], d[2]);
    pitch = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
}

viewer_3d_widget::camera_frame viewer_3d_widget::frame() const
{
    const double ca = std::cos(yaw);
    const double sa = std::sin(yaw);
    const double cb = std::cos(pitch);
    const double sb = std::sin(pitch);
    const double r = distance;
    camera_frame result;
    result.right = vec3{{r * ca, 0.0, -r * sa}};
    result.up = vec3{{-r * sa * sb, r * cb, -r * ca * sb}};
    result.back = vec3{{r * sa * cb, r * sb, r * ca * cb}};
    result.target = target;
    return result;
}

viewer_3d_widget::vec3 viewer_3d_widget::eye() const
{
    return target + frame().back;
}

void viewer_3d_widget::pan(double a, double b)
{
    const camera_frame f = frame();
    target = target - f.right * a + f.up * b;
}

void viewer_3d_widget::travel(double s)
{
    target = target - frame().back * s;
}

void viewer_3d_widget::dolly(double s)
{
    distance = std::clamp(distance * std::exp(-s), min_distance, max_distance);
}

void viewer_3d_widget::look_around(double a, double b)
{
    using namespace viewer_3d_detail;
    const camera_frame f = frame();
    const vec3 eye_position = target + f.back;
    vec3 view = -f.back;
    view = rotation_about_axis(view, math::vector3_normalized(f.right), -b);
    view = rotation_about_axis(view, math::vector3_normalized(f.up), -a);
    look_at(eye_position, eye_position + view);
}

void viewer_3d_widget::on_mode_event(const event& value)
{
    const int32_t chosen = value.i_value;
    if (chosen < reset_view) {
        view_control_mode = chosen;
    } else if (chosen == reset_view) {
        if (mouse_callback) {
            vglui::mouse_event made_up;
            made_up.press_position = {};
            made_up.press_local_position = {};
            made_up.position = {};
            made_up.local_position = {};
            made_up.state = mouse_state::double_click;
            made_up.button = mouse_button::right;
            mouse_callback(made_up, width(), height());
        } else {
            reset_camera();
        }
    }
    mode_combo_.set_visible(false);
}

// --- Input -------------------------------------------------------------------------------------------------

point viewer_3d_widget::mouse_delta(const vglui::mouse_event& mouse)
{
    if (vglui_interface* ui = viewer_3d_detail::interface_host()) {
        last_window_position_ = mouse.position;
        have_window_position_ = true;
        return mouse.position - ui->previous_mouse_event().position;
    }
    // Without the interface (a stand-in host) the viewer remembers the positions itself.
    const point previous = have_window_position_ ? last_window_position_ : mouse.position;
    last_window_position_ = mouse.position;
    have_window_position_ = true;
    return mouse.position - previous;
}

bool viewer_3d_widget::mouse_event(const vglui::mouse_event& mouse)
{
    if (container::mouse_event(mouse))
        return true;
    const point delta = mouse_delta(mouse);
    last_mouse_ = mouse.local_position;

    if (mode_combo_.visible_flag()) {
        const point at = mode_combo_.position();
        const point local = mouse.local_position - at;
        if (local.x >= 0 && local.y >= 0 && local.x < mode_combo_.width() + 200 && local.y < 2 * mode_combo_.height()) {
            vglui::mouse_event forwarded = mouse;
            forwarded.local_position = local;
            forwarded.press_local_position = mouse.press_local_position - at;
            // The combo is no child of the viewer: for the time of the call it is offset to the viewer's
            // place, so that its drop-down opens under it.
            mode_combo_.set_scroll_offset(global_position());
            const bool taken = mode_combo_.mouse_event(forwarded);
            mode_combo_.set_scroll_offset({0, 0});
            if (mouse.state == mouse_state::release)
                mode_combo_.set_visible(false);
            if (taken)
                return true;
        }
    }

    if (mouse_callback && mouse_callback(mouse, width(), height()))
        return true;

    const int32_t remembered_mode = view_control_mode;
    if (drop_hover_)
        view_control_mode = zoom_mode;
    const bool handled = built_in_control(mouse, delta);
    view_control_mode = remembered_mode;
    return handled;
}

bool viewer_3d_widget::built_in_control(const vglui::mouse_event& mouse, point delta)
{
    const double fine = mouse.shift ? 0.1 : 1.0;
    const double dx = double(delta.x);
    const double dy = double(delta.y);
    const bool wheel = mouse.state == mouse_state::wheel_forward || mouse.state == mouse_state::wheel_backward;
    if (wheel) {
        const double s = (mouse.state == mouse_state::wheel_forward ? 0.25 : -0.25) * fine;
        if (mouse.ctrl)
            travel(s);
        else
            dolly(s);
        return true;
    }
    const bool click = mouse.state == mouse_state::press || mouse.state == mouse_state::release;
    switch (mouse.button) {
    case mouse_button::left:
        if (mouse.state == mouse_state::drag) {
            const double k = 0.005 * fine;
            if (mouse.ctrl) {
                look_around(dx * k, dy * k);
            } else {
                yaw -= dx * k;
                pitch += dy * k;
            }
            return true;
        }
        if (mouse.state == mouse_state::double_click) {
            event value;
            value.type = type_viewer_3d;
            value.event_type = event_mouse_double_click;
            value.id = id_;
            value.string_id = string_id_;
            send_event(std::move(value));
            return true;
        }
        return click;
    case mouse_button::right:
        if (mouse.state == mouse_state::drag) {
            const double s = dy * 0.025 * fine;
            if (mouse.ctrl)
                travel(s);
            else
                dolly(s);
            return true;
        }
        return click || mouse.state == mouse_state::double_click;
    case mouse_button::middle:
        if (mouse.state == mouse_state::drag) {
            const double k = 0.0025 * fine;
            pan(dx * k, dy * k);
            return true;
        }
        return click || mouse.state == mouse_state::double_click;
    default: return false;
    }
}

bool viewer_3d_widget::key_event(int32_t key, vglui::key_state key_state)
{
    if (container::key_event(key, key_state))
        return true;
    if (key != key_r || key_state != key_state::pressed)
        return false;
    const system::key_modifiers_state held = host().key_modifiers();
    if (held.ctrl || held.alt || held.shift)
        return false;
    reset_camera();
    return true;
}

void viewer_3d_widget::mouse_enter(point local)
{
    container::mouse_enter(local);
    if (mouse_enter_callback)
        mouse_enter_callback(local, width(), height());
}

void viewer_3d_widget::mouse_leave()
{
    container::mouse_leave();
    if (mouse_leave_callback)
        mouse_leave_callback();
}

void viewer_3d_widget::drag_enter(const drag_data& drag, point local)
{
    container::drag_enter(drag, local);
    if (drop_hover_)
        last_mouse_ = local;
}

void viewer_3d_widget::drop(const drag_data& drag, point local)
{
    container::drop(drag, local);
    if (drop_callback)
        drop_callback(local, drag.item_id, captured_modelview_, captured_projection_, captured_viewport_);
}

// --- Drawing -----------------------------------------------------------------------------------------------

void viewer_3d_widget::on_draw(point origin, float alpha)
{
    using namespace viewer_3d_detail;
    gl::debug_group_scope group("viewer_3d_widget::on_draw()");
    gl::engine* engine = gl::engine::instance();
    item_host& h = host();
    vglui_interface* ui = interface_host();
    const int32_t remembered_mode = view_control_mode;
    if (drop_hover_)
        view_control_mode = zoom_mode;
    const bool program_on = ui && ui->ui_program_loaded();
    if (program_on)
        ui->ui_program().disable();

    const point extent = size();
    const float x = float(origin.x);
    const float y = float(origin.y);
    const float w = float(extent.x);
    const float hh = float(extent.y);
    const rgba& bg = background_color;
    if (frame_shown) {
        engine->set_color(1, 1, 1, alpha);
        engine->draw_filled_rectangle(x, y, w, hh);
        engine->set_color(float(bg[0]), float(bg[1]), float(bg[2]), float(bg[3]) * alpha);
        engine->draw_filled_rectangle(x + 1, y + 1, w - 2, hh - 2);
    } else {
        engine->set_color(float(bg[0]), float(bg[1]), float(bg[2]), float(bg[3]) * alpha);
        engine->draw_filled_rectangle(x, y, w, hh);
    }

    if (draw_callback && extent.x > 0 && extent.y > 0) {
        gl::state_keeper keep_viewport(gl::graphic_state::viewport);
        const point a = h.to_window(origin, zoomable_);
        const point b = h.to_window(origin + extent, zoomable_);
        const point surface = h.surface_size();
        const viewport4 viewport = {a.x, surface.y - b.y, std::max(1, b.x - a.x), std::max(1, b.y - a.y)};
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        const bool zooming = view_control_mode == zoom_mode;
        if (use_3d_camera) {
            const camera_frame f = frame();
            engine->push_camera(field_of_view, w / hh, 1.0f, 1.0f, target + f.back, target, f.up,
                                math::vector<2, double>{}, false, far_plane);
        }
        if (zooming) {
            GLfloat matrix[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
            std::copy(matrix, matrix + 16, captured_modelview_.begin());
            glGetFloatv(GL_PROJECTION_MATRIX, matrix);
            std::copy(matrix, matrix + 16, captured_projection_.begin());
            captured_viewport_ = viewport;
        }
        {
            gl::state_keeper keep_depth(gl::graphic_state::depth_test);
            engine->set_depth_test(true);
            engine->clear_depth_buffer();
            if (grid_shown)
                draw_grid(alpha);
            if (axes_shown)
                draw_axes(alpha);
            draw_callback(extent.x, extent.y, alpha);
            if (use_3d_camera)
                engine->pop_ortho();
            if (zooming) {
                capture_.read_gl_buffer(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB8, GL_RGB,
                                        GL_UNSIGNED_BYTE);
                engine->set_depth_test(false);
                draw_magnifier();
            }
        }
    }

    // The combo and the children are UI items: they draw with the UI program.
    if (program_on)
        ui->ui_program().bind();
    if (view_control_mode != no_mode && mode_combo_.visible_flag())
        mode_combo_.draw(origin + mode_combo_.position(), alpha);
    container::draw_children(origin, alpha);
    view_control_mode = remembered_mode;
}

void viewer_3d_widget::draw_grid(float alpha)
{
    gl::engine* engine = gl::engine::instance();
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    engine->set_color(0.1f, 0.1f, 0.1f, alpha);
    engine->set_line_width(1.0f);
    for (int i = -20; i <= 20; ++i) {
        engine->draw_line_3d(vec3{{double(i), 0, -20}}, vec3{{double(i), 0, 20}});
        engine->draw_line_3d(vec3{{-20, 0, double(i)}}, vec3{{20, 0, double(i)}});
    }
    engine->set_color(0, 0, 0, alpha);
    engine->set_line_width(3.0f);
    engine->draw_line_3d(vec3{{0, 0, -20}}, vec3{{0, 0, 20}});
    engine->draw_line_3d(vec3{{-20, 0, 0}}, vec3{{20, 0, 0}});
}

void viewer_3d_widget::draw_axes(float alpha)
{
    gl::engine* engine = gl::engine::instance();
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    engine->set_line_width(2.0f);
    const vec3 origin{};
    engine->set_color(1, 0, 0, alpha);
    engine->draw_line_3d(origin, vec3{{1, 0, 0}});
    engine->set_color(0, 1, 0, alpha);
    engine->draw_line_3d(origin, vec3{{0, 1, 0}});
    engine->set_color(0, 0, 1, alpha);
    engine->draw_line_3d(origin, vec3{{0, 0, 1}});
}

void viewer_3d_widget::draw_magnifier()
{
    const point extent = size();
    if (extent.x <= 0 || extent.y <= 0 || !capture_.is_valid())
        return;
    const double w = double(extent.x);
    const double h = double(extent.y);
    const double u = double(last_mouse_.x) / w;
    const double v = double(last_mouse_.y) / h;
    if (!(u > 0.0 && u < 1.0 && v > 0.0 && v < 1.0))
        return;
    const double cx = u;
    const double cy = 1.0 - v;
    const double f = 0.12 * w / h;
    const double left = cx - 0.06;
    const double right = cx + 0.06;
    const double bottom = cy - f / 2.0;
    const double top = cy + f / 2.0;
    constexpr int strips = 60;
    constexpr int columns = 30;
    constexpr double sigma = 0.04;
    const double tw = double(capture_.width());
    const double th = double(capture_.height());

    gl::engine* engine = gl::engine::instance();
    engine->push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    engine->set_color(1, 1, 1, 1);
    glEnable(GL_TEXTURE_RECTANGLE);
    capture_.bind();
    auto vertex = [&](double px, double py) {
        const double ex = px - cx;
        const double ey = py - cy;
        const double weight = std::exp(-(ex * ex + ey * ey) / (2.0 * sigma * sigma));
        const double sx = px + (cx - px) * weight;
        const double sy = py + (cy - py) * weight;
        glTexCoord2d(sx * tw, sy * th);
        glVertex2d(px, py);
    };
    for (int row = 0; row < strips; ++row) {
        const double y0 = bottom + (top - bottom) * row / strips;
        const double y1 = bottom + (top - bottom) * (row + 1) / strips;
        glBegin(GL_TRIANGLE_STRIP);
        for (int column = 0; column <= columns; ++column) {
            const double px = left + (right - left) * column / columns;
            vertex(px, y0);
            vertex(px, y1);
        }
        glEnd();
    }
    capture_.unbind();
    glDisable(GL_TEXTURE_RECTANGLE);
    engine->set_color(1, 0, 0, 1);
    engine->draw_rectangle(float(left), float(bottom), float(right - left), float(top - bottom));
    engine->pop_ortho();
}

} // namespace vesk::vglui
