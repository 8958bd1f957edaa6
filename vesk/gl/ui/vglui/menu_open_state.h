#pragma once

// The menu-open state that menu bars and contextual menus share with the interface: whether a menu is open
// and which menu bar opened it. When the running host is the interface, its own state is read and set;
// under any other host (tests, tools) a process-wide stand-in keeps it.
//
// Threads: the thread that runs the UI.

namespace vesk::vglui {

class container;

namespace menu_open_state {
bool is_open();
// The bar that opened the current menu (null when none or when no menu is open).
container* open_bar();
void set(bool open, container* bar);
} // namespace menu_open_state

} // namespace vesk::vglui
