#include "vesk/gl/ui/vglui/sub_contextual_menu_toggle.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/menu_button.h"

namespace vesk::vglui {

sub_contextual_menu_toggle::sub_contextual_menu_toggle(std::string name)
    : menu_toggle(std::move(name), invalid_id, false)
{
}

void sub_contextual_menu_toggle::on_draw(point origin, float alpha)
{
    constexpr int32_t arrow_size = 8;
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const float x = float(origin.x), y = float(origin.y), w = float(width()), ht = float(height());
    h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
    engine->draw_filled_rectangle(x, y, w, ht);
    const rgba factors = h.color_factors(0);
    const rgba inner =
        checked_ ? rgba{0.4 * factors[0], 0.4 * factors[1], 0.4 * factors[2], 1} : alternate_row_color(*this);
    h.set_color(inner, 4, checked_ ? float(alpha * factors[3]) : alpha, 1.0f);
    engine->draw_filled_rectangle(x + 1, y + 1, w - 2, ht - 2);
    if (hovered_) {
        h.set_color({1, 1, 1, 1}, 4, 0.25f * alpha, 1.0f);
        engine->draw_filled_rectangle(x + 1, y + 1, w - 2, ht - 2);
    }
    const int32_t f = font_height();
    h.draw_text(label_image_, origin.x + 2, origin.y + height() / 2 + f / 2, display_label_, alpha, font_, zoomable_);
    // The right arrow.
    const float ax = float(origin.x + width() - 5 - arrow_size / 2), ay = float(origin.y + height() / 2);
    h.set_color({1, 1, 1, 1}, 4, alpha, 1.0f);
    engine->draw_triangle(ax, ay - arrow_size / 2.0f, ax, ay + arrow_size / 2.0f, ax + arrow_size / 2.0f, ay);
}

void sub_contextual_menu_toggle::notify_open_state()
{
    event value;
    value.type = type();
    value.event_type = event_value_changed;
    value.id = menu_index_;
    value.b_value = checked_;
    send_event(std::move(value));
}

} // namespace vesk::vglui
