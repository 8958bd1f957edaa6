#pragma once

// What primitives ask of their model's box: the model's size against the primitive's scale, and the model
// vertex nearest to a mouse ray (vertex snapping) through each primitive's vertex hierarchy
// (bounding_box.h), built from its model on the first query and kept by the caller for the primitive's
// lifetime (it is not rebuilt when the model changes).
//
// Threads: the main thread, like the editor that asks; models are found through the library.

#include "vesk/sg/bounding_box.h"

#include <map>
#include <vector>

namespace vesk::sg {

class primitive;

// (max - min of the model's box) x factor x the primitive's freeze scale; false without a model.
bool get_model_extent(const primitive& p, const vector3& factor, vector3& size);

// Each scale component becomes wanted / extent, except where |extent| <= 0.001 (a flat model keeps that
// component); false without a model.
bool size_to_scale(const primitive& p, const vector3& wanted, vector3& scale);

// The model-space positions of every leaf the ray (model space) crosses; builds `leaves` from the model
// when it is empty. None for a zero direction (the hierarchy is still built).
std::vector<vector3> get_vertices_near_ray(const primitive& p, std::vector<bbox_leaf>& leaves, const vector3& origin,
                                           const vector3& direction);

// The hierarchies of the primitives asked so far, by primitive.
using vertex_hierarchies = std::map<const primitive*, std::vector<bbox_leaf>>;

// The candidate nearest to the world ray over the primitives (skipping null ones, those with opacity <= 0 and
// measurements): a display offers its eye and its look-at point, in its parent's space; any other primitive
// the positions of its leaves the ray crosses, in its own space. The distance is taken from the infinite
// line of the ray in that space. Sets the primitive and the world point of the nearest candidate and returns
// its index in its primitive's candidate list; 0, with both left as they were, when there is none.
int find_nearest_vertex(const std::vector<primitive*>& primitives, vertex_hierarchies& hierarchies,
                        const vector3& origin, const vector3& direction, primitive*& out_primitive, vector3& out_point);

} // namespace vesk::sg
