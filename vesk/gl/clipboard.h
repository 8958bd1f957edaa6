#pragma once

// The engine clipboard: one content for every copy and paste of the program. Producers put their own kinds
// of content there; a consumer pastes only a content whose type name it knows. Plain text ("text_type") is
// mirrored to the window system's clipboard, and text that another application copies becomes the engine
// content at the next get_content. The window system's clipboard decides which content is current: every
// engine content other than text empties it, so the engine content stays current until some text is
// copied anywhere.
//
// It lives in the GL layer because the window system's clipboard is reached through the window layer
// (GLFW on X11, linux/clipboard_glfw.h); the editors that copy and paste all stand above this layer.
//
// Threads: the main thread (the window layer's GLFW calls must run there); no lock.

#include "vesk/core/singleton.h"
#include "vesk/gl/clipboard_data.h"
#include "vesk/gl/clipboard_text_exchange.h"

#include <cstdint>
#include <memory>

namespace vesk::gl {

class clipboard : public singleton<clipboard> {
    friend class singleton<clipboard>;

public:
    static constexpr const char* format_name = "VESK_CLIPBOARD_FORMAT";

    // Makes a copy of the content current and updates the window system's clipboard: emptied, then the
    // text of a non-empty "text_type" content put there. Without a usable window-system clipboard only the
    // engine content changes.
    void set_content(const clipboard_data& content);
    // The current content, after taking over any text of the window system's clipboard (a fresh
    // "text_type" content, with a new id, on every call that finds text there).
    const clipboard_data& get_content();

    // Replaces the exchange with the window system (the window layer's by default; null: none).
    void set_text_exchange(std::shared_ptr<clipboard_text_exchange> exchange);
    uint32_t clipboard_format() const { return clipboard_format_; }

private:
    clipboard();
    ~clipboard() = default;

    clipboard_data content_;
    uint32_t clipboard_format_ = 0;
    std::shared_ptr<clipboard_text_exchange> exchange_;
};

} // namespace vesk::gl
