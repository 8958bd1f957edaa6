#pragma once

// Axis-aligned boxes: a model's bounding box and the flat vertex hierarchy that a primitive builds over
// its model's positions for vertex snapping (the nearest model vertex to a mouse ray).
//
// The hierarchy halves a box along x, y, z in turn until a box holds fewer than 500 positions. A
// position on the split plane goes to the lower half. A split that leaves one side empty (coincident
// positions, or positions that all fall on one side) ends the halving there: the node becomes a leaf
// with all its positions, so the build always ends.
//
// Threads: values; no locking.

#include "vesk/math/vector/vector.h"

#include <vector>

namespace vesk::sg {

using vector3 = math::vector<3, double>;

struct bbox {
    // The empty box: min (DBL_MAX, ...), max (-DBL_MAX, ...), not valid.
    bbox();

    void extend(const vector3& point);
    // The slab test against the infinite line through origin along direction (both ways).
    bool intersects_ray(const vector3& origin, const vector3& direction) const;

    vector3 min;
    vector3 max;
    bool valid = false;
};

struct bbox_leaf {
    bbox box;
    std::vector<vector3> positions;
};

// Below this many positions a node is a leaf.
inline constexpr size_t bbox_leaf_limit = 500;

// Root box: the empty box extended by lower and then upper corner.
bbox make_bbox(const vector3& lower, const vector3& upper);

// Appends the leaves of the hierarchy over the positions, starting to halve along `axis`.
void build_bbox_hierarchy(const bbox& box, int axis, const std::vector<vector3>& positions,
                          std::vector<bbox_leaf>& leaves);

// The positions of every leaf the ray crosses, in leaf order; none for a zero direction.
std::vector<vector3> get_vertices_near_ray(const std::vector<bbox_leaf>& leaves, const vector3& origin,
                                           const vector3& direction);

} // namespace vesk::sg
