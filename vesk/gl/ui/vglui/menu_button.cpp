#include "vesk/gl/ui/vglui/menu_button.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <algorithm>

namespace vesk::vglui {

namespace menu_button_detail {
int32_t width_of(const std::string& text, const font::font_description& font)
{
    return font::font_manager::instance()->get_text_width(text, font);
}
} // namespace menu_button_detail

void compute_menu_entry_size(item& entry, std::string& display_label, point& label_size, point& size,
                             const point& min_size, const point& max_size, bool auto_size,
                             const std::string& shortcut_text, int32_t shortcut_width, bool at_least_default)
{
    const font::font_description& font = entry.font();
    display_label = entry.label();
    int32_t label_width = menu_button_detail::width_of(display_label, font);
    if (auto_size) {
        size.x = shortcut_text.empty() ? label_width + 8 : label_width + shortcut_width + 40;
        if (at_least_default)
            size.x = std::max(size.x, default_item_width);
        size.x = std::min(std::max(size.x, min_size.x), max_size.x);
    }
    const int32_t ellipsis = menu_button_detail::width_of("...", font);
    const double available = size.x - 4.0;
    if (label_width >= available && available > ellipsis) {
        int32_t measured = label_width;
        do {
            display_label.pop_back();
            measured = menu_button_detail::width_of(display_label, font);
        } while (!display_label.empty() && measured + ellipsis >= available);
        display_label += "...";
        label_width = measured + ellipsis;
    } else if (available <= ellipsis && !display_label.empty()) {
        display_label.clear();
        label_width = 0;
    }
    label_size = {label_width, font::font_manager::instance()->get_font_height(font)};
}

rgba alternate_row_color(const item& entry)
{
    constexpr rgba even = {0.1176, 0.1176, 0.1176, 1.0};
    constexpr rgba odd = {0.1764, 0.1764, 0.1764, 1.0};
    const container* parent = entry.get_parent();
    if (!parent)
        return even;
    int32_t count = 0;
    for (const item* child : parent->items()) {
        if (child == &entry)
            return count % 2 == 1 ? odd : even;
        if (child->type() == type_line || !child->visible_flag())
            continue;
        ++count;
    }
    return even;
}

double menu_highlight_alpha()
{
    const mouse_state state = host().mouse_state();
    const bool held = state == mouse_state::press || state == mouse_state::drag || state == mouse_state::double_click;
    return held ? 0.5 : 0.25;
}

namespace menu_button_detail {
// The first shortcut registered under a command id, when the interface runs.
bool registered_shortcut(int32_t id, std::string& text)
{
    auto* ui = dynamic_cast<vglui_interface*>(&host());
    if (!ui || id == invalid_id)
        return false;
    const std::vector<key_shortcut> found = ui->get_shortcuts(id);
    if (found.empty())
        return false;
    text = found.front().to_string();
    return true;
}
} // namespace menu_button_detail

menu_button::menu_button(std::string name, int32_t id) : item(std::move(name), id)
{
    accept_focus_ = false;
    if (menu_button_detail::registered_shortcut(id, shortcut_text_)) {
        shortcut_size_ = {menu_button_detail::width_of(shortcut_text_, font_),
                          font::font_manager::instance()->get_font_height(font_)};
        compute_size();
    }
}

void menu_button::compute_size()
{
    if (size_locked_)
        return;
    size_locked_ = true;
    compute_menu_entry_size(*this, display_label_, label_size_, size_, min_size_, max_size_, auto_size_, shortcut_text_,
                            shortcut_size_.x, true);
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
    size_locked_ = false;
}

void menu_button::on_draw(point origin, float alpha)
{
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const point s = size();
    if (auto_color_) {
        const rgba row = alternate_row_color(*this);
        h.set_color(row, 4, float(row[3] * alpha), 1.0f);
        engine->draw_filled_rectangle(float(origin.x), float(origin.y), float(s.x), float(s.y));
    }
    if (highlighted_) {
        h.set_color({1, 1, 1, 1}, 3, float(menu_highlight_alpha()), 1.0f);
        engine->draw_filled_rectangle(float(origin.x), float(origin.y), float(s.x), float(s.y));
    }
    const int32_t f = font_height();
    const int32_t y = origin.y + s.y / 2 + f / 2;
    h.draw_text(label_image_, origin.x + 4, y, display_label_, alpha, font_, zoomable_);
    if (!shortcut_text_.empty())
        h.draw_text(shortcut_image_, origin.x + s.x - shortcut_size_.x - 4, y, shortcut_text_, alpha, font_, zoomable_);
}

void menu_button::chosen(int32_t caller_id, const std::string& caller_string_id)
{
    event value;
    value.type = type_menu_button;
    value.event_type = event_button_pressed;
    value.id = id_;
    value.string_id = string_id_;
    value.i_value = caller_id;
    value.caller_id = caller_id;
    value.s_value = caller_string_id;
    value.caller_string_id = caller_string_id;
    send_event(std::move(value));
}

} // namespace vesk::vglui
