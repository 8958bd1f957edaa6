// The item's default key and pointer handling and the one door through which items raise events.

#include "vesk/gl/ui/vglui/item.h"

#include "vesk/core/bit_field.h"

namespace vesk::vglui {

bool item::key_event(int32_t key, vglui::key_state key_state)
{
    const system::key_modifiers_state modifiers = host().key_modifiers();
    for (const key_shortcut& shortcut : shortcuts_) {
        if (shortcut.key != key)
            continue;
        // A state outside the mask's word is reported by the bit field and never matches.
        const bit_field<uint32_t> states(shortcut.key_states);
        const int32_t code = to_code(key_state);
        const uint8_t bit = code < 0 || code > 255 ? uint8_t(255) : static_cast<uint8_t>(code);
        if (!states.get_bit_value(bit))
            continue;
        if (shortcut.modifiers.ctrl != modifiers.ctrl || shortcut.modifiers.alt != modifiers.alt ||
            shortcut.modifiers.shift != modifiers.shift)
            continue;
        event value;
        value.event_type = event_shortcut_key;
        value.i_value = key;
        value.a_data = modifiers.ctrl ? 1.0 : 0.0;
        value.b_data = modifiers.alt ? 1.0 : 0.0;
        value.c_data = modifiers.shift ? 1.0 : 0.0;
        value.string_id = string_id_;
        if (shortcut.event_id == invalid_id) {
            value.id = id_;
            value.type = type();
        } else {
            value.id = shortcut.event_id;
        }
        send_event(std::move(value));
        return true;
    }
    if (copy_paste_enabled_ && key_state == key_state::pressed && modifiers.ctrl && !modifiers.alt &&
        !modifiers.shift && (key == key_c || key == key_v)) {
        event value;
        value.event_type = key == key_c ? event_copy : event_paste;
        value.id = id_;
        value.string_id = string_id_;
        value.type = type();
        send_event(std::move(value));
        return true;
    }
    return false;
}

bool item::char_event(char)
{
    return false;
}

bool item::mouse_event(const vglui::mouse_event&)
{
    return false;
}

void item::mouse_enter(point)
{
    mouse_over_ = true;
    if (cursor_ != cursor_arrow)
        host().set_cursor(cursor_);
}

void item::mouse_leave()
{
    mouse_over_ = false;
    if (cursor_ != cursor_arrow)
        host().set_cursor(cursor_arrow);
}

void item::send_event(event value)
{
    item_host& h = host();
    if (value.event_name.empty())
        value.event_name = label_;
    if (value.string_id.empty())
        value.string_id = string_id_;
    value.key_modifiers = h.key_modifiers();
    if (!callback_) {
        h.queue_event(std::move(value));
        return;
    }
    value.mouse_state = to_code(h.mouse_state());
    h.queue_item_callback(this, std::move(value), callback_);
}

void item::send_rename_event()
{
    event value;
    value.id = id_;
    value.type = type();
    value.event_type = event_rename;
    value.s_value = label_;
    value.s_data = previous_label_;
    send_event(std::move(value));
}

} // namespace vesk::vglui
