#pragma once

// The Wavefront OBJ reader: positions ("v"), texture coordinates ("vt", two values, a third dropped),
// normals ("vn") and polygon faces ("f") whose corners keep their texture and normal indices. Materials,
// groups, objects and smoothing groups are not read.
//
// Two stages: parse reads the whole text into plain lists and checks every index; only a file that
// passes becomes the model, so a faulty file adds nothing.
//   - A corner is "p", "p/t", "p//n" or "p/t/n" with 1-based indices; an index written 0 counts as not
//     given. A negative (relative) index or one beyond its list fails the whole file.
//   - Blanks, tabs and carriage returns between corners and at the end of a face line are skipped alike.
//   - Any other record, comment or unknown token skips the rest of its line.
//   - Text that is not a number where one is expected ends the parse there; what was read before it is
//     used (the index check still applies).
//
// Threads: a value; no locking.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/math/vector/vector.h"

namespace vesk::sg {

class model_3d;

class obj_reader {
public:
    struct face {
        // Offsets into `corner_indices` of this face's position, texture and normal indices (1-based).
        uint32_t first = 0;
        uint32_t position_count = 0;
        uint32_t texture_count = 0;
        uint32_t normal_count = 0;
    };

    // False when an index fails the check.
    bool parse(std::string_view text);

    // Adds the parsed content to the model: vertices, normals, texture coordinates (u, v, 0), then each
    // face with its wedges. A face with fewer than three distinct corners is left out.
    void build(model_3d& model) const;

    std::vector<math::vector<3, double>> positions;
    std::vector<math::vector<2, double>> texture_coordinates;
    std::vector<math::vector<3, double>> normals;
    std::vector<face> faces;
    // Per face: its position indices, then its texture indices, then its normal indices.
    std::vector<uint64_t> corner_indices;

private:
    bool check_indices() const;
};

} // namespace vesk::sg
