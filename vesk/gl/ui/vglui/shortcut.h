#pragma once

// Keyboard shortcut records: one key combination bound to the id of the UI event it raises. The interface
// keeps a global list and one list per container, every item its own list; the key dispatcher compares
// each key event with them and, on a match, posts an event of kind 6 (shortcut key).
//
// Also here: the display name of a key code, the display text of a shortcut ("Ctrl+Alt+S"), the search of
// the shortcut panel, the "<kms>" text form of the modifier keys (used inside the UI event's text) and the
// text form of the global shortcut list ("<global_key>").
//
// Key codes are the window layer's virtual-key codes (VK_SPACE 32, VK_DELETE 46, 'S' 83, VK_F1 112 ...).
// Threads: plain values and functions without shared state; any thread.

#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/system/os_window_system.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace vesk::vglui {

struct key_shortcut {
    key_shortcut() = default;
    key_shortcut(std::string name, std::string scope, int32_t key, bool ctrl, bool alt, bool shift, int32_t event_id,
                 uint32_t key_states, bool active_in_modal);

    // "Ctrl+", "Shift+", "Alt+" (in that order, for the modifiers set) and the key's name.
    std::string to_string() const;
    // Same key and modifiers, and key-state masks that share at least one bit.
    bool same_shortcut(const key_shortcut& other) const;

    int32_t key = 0;
    system::key_modifiers_state modifiers;
    // Id of the raised event; invalid_id for none: an item holding the record then raises its own type and id.
    int32_t event_id = invalid_id;
    // Bit n set: fires when the dispatcher's key state is n (1 first press, 2 repeat, 3 release).
    // The usual value 2 is "first press only"; 6 adds the repeats.
    uint32_t key_states = 2;
    std::string text;             // kept empty; nothing reads it
    std::string name;             // "Delete", "Save Incremental"
    std::string scope;            // the group the shortcut panel shows it in ("Global")
    bool active_in_modal = false; // still fires while a modal message box is open
};

// The record as the interface's keyboard part names it.
using keyboard_shortcut = key_shortcut;

// The standard shortcuts: no modifier, no event, first press only, scope "Global".
namespace standard_shortcuts {
extern const key_shortcut shortcut_space;
extern const key_shortcut shortcut_left;
extern const key_shortcut shortcut_up;
extern const key_shortcut shortcut_right;
extern const key_shortcut shortcut_down;
extern const key_shortcut shortcut_delete;
extern const key_shortcut shortcut_f1, shortcut_f2, shortcut_f3, shortcut_f4, shortcut_f5, shortcut_f6;
extern const key_shortcut shortcut_f7, shortcut_f8, shortcut_f9, shortcut_f10, shortcut_f11, shortcut_f12;
} // namespace standard_shortcuts

// Display name of a virtual-key code ("Del", "Page up", "NUM 3", "F1 " with its trailing blank); empty for
// a code without a name.
std::string key_name(int32_t key);

// Appends to out a copy of every record of in whose search text (lower-case name, scope and display text,
// separated by blanks) holds every blank-separated word of the query, case-insensitively (A-Z). A query
// without words matches every record.
void filter_shortcuts(const std::vector<key_shortcut>& in, const std::string& query, std::vector<key_shortcut>& out);
// The container lists filtered the same way: an empty query gives a copy of the map; any other query gives,
// per container, the matching records, leaving out containers without a match.
std::map<int, std::vector<key_shortcut>>
filter_container_shortcuts(const std::map<int, std::vector<key_shortcut>>& lists, const std::string& query);
// Adding to a list: the first record that is the same shortcut is erased, then the record is appended.
void add_shortcut_to_list(std::vector<key_shortcut>& list, const key_shortcut& record);

// "<kms>" form of the modifier keys: "<kms>\n</cd> " ctrl "</ad> " alt "</sd> " shift "\n</kms>\n", each
// flag the digit 1 or 0.
std::ostream& write_key_modifiers(std::ostream& out, const system::key_modifiers_state& state);
// When the next token is not "<kms>" the stream is put back and state is left as it was: result true (a
// text written before the block existed). Otherwise the flags read are stored; unknown tokens are skipped.
// A block that ends before "</kms>" or a flag that is not 0 or 1 is logged as an error: result false, the
// flags read so far kept, the stream failed.
bool read_key_modifiers(std::istream& in, system::key_modifiers_state& state);
std::ostream& operator<<(std::ostream& out, const system::key_modifiers_state& state);
std::istream& operator>>(std::istream& in, system::key_modifiers_state& state);

// Text form of the interface's global shortcut list:
//   "<global_key>\n", per record "<gk_ski> <ski>\n<key> " key " </key> <ski_kms> " <kms> " </ski_kms> <ei> "
//   event_id " </ei> <aks> " key_states " </aks>\n</ski>\n</gk_ski>\n", then "</global_key>\n".
// Only key, modifiers, event id and key states are kept; name, scope, text and the modal flag are not.
std::ostream& write_global_shortcuts(std::ostream& out, const std::vector<key_shortcut>& records);
// Reads that block (also the older form that writes the closing-tag texts "</key>", "</ski_kms>", "</ei>"
// and "</aks>" in front of the values). When the next token is not "<global_key>" the stream is put back
// and the result is false without a message. A malformed block is logged as an error: false, records
// holding what was read. At most max_global_shortcuts records are read.
bool read_global_shortcuts(std::istream& in, std::vector<key_shortcut>& records);
inline constexpr size_t max_global_shortcuts = 4096;

} // namespace vesk::vglui
