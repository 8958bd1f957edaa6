#pragma once

// A diagnostic report of the GL bindings that most often go wrong in a renderer that mixes fixed-function
// state and buffer objects: what the first eight texture units have enabled and bound, which client arrays
// are on, which buffers are bound and the vertex-buffer bindings of the current vertex array. The report is
// taken between glPushAttrib(GL_ALL_ATTRIB_BITS) and glPopAttrib and changes nothing.
//
// Flags are "y" or "n", numbers unsigned decimal. A query the context rejects reads 0 ("n"); on a core
// profile context the fixed-function queries (texture enables, client arrays, the attribute stack) are not
// made at all, so the dump raises no GL error there.
//
// Threads: the thread whose context is reported; standard output is shared, so other writers' lines may
// come between report lines.

#include <iosfwd>

namespace vesk::gl {

// Writes the report to out, each line flushed.
void dump_state(std::ostream& out);
// The report on standard output (the "Dump OpenGL state" button).
void dump_gl_state();

} // namespace vesk::gl
