// Keyboard dispatch: modifier and key-state tracking, the interface's built-in keys, the focused item chain,
// the front-most container and the registered shortcuts; typed characters; the window layer's input hook.

#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <algorithm>

namespace vesk::vglui {

namespace vglui_interface_keys_detail {

// Process-wide: the key state survives between windows.
vglui::key_state key_state_value = vglui::key_state::released;
int32_t last_key = 0;

constexpr int32_t key_shift_code = 16;
constexpr int32_t key_ctrl_code = 17;
constexpr int32_t key_alt_code = 18;
constexpr int32_t key_escape_code = 27;
constexpr int32_t key_left_code = 37;
constexpr int32_t key_up_code = 38;
constexpr int32_t key_right_code = 39;
constexpr int32_t key_f3_code = 114;
constexpr int32_t key_f4_code = 115;
constexpr int32_t key_f9_code = 120;

} // namespace vglui_interface_keys_detail

vglui::key_state vglui_interface::key_state() const
{
    return vglui_interface_keys_detail::key_state_value;
}

bool vglui_interface::match_shortcut(const std::vector<key_shortcut>& list, int32_t key,
                                     const system::key_modifiers_state& held, bool modal_rule,
                                     key_shortcut& found) const
{
    const uint32_t mask = 1u << uint32_t(to_code(vglui_interface_keys_detail::key_state_value));
    for (const key_shortcut& record : list) {
        if (record.key != key || record.modifiers.ctrl != held.ctrl || record.modifiers.alt != held.alt ||
            record.modifiers.shift != held.shift || (record.key_states & mask) == 0)
            continue;
        if (modal_rule && modal_ && !record.active_in_modal)
            return false;
        found = record;
        return true;
    }
    return false;
}

void vglui_interface::queue_shortcut_event(const key_shortcut& record, const std::string& string_id, int32_t key)
{
    event raised;
    raised.type = 0;
    raised.event_type = event_shortcut_key;
    raised.id = record.event_id;
    raised.string_id = string_id;
    raised.i_value = key;
    raised.a_data = ctrl_ ? 1.0 : 0.0;
    raised.b_data = alt_ ? 1.0 : 0.0;
    raised.c_data = shift_ ? 1.0 : 0.0;
    raised.key_modifiers.ctrl = ctrl_;
    raised.key_modifiers.alt = alt_;
    raised.key_modifiers.shift = shift_;
    queue_event(std::move(raised));
}

bool vglui_interface::key_event(int32_t key, gl::key_action action)
{
    using namespace vglui_interface_keys_detail;
    forgotten_.clear();
    key_signal_->emit(key, static_cast<int32_t>(action));

    if (key == key_shift_code)
        shift_ = action == gl::key_action::down;
    else if (key == key_alt_code)
        alt_ = action == gl::key_action::down;
    else if (key == key_ctrl_code)
        ctrl_ = action == gl::key_action::down;

    if (action == gl::key_action::up)
        key_state_value = key_state::released;
    else if (action == gl::key_action::down)
        key_state_value =
            (key == last_key && (key_state_value == key_state::pressed || key_state_value == key_state::repeated))
                ? key_state::repeated
                : key_state::pressed;
    last_key = key;

    if (dragging_) {
        if (drop_target_ && drop_target_->enabled())
            drop_target_->drag_enter(drag_, local_position(drop_target_, false));
        process_pending_events();
        return false;
    }

    const system::key_modifiers_state held = key_modifiers();
    const vglui::key_state state = key_state_value;

    if (action == gl::key_action::down) {
        bool built_in = false;
        if (key == key_f9_code && held.ctrl && held.alt && held.shift) {
            reload_skin(skin_.folder());
            built_in = true;
        } else if (key == key_f3_code) {
            keep_containers_on_screen();
            built_in = true;
        } else if ((key == key_left_code || key == key_up_code || key == key_right_code) && held.ctrl && held.alt &&
                   held.shift) {
            if (container* front = get_top_container())
                dock(front, key == key_up_code ? 0 : (key == key_left_code ? -1 : 1));
            built_in = true;
        } else if (key == key_f4_code && ctrl_ && alt_) {
            save_screenshots(shift_);
            built_in = true;
        }
        if (built_in) {
            process_pending_events();
            return true;
        }
    }

    bool result = false;
    key_shortcut found;
    // The focused item and its ancestors.
    for (item* receiver = focused_item_; receiver && !result;) {
        container* parent = receiver->get_parent();
        if (receiver->key_event(key, state)) {
            result = true;
            break;
        }
        if (forgotten(receiver))
            break;
        const auto list = container_shortcuts_.find(receiver->id());
        if (list != container_shortcuts_.end() && match_shortcut(list->second, key, held, false, found)) {
            queue_shortcut_event(found, receiver->string_id(), key);
            result = true;
            break;
        }
        receiver = (parent && !forgotten(parent)) ? parent : nullptr;
    }
    if (result) {
        process_pending_events();
        return true;
    }

    // The front-most top-level container.
    container* front = get_top_container();
    if (front && front->visible() && front->enabled()) {
        if (front->key_event(key, state)) {
            process_pending_events();
            return true;
        }
        if (!forgotten(front)) {
            const auto list = container_shortcuts_.find(front->id());
            if (list != container_shortcuts_.end() && match_shortcut(list->second, key, held, true, found)) {
                queue_shortcut_event(found, front->string_id(), key);
                process_pending_events();
                return true;
            }
        }
    }

    // Global shortcuts.
    if (match_shortcut(global_shortcuts_, key, held, true, found)) {
        queue_shortcut_event(found, std::string(), key);
        process_pending_events();
        return true;
    }

    if (pop_up_ && action == gl::key_action::down && key == key_escape_code) {
        set_pop_up(nullptr, nullptr);
        result = true;
    }
    process_pending_events();
    return result;
}

bool vglui_interface::char_event(char character)
{
    forgotten_.clear();
    bool taken = false;
    if (!dragging_) {
        for (item* receiver = focused_item_; receiver;) {
            container* parent = receiver->get_parent();
            if (receiver->char_event(character)) {
                taken = true;
                break;
            }
            if (forgotten(receiver) || (parent && forgotten(parent)))
                break;
            receiver = parent;
        }
    }
    process_pending_events();
    return taken;
}

std::vector<key_shortcut> vglui_interface::get_shortcuts(int32_t command_id) const
{
    std::vector<key_shortcut> found;
    for (const key_shortcut& record : global_shortcuts_)
        if (record.event_id == command_id)
            found.push_back(record);
    for (const auto& [id, list] : container_shortcuts_)
        for (const key_shortcut& record : list)
            if (record.event_id == command_id)
                found.push_back(record);
    return found;
}

void vglui_interface::install_input_handler()
{
    gl::window_input_handler handler;
    handler.key = [](int virtual_key, gl::key_action action) {
        vglui_interface::instance()->key_event(virtual_key, action);
    };
    handler.character = [](char c) { vglui_interface::instance()->char_event(c); };
    // The window layer's button and action numbers are the toolkit's button and mouse-state codes.
    handler.mouse = [](int x, int y, gl::mouse_input_button button, gl::mouse_input_action action) {
        vglui_interface::instance()->mouse_event(x, y, static_cast<vglui::mouse_button>(button),
                                                 static_cast<vglui::mouse_state>(action));
    };
    handler.hover = [](int x, int y) { vglui_interface::instance()->update_mouse(x, y); };
    gl::gl_window_manager::instance()->set_input_handler(std::move(handler));
}

} // namespace vesk::vglui
