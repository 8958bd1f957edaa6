#pragma once

// vglui::event: the one record in which the UI toolkit tells the rest of the system what happened (a button
// press, a slider move, a list selection, a message-box answer, a keyboard shortcut). Cues replay it, show
// control and the cluster send and receive it, and undo keeps it, in its text form "<vglui_event>".
//
// Text form: one element per member in a fixed order (numbers "<tag>\n" value " </tag>\n", texts
// "<tag>\n" text "\n</tag>\n", lists "<tag>\n" values each followed by a blank, a blank, "</tag>\n"), the undo
// and redo events nested when both are set. Texts are written escaped ("&", "<", ">"), so any text, even one
// holding a line that looks like its own closing tag, reads back unchanged; reals are written as the
// shortest text that reads back exactly.
//
// Threads: a plain value; one thread at a time.

#include "vesk/system/os_window_system.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

// Which of the typed values of an event is meaningful.
enum event_value_type : int32_t {
    value_none = 0,
    value_real = 1,
    value_integer = 2,
    value_boolean = 3,
};

struct event {
    event();
    event(int32_t type, int32_t id);               // value_real, d_value 0
    event(int32_t type, int32_t id, int value);    // value_integer; d_value mirrors it
    event(int32_t type, int32_t id, double value); // value_real
    event(int32_t type, int32_t id, bool value);   // value_boolean; i_value and d_value mirror it
    event(const event& other);                     // deep: the undo and redo events are copied too
    event& operator=(const event& other);
    event(event&& other) noexcept = default;
    event& operator=(event&& other) noexcept = default;
    ~event();

    // Member-wise, the undo and redo events compared by content.
    bool operator==(const event& other) const;

    int32_t type = 0;        // item type id of the raiser; 0 when no item raised it
    int32_t event_type = -1; // event kind (6 shortcut key, 12 value changed ...); -1 none
    std::string event_name;  // name of the raising item
    int32_t id = -1;         // id of the raising item, or the command id of a shortcut
    std::string string_id;
    int32_t caller_id = -1; // the item on whose behalf the event is sent; -1 none
    std::string caller_string_id;
    int32_t value_type = value_none;
    double d_value = 0.0;
    int32_t i_value = 0;
    bool b_value = false;
    std::string s_value;
    std::vector<int32_t> l_value;
    std::vector<int32_t> l_value_ids;
    bool external_trigger = false;
    bool cue_trigger = false;
    bool remote_event = false;
    bool need_remote_update = false;
    double a_data = -1.0; // a shortcut carries ctrl, alt, shift as 0/1 in a, b, c; a colour its RGBA
    double b_data = -1.0;
    double c_data = -1.0;
    double d_data = -1.0;
    std::string s_data;
    int32_t mouse_state = -1; // the interface's mouse state when the event was posted
    system::key_modifiers_state key_modifiers;
    // The event came over the network (show control, cluster): handlers that would act on the local
    // machine (native dialogs, files) do nothing for it.
    bool network_event = false;
    std::unique_ptr<event> undo_event;
    std::unique_ptr<event> redo_event;
};

// Where the text of an event comes from. Events read from the network are always marked as network
// events, whatever their text says, and so are their undo and redo events.
enum class event_source { local, network };

// Limits of the reader: undo and redo events nest at most this deep, a list holds at most this many values.
inline constexpr int max_event_nesting = 8;
inline constexpr size_t max_event_list_length = 1 << 20;

// Writes the "<vglui_event>" block.
std::ostream& write_event(std::ostream& out, const event& value);

// Reads a "<vglui_event>" block into value.
// - When the next token is not "<vglui_event>" the stream is put back where it was, value is left as it
//   was and the result is false (nothing is logged: callers use this to probe for an event).
// - Otherwise value is reset to a default event and filled from the text: elements in any order, unknown
//   tokens skipped. A wrong closing tag, a value that does not read, a list over max_event_list_length,
//   nesting over max_event_nesting or a block that ends early is logged as an error and gives false; value
//   keeps what was read before.
// - With event_source::network the event and its sub-events are marked as network events in every case.
bool read_event(std::istream& in, event& value, event_source source = event_source::local);

// Stream forms of write_event and read_event (local source); a failed read leaves the stream failed,
// except when no event stood there (then the stream is as it was).
std::ostream& operator<<(std::ostream& out, const event& value);
std::istream& operator>>(std::istream& in, event& value);

// The text form as a string, and back (false on any refusal of read_event).
std::string to_text(const event& value);
bool from_text(const std::string& text, event& value, event_source source = event_source::local);

} // namespace vesk::vglui
