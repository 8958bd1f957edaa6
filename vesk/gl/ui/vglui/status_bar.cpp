#include "vesk/gl/ui/vglui/status_bar.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/custom_item.h"
#include "vesk/gl/ui/vglui/item_host.h"

namespace vesk::vglui {

namespace status_bar_parts {

// A section: its display label (the label shortened to the width) at 4 pixels from its left edge,
// vertically centred.
custom_item* make_section()
{
    auto* section = new custom_item("", invalid_id);
    section->set_accept_focus(false);
    section->set_label("");
    section->set_draw_callback(
        [section](int32_t, const std::string&, int32_t x, int32_t y, int32_t, int32_t height, float alpha) {
            const std::string& text = section->display_label();
            if (text.empty())
                return;
            const int32_t font_height = font::font_manager::instance()->get_font_height(section->font());
            host().draw_text(section->label_image(), x + 4, y + height / 2 + font_height / 2, text, alpha,
                             section->font(), section->is_zoomable());
        });
    return section;
}

// A separator: a vertical line 2 pixels thick over the item's height, in the interface colour.
custom_item* make_separator()
{
    auto* line = new custom_item("", invalid_id);
    line->set_size(120, 8);
    line->set_accept_focus(false);
    line->set_position(line->position().x, 1);
    line->set_size(2, 14);
    line->set_draw_callback(
        [](int32_t, const std::string&, int32_t x, int32_t y, int32_t width, int32_t height, float alpha) {
            item_host& h = host();
            h.set_color(h.color_factors(0), 4, alpha, 0.6f);
            gl::engine::instance()->draw_filled_rectangle(float(x), float(y), float(width), float(height));
        });
    return line;
}

} // namespace status_bar_parts

status_bar::status_bar(std::string name, int32_t id) : container(std::move(name), id, true, false, true)
{
    set_layout(layout_horizontal);
    set_items_alignment(align_left, 0);
    set_margin(0);
    set_item_spacing(5);
    set_background_without_bar(true);
    set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    compute_size();

    for (auto& section : sections_)
        section = status_bar_parts::make_section();
    for (auto& line : separators_)
        line = status_bar_parts::make_separator();
    insert_item(sections_[0]);
    insert_item(separators_[0]);
    insert_item(sections_[1]);
    insert_item(separators_[1]);
    insert_item(sections_[2]);

    set_size(width(), bar_height);
}

status_bar::~status_bar()
{
    sections_ = {};
    separators_ = {};
    clear_items(false);
}

void status_bar::set_size(int32_t width_p, int32_t height_p)
{
    container::set_size(width_p, height_p);
    relayout();
}

void status_bar::set_size(point value)
{
    set_size(value.x, value.y);
}

void status_bar::relayout()
{
    const float total = weights_[0] + weights_[1] + weights_[2];
    const int32_t usable = width() - 20;
    const int32_t spacing = item_spacing();
    auto section_width = [&](int index) {
        if (total <= 0.0f || usable <= 0)
            return 0;
        return static_cast<int32_t>(weights_[index] / total * static_cast<float>(usable));
    };
    item* previous = nullptr;
    for (int index = 0; index < 3; ++index) {
        item* section = sections_[index];
        const int32_t x = previous ? previous->position().x + previous->width() + spacing : margin();
        if (index > 0 && separators_[index - 1] && previous)
            separators_[index - 1]->set_position(x, separators_[index - 1]->position().y);
        if (!section)
            continue;
        section->set_size(section_width(index), section_height);
        section->set_position(x, section->position().y);
        previous = section;
    }
}

bool status_bar::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.state != mouse_state::double_click || mouse.button != mouse_button::left)
        return false;
    int32_t index = -1;
    const int32_t x = mouse.press_local_position.x;
    for (int32_t i = 0; i < 3 && index < 0; ++i) {
        const item* section = sections_[i];
        if (section && x >= section->position().x && x <= section->position().x + section->width())
            index = i;
    }
    event pressed(type_status_bar, id(), index);
    pressed.event_type = event_button_pressed;
    send_event(std::move(pressed));
    return true;
}

void status_bar::mouse_enter(point local)
{
    container::mouse_enter(local);
    fade_ = 1.0f;
}

void status_bar::mouse_leave()
{
    container::mouse_leave();
    fade_ = fade_when_idle_ ? idle_fade : 1.0f;
}

void status_bar::container_draw(point origin, float alpha)
{
    container::container_draw(origin, alpha * fade_);
}

void status_bar::set_left_text(const std::string& text)
{
    set_section_text(0, text);
}

void status_bar::set_middle_text(const std::string& text)
{
    set_section_text(1, text);
}

void status_bar::set_right_text(const std::string& text)
{
    set_section_text(2, text);
}

void status_bar::set_section_text(int32_t index, const std::string& text)
{
    if (sections_[index])
        sections_[index]->set_label(text);
}

void status_bar::set_weights(float left, float middle, float right)
{
    weights_ = {left, middle, right};
    relayout();
}

item* status_bar::section(int32_t index) const
{
    return index >= 0 && index < 3 ? sections_[index] : nullptr;
}

item* status_bar::separator(int32_t index) const
{
    return index >= 0 && index < 2 ? separators_[index] : nullptr;
}

} // namespace vesk::vglui
