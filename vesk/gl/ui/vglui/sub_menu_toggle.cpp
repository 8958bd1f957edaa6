#include "vesk/gl/ui/vglui/sub_menu_toggle.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_host.h"

namespace vesk::vglui {

namespace sub_menu_toggle_detail {
constexpr int32_t arrow_size = 8;
}

sub_menu_toggle::sub_menu_toggle(std::string name) : menu_toggle(std::move(name), invalid_id, false) {}

void sub_menu_toggle::on_draw(point origin, float alpha)
{
    using sub_menu_toggle_detail::arrow_size;
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const float x = float(origin.x), y = float(origin.y), w = float(width()), ht = float(height());
    if (checked_) {
        h.set_color(h.color_factors(0), 3, alpha, 0.4f);
        engine->draw_filled_rectangle(x, y, w, ht);
    }
    if (hovered_) {
        h.set_color({1, 1, 1, 1}, 4, 0.25f * alpha, 1.0f);
        engine->draw_filled_rectangle(x + 1, y + 1, w - 2, ht - 2);
    }
    const int32_t f = font_height();
    h.draw_text(label_image_, origin.x + (width() - arrow_size + 5) / 2 - label_size_.x / 2,
                origin.y + (height() + f) / 2, display_label_, alpha, font_, zoomable_);
    // The down arrow at the right end.
    const float ax = float(origin.x + width() - arrow_size - 5), ay = float(origin.y + height() / 2 - arrow_size / 4);
    h.set_color({1, 1, 1, 1}, 4, alpha, 1.0f);
    engine->draw_triangle(ax, ay, ax + arrow_size, ay, ax + arrow_size / 2.0f, ay + arrow_size / 2.0f);
}

void sub_menu_toggle::notify_open_state()
{
    event value;
    value.type = type();
    value.event_type = event_value_changed;
    value.id = menu_index_;
    value.b_value = checked_;
    send_event(std::move(value));
}

} // namespace vesk::vglui
