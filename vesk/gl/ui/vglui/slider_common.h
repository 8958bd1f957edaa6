#pragma once

// Pieces the slider widgets (slider, slider_2d, slider_ltc, pan_zoom_slider) share: the typed-value editor
// pop-up, F2 handling, typed-number reading, the gesture state of a press, pointer placement during a
// hidden-pointer drag, fill and rectangle drawing, value events with undo and redo, and the small text-form
// readers. Each widget holds its own state; these helpers only act on what they are given.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace vesk::vglui {

class label;
class pop_up_widget;

namespace slider_common {

constexpr int32_t key_f2 = 113;

struct rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// The state of one widget's own press: where it started, whether the button is down on this widget and
// whether the pointer moved since, so a gesture on one widget never mixes with another's.
struct gesture {
    point press_origin;
    bool pressed = false;
    bool moved = false;

    void start()
    {
        moved = false;
        pressed = true;
    }
    void finish()
    {
        moved = false;
        pressed = false;
    }
};

// Fills a rectangle that has an area; an empty or negative one draws nothing.
void fill(float x, float y, float width, float height);
inline void fill(const rect& r)
{
    fill(r.x, r.y, r.width, r.height);
}

// True for F2 pressed without Ctrl, Alt or Shift on an editable widget (the modifiers are read only then).
bool opens_value_editor(int32_t key, vglui::key_state key_state, bool editable);

// Opens the one-line editor of `owner`: a label in the owner's font size, white, centred, in the given text
// mode and holding `text`, in a pop-up as wide as the owner and centred on it.
void open_line_editor(item& owner, std::unique_ptr<pop_up_widget>& holder, const std::string& text, int32_t text_mode,
                      const event_callback& on_editor);

// Creates the editor pop-up of `owner` in `holder` with the callback and no margin; the caller places it.
pop_up_widget& create_editor_pop_up(item& owner, std::unique_ptr<pop_up_widget>& holder,
                                    const event_callback& on_editor);

// Puts the editor in the pop-up, shows the pop-up for `owner` and starts editing.
void show_editor(item& owner, pop_up_widget& pop_up, label* editor);

// Takes the pop-up down (if it is still the host's pop-up) and destroys it.
void close_editor(std::unique_ptr<pop_up_widget>& holder);

// Gives the focus back to `owner` when nothing holds it.
void refocus(item& owner);

// A typed text that starts with a finite number; false otherwise.
bool read_number(const std::string& text, double& value);

// Moves the system pointer to a point of the interface (used to hold it still during a drag).
void put_pointer_at(const item& owner, point ui);

// The pixel offset of `value` along `length` pixels of a span starting at `min_value`: 0 when the span or the
// length is empty or the value is not finite, otherwise within [0, length].
int32_t pointer_offset(double value, double min_value, double span, int32_t length);

// The fill width of a bar whose inside is `inside` pixels: full at or above the maximum or when the span is
// empty, otherwise in proportion to the value, always within [0, inside].
int32_t fill_pixels(double value, double min_value, double max_value, int32_t inside);

// A value_changed event from `owner`: its id, string id and type.
event value_changed_event(const item& owner);

// Sends a value event of `owner` with its flags and, when given, copies of the undo and redo events.
void send_value(item& owner, event value, bool need_remote_update, bool b_value, const event* undo = nullptr,
                const event* redo = nullptr);

// Reads the opening tag; when it is not `tag` the stream is put back where it was and false returned.
bool open_element(std::istream& in, const char* tag);

// Reads a 0/1 flag; the flag is kept when nothing can be read.
void read_flag(std::istream& in, bool& flag);

} // namespace slider_common

} // namespace vesk::vglui
