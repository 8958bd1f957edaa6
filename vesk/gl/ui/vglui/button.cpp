#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/draw_batch.h"

#include "vesk/core/log_stream.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <GL/glew.h>

#include <istream>
#include <ostream>
#include <vector>

namespace vesk::vglui {

namespace button_parts {

button::confirmation_presenter& presenter()
{
    static button::confirmation_presenter value;
    return value;
}

// Wraps a draw in a GL debug group.
struct debug_group {
    explicit debug_group(const char* name) { gl::engine::instance()->push_debug_group(name); }
    ~debug_group() { gl::engine::instance()->pop_debug_group(); }
    debug_group(const debug_group&) = delete;
    debug_group& operator=(const debug_group&) = delete;
};

// The button's strip (skinned style) or its one or two quads, at origin.
void fill_vertices(gl::gl_vertex_array<gl::gl_vertex_t2f_v2f>& vertices, int32_t style, bool pressed,
                   const gl::texture_rectangle* picture, point origin, int32_t width, int32_t height)
{
    gl::gl_vertex_t2f_v2f* v = vertices.map_buffer();
    if (!v)
        return;
    const float x = float(origin.x), y = float(origin.y), w = float(width), h = float(height);
    auto put = [v](int index, float px, float py) {
        v[index].x = px;
        v[index].y = py;
    };
    if (style == style_button) {
        float a = 0, b = 0;
        if (picture && picture->width() > 0) {
            a = 1;
            b = 10.0f / float(picture->width());
        }
        const float xs[8] = {x, x, x + 10, x + 10, x + w - 10, x + w - 10, x + w, x + w};
        const float ss[8] = {0, 0, b, b, a - b, a - b, a, a};
        const float top = pressed ? a : 0, bottom = pressed ? 0 : a;
        for (int i = 0; i < 8; ++i) {
            put(i, xs[i], (i % 2) ? y + h : y);
            v[i].s = ss[i];
            v[i].t = (i % 2) ? bottom : top;
        }
    } else {
        put(0, x, y);
        put(1, x, y + h);
        put(2, x + w, y);
        put(3, x + w, y + h);
        if (style != style_none) {
            put(4, x + 1, y + 1);
            put(5, x + 1, y + h - 1);
            put(6, x + w - 1, y + 1);
            put(7, x + w - 1, y + h - 1);
        }
    }
    vertices.unmap_buffer();
}

bool read_flag(std::istream& in, bool& value)
{
    int32_t number = 0;
    if (!(in >> number))
        return false;
    value = number != 0;
    return true;
}

} // namespace button_parts

button::button(std::string name, int32_t id) : item(std::move(name), id)
{
    style_ = style_button;
}

button::~button()
{
    picture_ = gl::texture_rectangle(true);
    vertices_.reset();
    vertices_unfilled_ = false;
}

void button::set_confirmation_presenter(confirmation_presenter presenter)
{
    button_parts::presenter() = std::move(presenter);
}

void button::register_tags()
{
    register_item_creator("<button>", [] { return new button("", invalid_id); });
    register_item_creator("<item>", [] { return new button("", invalid_id); });
}

event button::click_event() const
{
    event value(type(), id_);
    value.event_type = event_button_pressed;
    return value;
}

void button::activate()
{
    if (!ask_confirmation_) {
        send_event(click_event());
        return;
    }
    confirmation_request request;
    request.title = "Confirmation Box";
    request.text = confirmation_message_;
    request.id = invalid_id;
    request.position = last_mouse_position_;
    request.modal = true;
    request.ok_event = click_event();
    request.ok_event.string_id = string_id_;
    if (!button_parts::presenter()) {
        log_error << log_module("vglui") << "button \"" << label_
                  << "\": no confirmation box can be shown, the action was not performed" << log_end();
        return;
    }
    button_parts::presenter()(request);
}

// --- Input ------------------------------------------------------------------------------------------------

bool button::mouse_event(const vglui::mouse_event& mouse)
{
    last_mouse_position_ = mouse.position;
    if (mouse.button != mouse_button::left)
        return false;
    const point local = mouse.local_position;
    const bool inside = local.x >= 0 && local.x <= width() && local.y >= 0 && local.y <= height();
    switch (mouse.state) {
    case mouse_state::press:
    case mouse_state::double_click:
        pressed_ = true;
        mark_dirty();
        if (action_on_mouse_down_)
            activate();
        return true;
    case mouse_state::release:
        pressed_ = false;
        mark_dirty();
        if (!action_on_mouse_down_ && inside)
            activate();
        return true;
    case mouse_state::drag:
        if (pressed_ != inside)
            mark_dirty();
        pressed_ = inside;
        return true;
    default: return false;
    }
}

// --- Drawing ----------------------------------------------------------------------------------------------

void button::init_vertex_buffer()
{
    if (!vertices_)
        vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_t2f_v2f>>(true);
    vertices_->resize(8, GL_STREAM_DRAW);
}

void button::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    if (!vertices_)
        return;
    if (style_ == style_button && draw_batch::instance().batching()) {
        // The batched draw builds its own strip: the buffer is filled only if it is ever drawn.
        vertices_unfilled_ = true;
        return;
    }
    vertices_unfilled_ = false;
    button_parts::fill_vertices(*vertices_, style_, pressed_,
                                style_ == style_button ? host().skin_texture(style_button, 1) : nullptr, origin,
                                width(), height());
}

void button::on_draw(point origin, float alpha)
{
    button_parts::debug_group group("button::on_draw()");
    item_host& h = host();
    const rgba interface_colour = h.color_factors(0);
    const bool is_hot = hot();
    const int32_t x = origin.x, y = origin.y, w = width(), hgt = height();

    const gl::texture_rectangle* skin = style_ == style_button ? h.skin_texture(style_button, 1) : nullptr;
    draw_batch& batch = draw_batch::instance();
    const bool batched = skin && vertices_ && batch.batching() && skin->is_valid() && skin->width() > 0;
    // A buffer left unfilled for the batch is filled before anything draws from it.
    if (vertices_ && !batched && vertices_unfilled_) {
        vertices_unfilled_ = false;
        button_parts::fill_vertices(*vertices_, style_, pressed_, skin, origin, w, hgt);
    }
    if (style_ == style_button) {
        const gl::texture_rectangle* found = skin;
        if (batched) {
            // The same strip as the cached geometry, its texture coordinates scaled as the texture matrix
            // would, handed to the interface's batch.
            const float brightness = is_hot ? 1.2f : 1.0f;
            const draw_batch::colour_state state =
                auto_color_ ? draw_batch::colour_state{interface_colour, pressed_ ? 2 : 0, alpha, brightness, false}
                            : draw_batch::colour_state{own_color(), 2, alpha, brightness, false};
            const float fx = float(x), fy = float(y), fw = float(w), fh = float(hgt);
            const float tw = float(found->width()), th = float(found->height());
            const float a = 1, b = 10.0f / tw;
            const float xs[8] = {fx, fx, fx + 10, fx + 10, fx + fw - 10, fx + fw - 10, fx + fw, fx + fw};
            const float ss[8] = {0, 0, b, b, a - b, a - b, a, a};
            const float top = pressed_ ? a : 0, bottom = pressed_ ? 0 : a;
            float strip[8 * 4];
            for (int i = 0; i < 8; ++i) {
                const float t = (i % 2) ? bottom : top;
                strip[4 * i] = xs[i];
                strip[4 * i + 1] = (i % 2) ? fy + fh : fy;
                strip[4 * i + 2] = ss[i] * tw;
                strip[4 * i + 3] = found->is_flipped() ? th - t * th : t * th;
            }
            batch.add_strip(found->get_id(), state, strip, 8);
            batch.apply_colour(state);
        } else if (found && vertices_) {
            gl::texture_rectangle picture = *found;
            picture.enable();
            picture.bind();
            picture.load_texture_matrix(false);
            const float brightness = is_hot ? 1.2f : 1.0f;
            if (auto_color_)
                h.set_color(interface_colour, pressed_ ? 2 : 0, alpha, brightness);
            else
                h.set_color(own_color(), 2, alpha, brightness);
            vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 8);
            picture.reset_texture_matrix();
            picture.unbind();
            glDisable(picture.get_target());
        }
    } else if (style_ == style_button_clip) {
        if (vertices_) {
            h.set_color({0, 0, 0, alpha}, 4, alpha, 1.0f);
            vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
            if (auto_color_) {
                const float brightness = is_hot ? 0.6f : 0.4f;
                h.set_color(interface_colour, pressed_ ? 3 : 4, alpha, brightness);
            } else {
                const float brightness = (is_hot ? 0.95f : 0.9f) + (pressed_ ? 0.05f : 0.0f);
                h.set_color(second_color_, 4, alpha, brightness);
            }
            vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
        }
    } else if (style_ == style_none) {
        if (vertices_) {
            if (auto_color_) {
                const float brightness = is_hot ? 0.6f : 0.4f;
                if (pressed_)
                    h.set_color(interface_colour, 3, alpha, brightness);
                else
                    h.set_color({1, 1, 1, 1}, 4, alpha, brightness);
            } else {
                h.set_color(own_color(), 3, alpha, is_hot ? 1.2f : 1.0f);
            }
            vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    } else if (style_ == -1) {
        if (picture_.is_valid()) {
            if (vertices_) {
                if (auto_color_) {
                    if (pressed_)
                        h.set_color(interface_colour, 3, alpha, 0.48f);
                    else if (is_hot)
                        h.set_color(interface_colour, 3, alpha, 0.6f);
                    else
                        h.set_color(interface_colour, 3, 0.0f, 0.0f);
                } else {
                    if (pressed_)
                        h.set_color(second_color_, 3, alpha, 0.8f);
                    else if (is_hot)
                        h.set_color(foreground_color_, 3, alpha, 1.0f);
                    else
                        h.set_color(foreground_color_, 3, 0.0f, 0.0f);
                }
                vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
            }
            h.set_color({1, 1, 1, 1}, 2, 1.0f, 1.0f);
            picture_.draw(float(x), float(y), float(w), float(hgt));
        }
    } else if (const gl::texture_rectangle* found = h.skin_texture(style_, is_hot ? 3 : 1)) {
        if (auto_color_)
            h.set_color(interface_colour, pressed_ ? 1 : 0, alpha, 1.0f);
        else
            h.set_color(own_color(), 1, alpha, 1.0f);
        gl::texture_rectangle picture = *found;
        picture.draw(float(x), float(y), float(w), float(hgt));
    }

    draw_label(origin, alpha);

    if (pressed_ && send_event_on_button_hold_)
        send_event(click_event());
}

void button::draw_label(point origin, float alpha)
{
    if (!skinless_ || display_label_.empty())
        return;
    const int32_t w = width(), hgt = height();
    int32_t dx = 0, dy = 0;
    switch (alignment_.x) {
    case 0: dx = w / 2 - label_size_.x / 2; break;
    case 1: dx = 4; break;
    case 2: dx = w - label_size_.x - 4; break;
    default: break;
    }
    switch (alignment_.y) {
    case 0: dy = font_height() / 2 + hgt / 2; break;
    case 1: dy = hgt - label_size_.y - 4; break;
    case 2: dy = 4; break;
    default: break;
    }
    host().draw_text(label_image_, origin.x + dx, origin.y + dy, display_label_, alpha, font_, zoomable_);
}

// --- Text form --------------------------------------------------------------------------------------------

std::ostream& button::save(std::ostream& out) const
{
    out << "<button>\n<button_item> ";
    item::save(out);
    out << " </button_item> <action_on_mouse_down> " << (action_on_mouse_down_ ? 1 : 0)
        << " </action_on_mouse_down> <send_event_on_button_hold> " << (send_event_on_button_hold_ ? 1 : 0)
        << " </send_event_on_button_hold> </button>\n";
    return out;
}

std::istream& button::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || (token != "<button>" && token != "<item>")) {
        in.clear();
        in.seekg(start);
        return in;
    }
    if (token == "<item>") {
        in.seekg(start);
        item::load(in);
        return in;
    }
    while (in >> token && token != "</button>") {
        if (token == "<button_item>") {
            item::load(in);
            xml_text::expect_close(in, "</button_item>", __FILE__, __LINE__);
        } else if (token == "<action_on_mouse_down>") {
            button_parts::read_flag(in, action_on_mouse_down_);
            xml_text::expect_close(in, "</action_on_mouse_down>", __FILE__, __LINE__);
        } else if (token == "<send_event_on_button_hold>") {
            button_parts::read_flag(in, send_event_on_button_hold_);
            xml_text::expect_close(in, "</send_event_on_button_hold>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(in ? token : std::string(), "</button>", __FILE__, __LINE__);
    return in;
}

// --- Sub-list button --------------------------------------------------------------------------------------

sub_list_button::sub_list_button(std::string name, int32_t id) : button(std::move(name), id) {}

sub_list_button::~sub_list_button() = default;

void sub_list_button::activate()
{
    event value(type_button, row_index_);
    value.event_type = event_button_pressed;
    value.b_value = collapsed_;
    send_event(std::move(value));
}

void sub_list_button::on_draw(point origin, float alpha)
{
    button_parts::debug_group group("sub_list_button::on_draw()");
    item_host& h = host();
    const int32_t w = width(), hgt = height();
    const int32_t d = (w < 16 || hgt < 16) ? 4 : 5;
    auto triangle = [&](int32_t divisor) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslatef(float(origin.x + w / 2), float(origin.y + hgt / 2), 0.0f);
        if (collapsed_)
            glRotatef(-45.0f, 0.0f, 0.0f, 1.0f);
        const float hw = float(w / divisor), hh = float(hgt / divisor);
        std::vector<gl::gl_vertex_v2f> points(3);
        points[0].x = -hw;
        points[0].y = hh;
        points[1].x = hw;
        points[1].y = hh;
        points[2].x = hw;
        points[2].y = -hh;
        gl::GFX::draw_vertex_array(points, GL_TRIANGLES);
        glPopMatrix();
    };
    h.set_color({0, 0, 0, alpha}, 4, alpha, 1.0f);
    triangle(4);
    if (auto_color_) {
        const float brightness = (collapsed_ ? 0.9f : 0.7f) + (hot() ? 0.2f : 0.0f);
        h.set_color(h.color_factors(pressed_ ? 0 : 1), 3, alpha, brightness);
    } else {
        h.set_color(own_color(), 3, alpha, hot() ? 1.2f : 1.0f);
    }
    triangle(d);
}

} // namespace vesk::vglui
