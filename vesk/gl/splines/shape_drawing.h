#pragma once

// The drawing steps of the mask shapes, all with coloured vertices (gl_vertex_c4f_v3f, z = 0) through
// GFX::draw_vertex_array, in the caller's projection (the effect's unit square). Point lists here hold
// ABSOLUTE handles (bezier_shape::to_absolute). A segment i runs to (i + 1) mod n.
//
// Threads: the render thread owning the effect's GL context (compatibility profile).

#include "vesk/gl/splines/control_point.h"
#include "vesk/gl/splines/shape_drawing_options.h"

#include <vector>

namespace vesk::gl::splines {

using shape_colour = shape_drawing_options::colour;

// B(t) of segment i of an absolute point list.
math::vector<2, double> segment_point(const std::vector<control_point<2>>& points, size_t i, double t);
// Halfway between the chord midpoint of segment i and B(0.5).
math::vector<2, double> segment_bulge(const std::vector<control_point<2>>& points, size_t i);

// 26 samples per segment as a line loop (closed) or strip (open, no closing segment).
void draw_shape_outline(const std::vector<control_point<2>>& points, const shape_colour& colour, bool closed);
// Each point with its handles (a strip in-handle, point, out-handle), the centroid cross, then all as points.
void draw_control_points(const std::vector<control_point<2>>& points, const shape_colour& colour,
                         const shape_colour& selected_colour, const math::vector<2, double>& centre);
void draw_centroid_cross(const math::vector<2, double>& centre, const shape_colour& colour);
// The inside: one fan per segment (bulge, chord, 51 curve samples) and a fan of the positions.
void fill_shape(const std::vector<control_point<2>>& points, const shape_drawing_options& options);
// One strip between the outline and the offset outline, inside colour to outside colour; nothing when the
// two lists differ in size.
void draw_soft_band(const std::vector<control_point<2>>& points, const std::vector<control_point<2>>& outer,
                    const shape_drawing_options& options);
// The fuzzy band of one rectangle edge: nine vertices, the inner edge cut in thirds, the outer in quarters.
void draw_edge_band(const math::vector<2, double>& start, const math::vector<2, double>& end,
                    const math::vector<2, double>& outer_start, const math::vector<2, double>& outer_end,
                    const shape_colour& inner_colour, const shape_colour& outer_colour);

} // namespace vesk::gl::splines
