#pragma once

// The window system's clipboard for the engine clipboard: GLFW's clipboard on X11 (the CLIPBOARD
// selection), plain UTF-8 text.
// What it implements: putting text there (the program then owns the selection and serves it to other
// applications while its window layer pumps events), reading the text another application holds,
// emptying (the program takes the selection with no text, so other applications find nothing to paste),
// private format ids numbered from 0xC000 by name.
// What it reports as unavailable: everything, when there is no X display; the engine clipboard then
// keeps its content to itself.
//
// Threads: the main thread, under the window layer's lock.

#include "vesk/gl/clipboard_text_exchange.h"

#include <memory>

namespace vesk::gl {

std::shared_ptr<clipboard_text_exchange> make_glfw_clipboard();

} // namespace vesk::gl
