#include "vesk/gl/ui/vglui/list_item.h"

#include "vesk/core/assert.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace list_item_detail {

constexpr rgba selected_row_color = {0.5372, 0.2313, 0.2313, 1.0};
constexpr rgba even_row_color = {0.1176, 0.1176, 0.1176, 1.0};
constexpr rgba odd_row_color = {0.1764, 0.1764, 0.1764, 1.0};

} // namespace list_item_detail

list_item::list_item(std::string name, int32_t custom_id)
    : toggle(std::move(name), invalid_id, false), custom_id_(custom_id)
{
    set_alignment(1, 0);
    action_on_mouse_down_ = true;
    forward_mouse_event_to_parent_ = true;
    toggle::apply_style(style_row);
}

void list_item::register_tags()
{
    register_item_creator("<list_item>", []() -> item* { return new list_item("", invalid_id); });
}

void list_item::set_label(const std::string& text)
{
    item::set_label(text);
    if (use_label_as_tooltip_)
        set_tooltip(text);
}

void list_item::set_icon(bool shown, int32_t element)
{
    point size{0, 0};
    if (const gl::texture_rectangle* picture = host().skin_texture(element, 1))
        size = {picture->width(), picture->height()};
    toggle::set_icon(shown, element, size.x, size.y);
}

void list_item::clear_picture()
{
    if (!picture_.is_valid())
        return;
    picture_ = gl::texture_rectangle(true);
    compute_size();
}

rgba list_item::row_color() const
{
    if (value_)
        return list_item_detail::selected_row_color;
    return row_index_ % 2 == 0 ? list_item_detail::even_row_color : list_item_detail::odd_row_color;
}

bool list_item::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.button != mouse_button::left)
        return false;
    const auto clear_press = [this]() { icon_hot_ = icon_pressed_ = pressed_ = false; };
    mark_dirty();
    switch (mouse.state) {
    case mouse_state::press:
        clear_press();
        if (icon_shown_ && on_icon(mouse.local_position))
            icon_hot_ = icon_pressed_ = true;
        // The press goes on to the list, which selects.
        return false;
    case mouse_state::double_click:
        clear_press();
        if (icon_shown_ && on_icon(mouse.local_position)) {
            icon_hot_ = icon_pressed_ = true;
            return true;
        }
        if (editable_)
            start_label_editing();
        return true;
    case mouse_state::release:
        if (icon_pressed_ && icon_hot_)
            send_event(row_event(event_button_pressed));
        clear_press();
        return true;
    case mouse_state::drag:
        if (icon_pressed_)
            icon_hot_ = on_icon(mouse.local_position);
        return true;
    default: return false;
    }
}

event list_item::row_event(int32_t kind) const
{
    event value(type_list_item, row_index_);
    value.event_type = kind;
    value.string_id = string_id_;
    value.caller_id = custom_id_;
    value.caller_string_id = string_id_;
    return value;
}

void list_item::raise_value_changed()
{
    event changed = row_event(event_value_changed);
    changed.value_type = value_boolean;
    changed.b_value = value_;
    changed.i_value = value_ ? 1 : 0;
    changed.d_value = value_ ? 1.0 : 0.0;
    send_event(std::move(changed));
}

void list_item::raise_rename()
{
    event renamed = row_event(event_rename);
    renamed.s_value = label_;
    renamed.s_data = previous_label_;
    send_event(std::move(renamed));
}

bool list_item::build_background(point, float)
{
    // Drawn directly by draw_background: no vertex geometry of the toggle's for these styles.
    return style_ == style_row || style_ == style_none || style_ == style_row_drop;
}

bool list_item::draw_background(point origin, float alpha)
{
    int32_t inset = 0;
    if (style_ == style_row)
        inset = 1;
    else if (style_ != style_none && style_ != style_row_drop)
        return false;
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const point size = this->size();
    const rgba colour = auto_color_ ? row_color() : (value_ ? second_color_ : foreground_color_);
    h.set_color(colour, auto_color_ ? 4 : 3, float(colour[3]) * alpha, 1.0f);
    engine->draw_filled_rectangle(float(origin.x + inset), float(origin.y + inset), float(size.x - 2 * inset),
                                  float(size.y - 2 * inset));
    // Style 123 shows no drop hover (the list draws its insertion line); 57 does.
    const bool drop_shown = style_ == style_row_drop && drop_hover_;
    if (mouse_over_ || held() || drop_shown) {
        const float overlay = drop_hover_ ? 0.6f : (mouse_over_ ? 0.25f : 0.0f) + (held() ? 0.25f : 0.0f);
        h.set_color({1, 1, 1, 1}, 4, overlay * alpha, 1.0f);
        engine->draw_filled_rectangle(float(origin.x), float(origin.y), float(size.x), float(size.y));
    }
    return true;
}

std::ostream& list_item::save(std::ostream& out) const
{
    out << "<list_item>\n<list_item_toggle>\n";
    toggle::save(out);
    out << "\n</list_item_toggle>\n<custom_id>\n" << custom_id_ << "\n</custom_id>\n</list_item>\n";
    return out;
}

std::istream& list_item::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<list_item>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token && token != "</list_item>") {
        if (token == "<list_item_toggle>") {
            toggle::load(in);
            xml_text::expect_close(in, "</list_item_toggle>", __FILE__, __LINE__);
        } else if (token == "<custom_id>") {
            int32_t id = 0;
            if (in >> id)
                custom_id_ = id;
            xml_text::expect_close(in, "</custom_id>", __FILE__, __LINE__);
        }
    }
    if (in)
        xml_text::check_close(token, "</list_item>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::vglui
