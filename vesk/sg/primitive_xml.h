#pragma once

// Reading and writing a primitive's element (each kind's own element around the base element). These are the
// calls the scene reader and writer make for every primitive.
//
// write_primitive reports a failed stream: false, and one ERROR line naming the primitive and telling the
// user to check the disk (the project file is then incomplete and must not replace the previous one).
//
// Threads: the caller's (the main thread for scene files).

#include <iosfwd>

namespace vesk::sg {

class primitive;

std::istream& read_primitive(std::istream& in, primitive& p);
bool write_primitive(std::ostream& out, const primitive& p, bool with_children = true);

} // namespace vesk::sg
