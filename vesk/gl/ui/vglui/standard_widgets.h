#pragma once

// The root tags of the standard widgets ("<button>", "<slider>", "<list>" ...) for the item factory, so that a
// container reads every widget class back from its text form. Each class registers its own tags; this calls
// them all. The interface does it when it is built; calling it again does nothing.
//
// Threads: the thread that starts the UI, before any text is read.

namespace vesk::vglui {

void register_standard_widgets();

} // namespace vesk::vglui
