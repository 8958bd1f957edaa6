#pragma once

// Reading and writing a primitive's element (each kind's own element around the base element). These are the
// calls the scene reader and writer make for every primitive.
//
// write_primitive reports a failed stream: false, and one ERROR line naming the primitive and telling the
// user to check the disk (the project file is then incomplete and must not replace the previous one).
//
// Threads: the caller's (the main thread for scene files).

#include <functional>
#include <iosfwd>

namespace vesk::sg {

class primitive;

std::istream& read_primitive(std::istream& in, primitive& p);
bool write_primitive(std::ostream& out, const primitive& p, bool with_children = true);

// Tracker points of files without "<id_version>" hold old light-tracker code values; this turns them into display
// ids. Light tracking installs its own table at start-up; the default knows the code pattern 69, 71, 73, ... ->
// 1, 2, 3, ... and logs any other code (kept as it is). An empty function puts the default back.
void set_light_tracker_id_converter(std::function<int(int)> converter);

} // namespace vesk::sg
