#pragma once

// One source of a Composer clip: the layer drawn into the clip's texture, and the blend mode and alpha it is
// drawn with when the composer does not keep each source's own ones.
//
// Text form (inside <composer_source_iter_v2>):
//   "<layer_parameters>\n<id> " id " </id>\n<blend_mode> " mode " </blend_mode>\n<alpha> " alpha " </alpha>\n"
//   "</layer_parameters>\n"
// Threads: a value; the main thread edits and stores it, the drawing thread reads it.

#include <cstdint>
#include <iosfwd>

namespace vesk::show {

struct layer_parameters {
    int32_t id = -1;        // source layer; -1 for none
    int32_t blend_mode = 1; // the clips' blend-mode numbering, 1 "Mix" to 25 "Luminosity"
    double alpha = 1.0;     // 0 to 1

    bool operator==(const layer_parameters&) const = default;
};

// Reads one <layer_parameters> element; when the next token is something else the stream is put back and
// the source is left as it was. Fields may come in any order; unknown tokens are skipped.
std::istream& read_layer_parameters(std::istream& in, layer_parameters& source);
// The element above, its last line included.
std::ostream& write_layer_parameters(std::ostream& out, const layer_parameters& source);

} // namespace vesk::show
