#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/toggle.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_host.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::vglui {

namespace toggle_draw_parts {

// The interface's widget colour (colour factor set 1) and secondary colour (the gradient colour).
rgba widget_colour()
{
    return host().color_factors(1);
}

rgba secondary_colour()
{
    return host().gradient_color();
}

rgba grey(double level, double alpha)
{
    return {level, level, level, alpha};
}

rgba with_alpha(const rgba& colour, double alpha)
{
    return {colour[0], colour[1], colour[2], alpha};
}

void set_vertex(gl::gl_vertex_c4f_v2f& v, const rgba& c, float x, float y)
{
    v.r = float(c[0]);
    v.g = float(c[1]);
    v.b = float(c[2]);
    v.a = float(c[3]);
    v.x = x;
    v.y = y;
}

// A quad (top-left, bottom-left, top-right, bottom-right) with the left and right edges' colours.
void quad(gl::gl_vertex_c4f_v2f* v, int index, float left, float top, float right, float bottom,
          const rgba& left_colour, const rgba& right_colour)
{
    gl::gl_vertex_c4f_v2f* q = v + index * 4;
    set_vertex(q[0], left_colour, left, top);
    set_vertex(q[1], left_colour, left, bottom);
    set_vertex(q[2], right_colour, right, top);
    set_vertex(q[3], right_colour, right, bottom);
}

} // namespace toggle_draw_parts

toggle::family toggle::family_of(int32_t style, int32_t shape)
{
    switch (style) {
    case 15:
    case 16:
    case 18:
    case 108:
    case 123:
    case 166: return family_framed;
    default: break;
    }
    if (shape == 1)
        return family_framed;
    if (style == 78)
        return family_outlined;
    if (style == style_none)
        return family_flat;
    if (style == 57)
        return family_flat_on;
    if (style == 176 || shape == 2)
        return family_rounded;
    if (style == 177 || shape == 3)
        return family_mirrored_rounded;
    return family_skin;
}

bool toggle::build_background(point, float)
{
    return false;
}

bool toggle::draw_background(point, float)
{
    return false;
}

void toggle::init_vertex_buffer()
{
    if (!vertices_)
        vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(true);
    vertices_->resize(vertex_count, GL_STREAM_DRAW);
}

void toggle::invalidate_cache(point origin, float alpha)
{
    using namespace toggle_draw_parts;
    item::invalidate_cache(origin, alpha);
    if (build_background(origin, alpha))
        return;
    const family fam = family_of(style_, shape_);
    if (fam == family_skin || !vertices_)
        return;
    gl::gl_vertex_c4f_v2f* v = vertices_->map_buffer();
    if (!v)
        return;
    const float x = float(origin.x), y = float(origin.y), w = float(width()), h = float(height());
    const double a = alpha;
    const bool over = mouse_over_;
    const double g = (over ? 0.25 : 0.0) + (held() ? 0.25 : 0.0);
    const rgba interface_colour = host().color_factors(0);
    const rgba white_g = {1, 1, 1, g * a};

    if (fam == family_framed) {
        rgba left = grey(dark_background_ ? 0.1 : 0.16, a), right = left;
        if (style_ == 16)
            left = right = {0.9, 0, 0, a};
        else if (style_ == 18)
            left = right = {0.89, 0.65, 0, a};
        else if (style_ == 108)
            left = right = {0.32, 0.68, 0.45, a};
        else if (drop_hover_)
            left = right = with_alpha(interface_colour, interface_colour[3] * a);
        else if (style_ == 123)
            left = right = grey(0.55, a);
        else if (value_) {
            left = with_alpha(widget_colour(), a);
            right = with_alpha(secondary_colour(), a);
        }
        if (style_ == 123)
            quad(v, 0, x + 1, y + h - 1, x + w - 1, y + h, left, right);
        else
            quad(v, 0, x, y, x + w, y + h, left, right);
        rgba inner;
        if (auto_color_)
            inner = value_ ? rgba{interface_colour[0] * 0.4, interface_colour[1] * 0.4, interface_colour[2] * 0.4, a}
                           : grey(0.16, a);
        else
            inner = value_ ? with_alpha(second_color_, second_color_[3] * a)
                           : with_alpha(foreground_color_, foreground_color_[3] * a);
        quad(v, 1, x + 1, y + 1, x + w - 1, y + h - 1, inner, inner);
        if (value_ || dark_background_)
            quad(v, 2, x + 1, y + 1, x + w - 1, y + h - 1, white_g, white_g);
        else
            quad(v, 2, x, y, x + w, y + h, white_g, white_g);
    } else if (fam == family_outlined) {
        const rgba outer =
            drop_hover_ ? rgba{interface_colour[0] * 0.55, interface_colour[1] * 0.55, interface_colour[2] * 0.55, a}
                        : rgba{0, 0, 0, a};
        quad(v, 0, x, y, x + w, y + h, outer, outer);
        rgba inner;
        if (!auto_color_)
            inner = value_ ? with_alpha(second_color_, second_color_[3] * a)
                           : with_alpha(foreground_color_, foreground_color_[3] * a);
        else
            inner = value_ ? with_alpha(interface_colour, interface_colour[3] * a) : rgba{1, 1, 1, a};
        quad(v, 1, x + 1, y + 1, x + w - 1, y + h - 1, inner, inner);
        quad(v, 2, x + 1, y + 1, x + w - 1, y + h - 1, white_g, white_g);
    } else if (fam == family_flat || fam == family_flat_on) {
        rgba fill;
        if (auto_color_)
            fill = value_ ? rgba{interface_colour[0] * 0.4, interface_colour[1] * 0.4, interface_colour[2] * 0.4, a}
                          : grey(0.2, a);
        else
            fill = value_ ? with_alpha(second_color_, second_color_[3] * a)
                          : with_alpha(foreground_color_, foreground_color_[3] * a);
        quad(v, 0, x, y, x + w, y + h, fill, fill);
        const rgba hover = {1, 1, 1, (drop_hover_ ? 0.6 : g) * a};
        quad(v, 1, x, y, x + w, y + h, hover, hover);
    } else {
        // Rounded: a half disc on the left and a rectangle per group.
        const int32_t f = height() / 2;
        const float cx = x + float(f), cy = y + float(f);
        int written = 0;
        auto piece = [&](float radius, float left, float top, float rw, float rh, const rgba& colour, int32_t group) {
            const int first = written;
            for (int j = 0; j <= 30; ++j) {
                const double angle = (j + 15) / 30.0 * M_PI;
                set_vertex(v[written++], colour, cx + float(std::cos(angle)) * radius,
                           cy - float(std::sin(angle)) * radius);
            }
            add_cached_point(group, {first, 31});
            set_vertex(v[written++], colour, left, top);
            set_vertex(v[written++], colour, left, top + rh);
            set_vertex(v[written++], colour, left + rw, top);
            set_vertex(v[written++], colour, left + rw, top + rh);
            add_cached_point(group, {first + 31, 4});
        };
        const rgba outer =
            value_ ? with_alpha(widget_colour(), widget_colour()[3] * a) : grey(dark_background_ ? 0.1 : 0.16, a);
        piece(float(f), x + float(f), y, w - float(f), h, outer, 0);
        rgba inner;
        if (!auto_color_)
            inner = value_ ? with_alpha(second_color_, second_color_[3] * a)
                           : with_alpha(foreground_color_, foreground_color_[3] * a);
        else
            inner = value_ ? rgba{interface_colour[0] * 0.4, interface_colour[1] * 0.4, interface_colour[2] * 0.4, a}
                           : grey(0.16, a);
        piece(float(f - 1), x + float(f), y + 1, w - float(f) - 1, h - 2, inner, 1);
        if (over || held()) {
            if (!dark_background_ && !value_)
                piece(float(f), x + float(f), y, w - float(f), h, white_g, 2);
            else
                piece(float(f - 1), x + float(f), y + 1, w - float(f) - 1, h - 2, white_g, 2);
        }
    }
    vertices_->unmap_buffer();
}

void toggle::draw_range_group(int32_t group)
{
    const auto& table = geometry_cache();
    const auto found = table.find(group);
    if (found == table.end() || !vertices_)
        return;
    // Entries alternate: the half disc (a fan), then its rectangle (a strip).
    for (size_t i = 0; i < found->second.size(); ++i) {
        const point entry = found->second[i];
        if (entry.x < 0 || entry.y <= 0 || entry.x + entry.y > vertex_count)
            continue;
        vertices_->draw_arrays(i % 2 == 0 ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP, uint32_t(entry.x), uint32_t(entry.y));
    }
}

void toggle::draw_style_icon(point origin)
{
    const gl::texture_rectangle* found = host().skin_texture(style_, value_ ? 3 : 1);
    if (!found)
        return;
    gl::texture_rectangle picture = *found;
    const int32_t w = width(), h = height();
    int32_t iw = picture.width(), ih = picture.height();
    if (iw > w || ih > h) {
        iw = w;
        ih = h;
    }
    if ((shape_ != 0 || dark_background_) && iw > 2 && ih > 2 && w - iw <= 2 && h - ih <= 2) {
        iw -= 2;
        ih -= 2;
    }
    host().set_color(host().color_factors(0), 0, 1.0f, 1.0f);
    picture.draw(float(origin.x + (w - iw) / 2), float(origin.y + (h - ih) / 2), float(iw), float(ih));
}

void toggle::draw_rounded(point origin)
{
    item_host& hst = host();
    const rgba c = hst.color_factors(0);
    hst.set_color(c, 4, 1.0f, 1.0f);
    draw_range_group(0);
    hst.set_color(c, auto_color_ ? (value_ ? 3 : 4) : 3, 1.0f, 1.0f);
    draw_range_group(1);
    if (style_icon_)
        draw_style_icon(origin);
    if (mouse_over_ || held()) {
        hst.set_color(c, 4, 1.0f, 1.0f);
        draw_range_group(2);
    }
}

void toggle::on_draw(point origin, float alpha)
{
    gl::engine::instance()->push_debug_group("toggle::on_draw()");
    item_host& hst = host();
    const rgba c = hst.color_factors(0);
    const int32_t x = origin.x, y = origin.y, w = width(), h = height();
    const bool over_or_held = mouse_over_ || held();
    auto draw_quad = [this](int index) {
        if (vertices_)
            vertices_->draw_arrays(GL_TRIANGLE_STRIP, uint32_t(index * 4), 4);
    };

    if (!draw_background(origin, alpha)) {
        switch (family_of(style_, shape_)) {
        case family_framed:
            if (style_ == 16 || style_ == 18 || style_ == 108)
                hst.set_color(c, 4, alpha, 1.0f);
            else if (drop_hover_)
                hst.set_color(c, 3, alpha, 1.0f);
            else if (style_ == 123)
                hst.set_color(c, 3, alpha, 0.6f);
            else
                hst.set_color(c, 4, alpha, 1.0f);
            draw_quad(0);
            if (!(style_ == 123 && !value_ && auto_color_)) {
                hst.set_color(c, auto_color_ ? (value_ ? 3 : 4) : 3, alpha, 1.0f);
                draw_quad(1);
            }
            if (style_icon_)
                draw_style_icon(origin);
            if (over_or_held) {
                hst.set_color(c, 4, alpha, 1.0f);
                draw_quad(2);
            }
            break;
        case family_outlined:
            hst.set_color(c, drop_hover_ ? 3 : 4, alpha, 1.0f);
            draw_quad(0);
            if (auto_color_)
                hst.set_color(c, value_ ? 3 : 4, alpha, value_ ? 0.4f : 0.2f);
            else
                hst.set_color(c, 3, alpha, 1.0f);
            draw_quad(1);
            if (over_or_held) {
                hst.set_color(c, 4, alpha, 1.0f);
                draw_quad(2);
            }
            break;
        case family_flat:
            if (auto_color_)
                hst.set_color(c, value_ ? 3 : 4, alpha, value_ ? 0.2f : 0.05f);
            else
                hst.set_color(c, 3, alpha, 1.0f);
            draw_quad(0);
            if (over_or_held) {
                hst.set_color(c, 4, alpha, 1.0f);
                draw_quad(1);
            }
            break;
        case family_flat_on:
            if (value_) {
                hst.set_color(c, 3, alpha, auto_color_ ? 0.4f : 1.0f);
                draw_quad(0);
            }
            if (mouse_over_ || drop_hover_ || held()) {
                hst.set_color(c, 4, alpha, 1.0f);
                draw_quad(1);
            }
            break;
        case family_rounded: draw_rounded(origin); break;
        case family_mirrored_rounded: {
            const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
            glDisable(GL_DEPTH_TEST);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glTranslatef(float(w + 2 * x), 0.0f, 0.0f);
            glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
            draw_rounded(origin);
            glPopMatrix();
            if (depth)
                glEnable(GL_DEPTH_TEST);
            break;
        }
        case family_skin:
            if (const gl::texture_rectangle* found = hst.skin_texture(style_, value_ ? 3 : 1)) {
                const float brightness = (mouse_over_ ? 1.2f : 1.0f) + (held() ? 0.2f : 0.0f);
                if (auto_color_) {
                    if (value_) {
                        hst.set_color(c, 1, alpha, brightness);
                        const rgba wc = toggle_draw_parts::widget_colour();
                        glColor4d(wc[0], wc[1], wc[2], brightness * alpha);
                    } else {
                        hst.set_color(c, 0, alpha, brightness);
                    }
                } else {
                    hst.set_color(value_ ? second_color_ : foreground_color_, 1, alpha, brightness);
                }
                gl::texture_rectangle picture = *found;
                picture.draw(float(x), float(y), float(w), float(h));
            }
            break;
        }
    }

    // Label.
    if (!label_editor_w_ && skinless_) {
        int32_t left = 4, top = 0, available_w = w, available_h = h;
        if (picture_.is_valid() && w > h) {
            left = h + 8;
            available_w = w - 4 - h;
        }
        if (icon_shown_)
            available_w -= 4 + icon_size_.x;
        if (picture_.is_valid() && h > w) {
            top = w;
            available_h = h - w;
        }
        const int32_t tw = label_size_.x;
        int32_t dx = left;
        switch (alignment_.x) {
        case 0:
            dx = std::max(left, w / 2 - tw / 2);
            if (icon_shown_) {
                const int32_t excess = icon_size_.x - w + 4 + tw + dx;
                if (excess > 0)
                    dx -= excess;
            }
            break;
        case 1: dx = left + 4; break;
        case 2: dx = available_w - 4 + left - tw; break;
        default: break;
        }
        int32_t dy = top;
        switch (alignment_.y) {
        case 0: dy = top + available_h / 2 + font_height() / 2; break;
        case 1: dy = top + label_size_.y + 2; break;
        case 2: dy = top + available_h - 2; break;
        default: break;
        }
        hst.draw_text(label_image_, x + dx, y + dy, display_label_, alpha, font_, zoomable_);
    }

    // Status picture of the coloured styles.
    if (style_ == 16 || style_ == 18 || style_ == 108 || style_ == 166) {
        button status("", invalid_id);
        status.apply_style(style_);
        int32_t bx = x + w - status.width() - 5;
        if (icon_shown_)
            bx -= icon_size_.x + 5;
        const int32_t by = y + h / 2 - status.height() / 2;
        status.set_position(bx, by);
        status.draw({bx, by}, alpha);
    }

    // Picture.
    if (picture_.is_valid()) {
        hst.set_color(c, 0, alpha, 1.0f);
        if (w - 8 > h) {
            const int32_t d = static_cast<int32_t>((h - 2) * picture_scale_);
            const int32_t o = (h - d) / 2;
            picture_.draw(float(x + o + 4), float(y + o), float(d), float(d));
        } else {
            const int32_t d = static_cast<int32_t>((w - 2) * picture_scale_);
            const int32_t o = (w - d) / 2;
            picture_.draw(float(x + o), float(y + o), float(d), float(d));
        }
    }

    // Secondary icon.
    if (icon_shown_ && (value_ || mouse_over_)) {
        if (const gl::texture_rectangle* found = hst.skin_texture(icon_element_, mouse_over_icon_ ? 3 : 1)) {
            hst.set_color(c, icon_hot_ ? 1 : 0, alpha, 1.0f);
            const int32_t iw = std::min(w - 4, icon_size_.x), ih = std::min(h - 4, icon_size_.y);
            gl::texture_rectangle picture = *found;
            picture.draw(float(x + w - iw - 4), float(y + h / 2 - ih / 2), float(iw), float(ih));
        }
    }
    gl::engine::instance()->pop_debug_group();
}

} // namespace vesk::vglui
