#include "vesk/gl/ui/vglui/icon.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <GL/glew.h>

#include <istream>
#include <ostream>

namespace vesk::vglui {

icon::icon(std::string name, int32_t id) : item(std::move(name), id) {}

icon::~icon()
{
    vertices_.reset();
}

void icon::register_tags()
{
    register_item_creator("<icon>", [] { return new icon("", invalid_id); });
}

void icon::set_texture(const gl::texture_rectangle& picture, bool resize)
{
    icon_texture_ = picture;
    if (resize)
        set_size(picture.width(), picture.height());
    mark_dirty();
}

void icon::fit_keeping_aspect(int32_t tw, int32_t th, int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    if (tw <= 0 || th <= 0)
        return;
    const int32_t box_w = w, box_h = h;
    if (tw < th) {
        w = static_cast<int32_t>(float(tw) / float(th) * float(box_h));
        if (w > box_w) {
            w = box_w;
            h = static_cast<int32_t>(float(th) / float(tw) * float(box_w));
            y += (box_h - h) / 2;
        }
        x += (box_w - w) / 2;
    } else {
        h = static_cast<int32_t>(float(th) / float(tw) * float(box_w));
        if (h > box_h) {
            h = box_h;
            w = static_cast<int32_t>(float(tw) / float(th) * float(box_h));
            x += (box_w - w) / 2;
        }
        y += (box_h - h) / 2;
    }
}

void icon::init_vertex_buffer()
{
    if (!vertices_)
        vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(true);
    vertices_->resize(8, GL_STREAM_DRAW);
}

void icon::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    if (icon_texture_.is_valid() || !vertices_)
        return;
    gl::gl_vertex_v2f* v = vertices_->map_buffer();
    if (!v)
        return;
    const float x = float(origin.x), y = float(origin.y), w = float(width()), h = float(height());
    v[0] = {x, y + h};
    v[1] = {x, y};
    v[2] = {x + w, y + h};
    v[3] = {x + w, y};
    v[4] = {x + 1, y + h - 1};
    v[5] = {x + 1, y + 1};
    v[6] = {x + w - 1, y + h - 1};
    v[7] = {x + w - 1, y + 1};
    vertices_->unmap_buffer();
}

void icon::on_draw(point origin, float alpha)
{
    gl::engine::instance()->push_debug_group("icon::on_draw()");
    item_host& h = host();
    if (texture_provider_) {
        const bool was_valid = icon_texture_.is_valid();
        icon_texture_ = texture_provider_();
        // The placeholder frame needs its vertices when the picture goes away.
        if (was_valid && !icon_texture_.is_valid())
            invalidate_cache(origin, alpha);
    }
    int32_t x = origin.x, y = origin.y, w = width(), hgt = height();
    if (icon_texture_.is_valid()) {
        h.set_color(h.color_factors(0), 0, alpha, 1.0f);
        const bool saved_flipped = icon_texture_.is_flipped();
        icon_texture_.set_flipped(flipped_);
        if (keep_aspect_ratio_)
            fit_keeping_aspect(icon_texture_.width(), icon_texture_.height(), x, y, w, hgt);
        icon_texture_.draw(float(x), float(y), float(w), float(hgt));
        icon_texture_.set_flipped(saved_flipped);
    } else {
        if (vertices_) {
            if (auto_color_) {
                h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
                vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
                h.set_color({0.6, 0.6, 0.6, 1}, 4, alpha, 0.6f);
                vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
            } else {
                h.set_color(foreground_color_, 4, 0.8f * alpha, 1.0f);
                vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
                h.set_color(second_color_, 4, alpha, 1.0f);
                vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
            }
        }
        if (skinless_ && !label_.empty()) {
            h.draw_text(label_image_, x + (w - 2) / 2 - text_width(label_) / 2, y + (hgt - 2) / 2 + font_height() / 2,
                        label_, alpha, font_, zoomable_);
        }
    }
    gl::engine::instance()->pop_debug_group();
}

std::ostream& icon::save(std::ostream& out) const
{
    out << "<icon>\n<icon_item> ";
    item::save(out);
    out << " </icon_item> </icon>\n";
    return out;
}

std::istream& icon::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<icon>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token && token != "</icon>") {
        if (token == "<icon_item>") {
            item::load(in);
            xml_text::expect_close(in, "</icon_item>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(in ? token : std::string(), "</icon>", __FILE__, __LINE__);
    mark_dirty();
    return in;
}

} // namespace vesk::vglui
