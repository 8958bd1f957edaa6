#pragma once

// The smaller drawing steps of the scene passes: the ground grid, the world axes, the primitives' overlays,
// object outlines and the silhouette strips along open mesh edges. Each keeps the GL states it changes and
// puts them back.
//
// Threads: the thread that holds the GL context.

#include "vesk/math/matrix.h"
#include "vesk/sg/scene_renderer_frame.h"

#include <array>
#include <vector>

namespace vesk::sg {

class model_3d;
class primitive;
class view_control;

// 41 x 41 lines of spacing 1 over -20..20 on the ground (y = 0), then the two axes three times as thick.
void draw_ground_grid(double opacity);
// Three unit lines in red, green and blue from a point 1 % towards the viewer from the origin.
void draw_axis(double opacity);
// Point size 5, line width 1, each visible primitive's overlay in the view.
void draw_primitive_overlays(const std::vector<primitive*>& list, view_control& view,
                             const math::matrix<3, 4, double>& parent, const sg_render_settings& settings);

// The hidden-line pre-pass: the visible objects' depth, colour writes off, polygons filled; the GL states
// are put back (depth test left on).
void render_depth_prepass(const std::vector<primitive*>& list);

// One strip vertex: colour then position.
struct strip_vertex {
    float color[4];
    float position[3];
};
// The two triangles per open edge of a mesh (an edge with a missing facet on one side), w wide on the side
// the facet normal and edge direction give, coloured (0, 0, 0, value).
std::vector<strip_vertex> silhouette_strip_vertices(const model_3d& mesh, double width, double value);
void draw_mesh_silhouette_strips(const model_3d& mesh, double width, double value);

} // namespace vesk::sg
