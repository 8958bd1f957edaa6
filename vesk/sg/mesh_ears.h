#pragma once

// The two questions the ear clipping of a polygon face asks of a model (halfedge records of mesh_connectivity.h).
//
// corner_area_vector(h): for the corner at the source of h, with P0 = source(h), Pp = source(prev(h)) and
// Pn = source(next(h)), the vector 1/2 (P0 - Pp) x (Pn - Pp): the normal of the corner triangle (Pp, P0, Pn)
// for a counter-clockwise face, its length the triangle's area.
//
// find_best_ear(face, normal): the halfedge of the corner that is the best ear of the face, or -1. A corner
// qualifies when it is convex (normal . corner_area_vector > 1e-8) and no corner of the face lies strictly
// inside its triangle (all three edge tests above 1e-8 along the normal). Among those the one whose triangle
// is the most equilateral wins, by a b c / (8 (s - a)(s - b)(s - c)) (1 for an equilateral triangle, growing
// as it thins); on equal measures the first corner visited from the face's halfedge wins. A degenerate
// corner (a zero side or collinear points, which make the measure infinite or undefined) never qualifies.
// -1 for an invalid face or first halfedge, or when no corner qualifies (a normal against the face).
//
// Threads: reads the model only.

#include "vesk/sg/mesh.h"

namespace vesk::sg {

vector3 corner_area_vector(const model_3d& model, int32_t halfedge);
int32_t find_best_ear(const model_3d& model, int32_t face, const vector3& normal);

} // namespace vesk::sg
