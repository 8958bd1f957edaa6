#pragma once

// Which item class a root tag of the toolkit's text form stands for, when a container reads its children
// back ("<widget>" -> widget, "<button>" -> button ...). The core registers its own classes ("<widget>" and
// "<container>" build a widget; "<item>" builds a custom item until the button class takes that tag over);
// every standard widget registers its tag with its class. A tag nobody registered goes to the host's
// loader (item_host::load_unknown_item), and an element nobody can build is skipped as a whole.
//
// Threads: register at start-up, before any text is read; lookups from the UI thread.

#include <cstdint>
#include <functional>
#include <string>

namespace vesk::vglui {

class item;

using item_creator = std::function<item*()>;

// Registers (or replaces) the creator of a root tag such as "<button>".
void register_item_creator(const std::string& root_tag, item_creator creator);
// A new item for the tag, null when no creator is registered (the core's own tags are always known).
item* create_item_for_tag(const std::string& root_tag);

} // namespace vesk::vglui
