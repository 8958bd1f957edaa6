#include "vesk/gl/ui/vglui/check_box.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_host.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::vglui {

check_box::check_box(std::string name, int32_t id, bool value) : item(std::move(name), id), checked_(value)
{
    style_ = style_skin_check;
    compute_size();
}

check_box::~check_box() = default;

void check_box::compute_size()
{
    if (computing_size_)
        return;
    computing_size_ = true;
    if (auto_size_)
        size_.x = std::min(std::max(size_.y + text_width(label_) + 4, min_size_.x), max_size_.x);
    update_label();
    computing_size_ = false;
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
}

void check_box::update_label()
{
    display_label_ = label_;
    label_size_ = {text_width(display_label_), font_height()};
    const int32_t room = width() - height() - 8;
    const int32_t ellipsis = text_width("...");
    if (label_size_.x > room && ellipsis <= room) {
        while (!display_label_.empty() && label_size_.x + ellipsis > room) {
            display_label_.pop_back();
            label_size_.x = text_width(display_label_);
        }
        display_label_ += "...";
        label_size_.x += ellipsis;
    } else if (ellipsis > room && !display_label_.empty()) {
        display_label_.clear();
        label_size_.x = 0;
    }
}

bool check_box::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.button != mouse_button::left)
        return false;
    const point local = mouse.local_position;
    switch (mouse.state) {
    case mouse_state::press:
    case mouse_state::double_click: pressed_ = true; return true;
    case mouse_state::release:
        if (pressed_) {
            checked_ = !checked_;
            raise_value_changed();
        }
        pressed_ = false;
        return true;
    case mouse_state::drag:
        pressed_ = local.x >= 0 && local.x <= width() && local.y >= 0 && local.y <= height();
        return true;
    default: return false;
    }
}

void check_box::raise_value_changed()
{
    event changed(type(), id_);
    changed.string_id = string_id_;
    changed.event_type = event_value_changed;
    changed.b_value = checked_;
    send_event(std::move(changed));
}

void check_box::process_event(const event& value)
{
    if (value.id == id_ && value.event_type == event_value_changed)
        checked_ = value.b_value;
}

void check_box::on_draw(point origin, float alpha)
{
    gl::engine::instance()->push_debug_group("check_box::on_draw()");
    item_host& hst = host();
    const int32_t h = height();
    const float brightness = (mouse_over_ ? 1.2f : 1.0f) + (pressed_ && focused_ ? 0.2f : 0.0f);
    if (const gl::texture_rectangle* found = hst.skin_texture(style_, checked_ ? 3 : 1)) {
        const rgba c = hst.color_factors(0);
        if (auto_color_) {
            if (!checked_) {
                hst.set_color(c, 0, alpha, brightness);
            } else {
                hst.set_color(c, 1, alpha, brightness);
                glColor4f(1.0f, 1.0f, 1.0f, brightness * alpha);
            }
        } else {
            hst.set_color(checked_ ? second_color_ : foreground_color_, 1, alpha, brightness);
        }
        gl::texture_rectangle picture = *found;
        picture.draw(float(origin.x), float(origin.y), float(h), float(h));
    }
    hst.draw_text(label_image_, origin.x + h + 4, origin.y + h / 2 + font_height() / 2, display_label_, alpha, font_,
                  zoomable_);
    gl::engine::instance()->pop_debug_group();
}

} // namespace vesk::vglui
