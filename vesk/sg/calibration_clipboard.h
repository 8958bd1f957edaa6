#pragma once

// Copying a display's calibration (its current projector key) to another display through the engine
// clipboard (vesk/gl/clipboard.h).
//
//   copy_calibration_preset ...... the display's current projector key as a "calibration preset" content
//   calibration_preset_text ...... the text a paste carries: only from a "calibration preset" content
//   paste_calibration_preset ..... merges the copied key's active points, or replaces the key, then re-applies
//
// Only a "calibration preset" content reaches the XML reader, and only up to max_calibration_preset_bytes:
// text that another program put on the system clipboard becomes a plain-text content and is never read as a
// preset, and an over-long text is refused with a log line before it is parsed. Events that arrive from the
// network neither copy nor paste (the panel checks that before calling these).
//
// Content: type "calibration preset", tree "root" holding "pak_stream" with "p_id", "pak_id", "pak_type" and
// "data" (the key's <pak> text).
//
// Threads: main thread (the clipboard's).

#include <cstddef>
#include <string>

namespace vesk::gl {
class clipboard_data;
}

namespace vesk::sg {

class primitive;

inline constexpr const char* calibration_preset_type = "calibration preset";
// A key with hundreds of views and thousands of points stays well below this.
inline constexpr size_t max_calibration_preset_bytes = 16u << 20;

enum class calibration_paste_mode : int {
    cancel = 0,  // nothing changes in the key; the view is applied again
    replace = 1, // the key reads the copied text (its id kept)
    merge = 2,   // the copied view's active points are appended to the current view's
};

// False (clipboard unchanged) unless the target is a projector, camera or moving light with a projector key.
bool copy_calibration_preset(const primitive& target);
// The content built for a target (empty type name when it has no projector key).
gl::clipboard_data make_calibration_preset_content(const primitive& target);
// The text of the content's tree when it is a non-empty "calibration preset" within the size bound, else "".
std::string calibration_preset_text(const gl::clipboard_data& content);
// The current clipboard content's preset text ("" when it holds no preset).
std::string read_calibration_preset_clipboard();
// Applies the copied text to the target. False, nothing changed, for an empty or over-long text, a text that
// is not a preset tree, a target that is no display, or a key type other than the copied one.
bool paste_calibration_preset(primitive& target, calibration_paste_mode mode, const std::string& text);

} // namespace vesk::sg
