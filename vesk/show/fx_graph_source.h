#pragma once

// The effect graph an FX Graph clip (type 19) runs, with the layer chosen for each of the graph's texture
// sources and the graph parameters whose values the clip holds itself.
//
// Text form:
//   "<fxts>\n<fxtid>\n" graph "\n</fxtid>\n<fxtsrcs>\n" ("<fxtsrc_iter>\n" key " " value "</fxtsrc_iter>\n")*
//   "\n</fxtsrcs>\n<unlinked_sources>\n" ("<unlinked_source>\n" id "\n</unlinked_source>\n")*
//   "\n</unlinked_sources>\n\n</fxts>\n"
// Threads: a value; the main thread edits, reads and writes it.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>

namespace vesk::show {

struct fx_graph_source {
    int32_t graph_id = -1;              // -1 = none
    std::map<int32_t, int32_t> sources; // texture-source module id -> layer id (-1 = "No source")
    // Graph parameter ids 20000000 + module id x 256 + index; read as signed 32-bit values.
    std::set<int64_t> unlinked_sources;

    bool operator==(const fx_graph_source&) const = default;
};

// Peek-reads one <fxts> element; sources are cleared on entry, unlinked_sources when its list is read.
std::istream& read_fx_graph_source(std::istream& in, fx_graph_source& source);
std::ostream& write_fx_graph_source(std::ostream& out, const fx_graph_source& source);

} // namespace vesk::show
