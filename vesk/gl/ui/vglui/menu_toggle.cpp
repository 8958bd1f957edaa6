#include "vesk/gl/ui/vglui/menu_toggle.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

namespace vesk::vglui {

menu_toggle::menu_toggle(std::string name, int32_t id, bool checked) : item(std::move(name), id), checked_(checked)
{
    accept_focus_ = false;
    if (id == invalid_id)
        return;
    auto* ui = dynamic_cast<vglui_interface*>(&host());
    if (!ui)
        return;
    const std::vector<key_shortcut> found = ui->get_shortcuts(id);
    if (!found.empty())
        set_shortcut_text(found.front().to_string());
}

void menu_toggle::set_shortcut_text(const std::string& text)
{
    shortcut_text_ = text;
    auto* fonts = font::font_manager::instance();
    shortcut_size_ = {fonts->get_text_width(text, font_), fonts->get_font_height(font_)};
    compute_size();
}

void menu_toggle::compute_size()
{
    if (size_locked_)
        return;
    size_locked_ = true;
    compute_menu_entry_size(*this, display_label_, label_size_, size_, min_size_, max_size_, auto_size_, shortcut_text_,
                            shortcut_size_.x, false);
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
    size_locked_ = false;
}

void menu_toggle::draw_texts(point origin, float alpha)
{
    const int32_t f = font_height();
    const int32_t y = origin.y + height() / 2 + f / 2;
    host().draw_text(label_image_, origin.x + 4, y, display_label_, alpha, font_, zoomable_);
    if (!shortcut_text_.empty())
        host().draw_text(shortcut_image_, origin.x + width() - shortcut_size_.x - 4, y, shortcut_text_, alpha, font_,
                         zoomable_);
}

void menu_toggle::on_draw(point origin, float alpha)
{
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const float x = float(origin.x), y = float(origin.y), w = float(width()), ht = float(height());
    // Outer frame, then the inner face: the widget colour when checked, the row colour otherwise.
    const rgba factors = h.color_factors(0);
    h.set_color(checked_ ? factors : rgba{0.1, 0.1, 0.1, 1}, 4, alpha, 1.0f);
    engine->draw_filled_rectangle(x, y, w, ht);
    const rgba inner =
        checked_ ? rgba{0.4 * factors[0], 0.4 * factors[1], 0.4 * factors[2], 1} : alternate_row_color(*this);
    h.set_color(inner, 4, alpha, 1.0f);
    engine->draw_filled_rectangle(x + 1, y + 1, w - 2, ht - 2);
    if (hovered_) {
        h.set_color({1, 1, 1, 1}, 4, float(menu_highlight_alpha()), 1.0f);
        engine->draw_filled_rectangle(x + 1, y + 1, w - 2, ht - 2);
    }
    draw_texts(origin, alpha);
}

void menu_toggle::chosen(int32_t caller_id, const std::string& caller_string_id)
{
    event value;
    value.type = type_menu_toggle;
    value.event_type = event_value_changed;
    value.id = id_;
    value.string_id = string_id_;
    value.b_value = checked_;
    value.i_value = caller_id;
    value.caller_id = caller_id;
    value.s_value = caller_string_id;
    value.caller_string_id = caller_string_id;
    send_event(std::move(value));
}

} // namespace vesk::vglui
