#pragma once

// The window-system interface of the system tools (cursor, keyboard state, synthetic keys, displays)
// answered by the GL window layer: installed when the layer starts, removed when it ends.
// What it implements: the cursor position (relative to the focused window's origin plus that origin),
// standard cursor shapes (arrow, I-beam, cross, sizes, hand; the others show the arrow), hiding the
// cursor, the held modifiers, synthetic keys delivered to the focused window as key messages, and the
// monitors with their current modes. What it does not: moving the pointer outside the program's windows.
//
// Threads: the main thread, as the system tools.

#include "vesk/system/os_window_system.h"

#include <memory>

namespace vesk::gl {

std::shared_ptr<system::os_window_system> make_glfw_window_system();

} // namespace vesk::gl
