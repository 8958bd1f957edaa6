#pragma once

// Keyboard input of the application's windows: the two emergency combinations that lock and wake the
// interface, the key states the product's own rules need, and the keyboard as a source of mappable inputs.
//
// The interface lock mode (0 none, 1 sleep, 2 locked) changes only through UI event 10003024. Ctrl + left
// Alt + left Shift + F11 locks or unlocks, the same with F12 sends to sleep or wakes; the right Alt and right
// Shift keys do not count, so that a stray chord on the right-hand side never locks a show.
//
// Threads: the main thread only (the window procedure, inside the main loop's message dispatch).

#include "vesk/system/os_window_system.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

// What the lock rules read of the held keys: Ctrl (either side), left Alt, left Shift.
struct lock_keys_state {
    bool ctrl = false;
    bool left_alt = false;
    bool left_shift = false;
    bool all_held() const { return ctrl && left_alt && left_shift; }
};

namespace interface_lock {
inline constexpr int32_t none = 0;
inline constexpr int32_t sleep = 1;
inline constexpr int32_t locked = 2;
inline constexpr int32_t event_id = 10003024;
} // namespace interface_lock

// What a key message does under the lock rules.
struct key_gate {
    // The lock mode to send as event 10003024, or -1 for none.
    int32_t lock_request = -1;
    // The message goes on to the UI (false: dropped, or consumed by the lock request).
    bool pass = false;
};
// message is the window layer's (wm_keydown, wm_char, ...), key its virtual-key code.
key_gate gate_key_message(uint32_t message, int32_t key, int32_t lock_mode, const lock_keys_state& held);

// The held keys as the window layer reports them (either Ctrl, the left Alt, the left Shift); all up without a
// window layer.
lock_keys_state read_lock_keys();

// Key action numbers the mappable module takes.
namespace key_actions {
inline constexpr int32_t press = 1;
inline constexpr int32_t release = 3;
} // namespace key_actions

// The keyboard as a source of mapping inputs: keys the UI did not use, while no text field has the keyboard.
// Created by the controller's start-up and not registered with the I/O manager. How keys become mapping
// sources belongs to the mapping system: it installs its hook; until then the module only counts.
class keyboard_mappable_module {
public:
    using mapping_hook = std::function<void(int32_t key, int32_t action, const vesk::system::key_modifiers_state&)>;

    static keyboard_mappable_module* instance();
    static bool exists();
    static void destroy();

    std::string mappable_name() const { return "Keyboard"; }
    void key_input(int32_t key, int32_t action, const vesk::system::key_modifiers_state& modifiers);
    void set_mapping_hook(mapping_hook hook) { hook_ = std::move(hook); }
    uint64_t key_input_count() const { return key_input_count_; }

private:
    keyboard_mappable_module() = default;

    mapping_hook hook_;
    uint64_t key_input_count_ = 0;
};

} // namespace sorvel
