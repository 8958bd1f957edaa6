#pragma once

// The product's keyboard shortcuts: the record the application registers with the UI toolkit, its display
// text, and the "Global" table that the controller registers first at start-up. A shortcut raises the UI
// event of its command identifier, the same number that the menu entry and a show-control command raise,
// so the model's handler sees one identifier whichever way the user asked.
//
// Key codes are the window layer's virtual-key codes (vesk/gl/gl_window_messages.h), letters and digits as
// their upper-case ASCII codes.
//
// Threads: plain values; any thread.

#include "vesk/gl/ui/vglui/shortcut.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

struct keyboard_shortcut {
    // Key states as the toolkit's dispatch counts them: bit n of the mask set fires in key state n.
    static constexpr uint32_t first_press_mask = 1u << 1; // 1 first press (2 would be auto-repeat, 3 release)

    int32_t key_code = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    int32_t command_id = 0;
    uint32_t key_state_mask = first_press_mask;
    std::string key_name;    // empty: the toolkit's name of the key code
    std::string description; // "Save Incremental"
    std::string group = "Global";
    bool active_while_typing = false; // also fires while a text field has the keyboard

    // "Ctrl+", "Shift+", "Alt+" (in that order, for each modifier held), then the key's name.
    std::string display_text() const;
    // The toolkit's record (description as its name, group as its scope, key name as its text).
    vesk::vglui::key_shortcut to_toolkit() const;
    // Same key and modifiers.
    bool same_keys(int32_t key, bool ctrl_held, bool alt_held, bool shift_held) const
    {
        return key_code == key && ctrl == ctrl_held && alt == alt_held && shift == shift_held;
    }
};

// Key codes of the table that the window layer's header does not name.
namespace shortcut_keys {
inline constexpr int32_t media_play_pause = 0xB3; // VK_MEDIA_PLAY_PAUSE
inline constexpr int32_t play = 0xFA;             // VK_PLAY
} // namespace shortcut_keys

// The "Global" shortcuts in registration order: group "Global", empty key name, first press only; only
// "Show/Hide UI" is active while typing.
const std::vector<keyboard_shortcut>& global_shortcut_table();

} // namespace sorvel
