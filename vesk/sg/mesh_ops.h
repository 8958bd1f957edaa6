#pragma once

// Model mesh operations beside the model's own (mesh.h: clear, triangulate_concave_faces; model_library.h:
// the part names of a loaded file):
//
//   evaluate_surface_points .. points tied to the surface by (element, vertex, weight) entries: the weighted
//                              sum of vertex positions; the normal of the vertex (one entry), of the edge of
//                              the first half-edge (two) or of its face (three or more); (0, 0, 0) for none
//   set_positions ............ the first vertex-count entries of the list become the positions, and the
//                              model's display lists are rebuilt
//   flag_geometry_modified ... the display lists are rebuilt on the next draw
//
// Threads: the thread that owns the model (a library model is edited only before it is shared, or on the
// drawing thread that owns its lists).

#include "vesk/sg/primitive_data.h"

#include <cstdint>
#include <vector>

namespace vesk::sg {

class model_3d;

struct surface_reference_entry {
    int32_t element = -1; // a half-edge of the model
    int32_t vertex = -1;
    double weight = 0.0;
};
using surface_reference = std::vector<surface_reference_entry>;

void evaluate_surface_points(const model_3d& model, const std::vector<surface_reference>& references,
                             std::vector<vector3>& positions, std::vector<vector3>& normals);
void set_positions(model_3d& model, const std::vector<vector3>& positions);
void flag_geometry_modified(model_3d& model);

} // namespace vesk::sg
