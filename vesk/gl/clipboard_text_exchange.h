#pragma once

// What the engine clipboard asks of the window system's clipboard: plain text in and out. The window
// layer's implementation is GLFW's clipboard on X11 (linux/clipboard_glfw.h); a null exchange (no window
// system) makes the engine clipboard a private one.
//
// Threads: the main thread.

#include <cstdint>
#include <optional>
#include <string>

namespace vesk::gl {

class clipboard_text_exchange {
public:
    virtual ~clipboard_text_exchange() = default;

    // The id of a private clipboard format registered under that name (0 when none can be registered).
    virtual uint32_t register_format(const std::string& name) = 0;
    // False when the window system's clipboard cannot be used now.
    virtual bool is_available() = 0;
    // Takes the clipboard and leaves it without content.
    virtual void empty() = 0;
    // Puts the text on the clipboard (after empty).
    virtual void set_text(const std::string& text) = 0;
    // The clipboard's text; nothing when it holds no text (an empty text counts as none).
    virtual std::optional<std::string> get_text() = 0;
};

} // namespace vesk::gl
