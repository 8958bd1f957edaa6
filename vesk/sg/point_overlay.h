#pragma once

// Point overlays of the selected primitive in the editor's point display mode: its model's vertices and its
// rigid points with their labels. The renderer sets point sizes and colours before each call (points: 4,
// (0.5, 0.5, 0, 1); vertices: 5, (1, 0, b, 1)); the rigid-point calls take the matrices the renderer captured.
//
//   render_points ............. the model's vertices with their colours and texture coordinates (a depth-sensor
//                               mesher draws its own points instead)
//   render_vertices ........... plain points, then the colour (1, 1, 1, 1)
//   render_rigid_points ....... own points (selected yellow, others green), labels "R<i>" or "C<i>/ID<id>"
//   render_rigid_points_tree .. own and visible descendants' points; with "RTC Discard Parent Points" the own
//                               points magenta apart, labels "C:<i>/ID:<id>" or "R:<i>"
//
// Labels are computed by the functions below (tests read them) and drawn with the engine's label font where
// the projected depth lies in [0, 1]; a point whose clip w is 0 gets no label.
//
// Threads: the thread whose GL context is current.

#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/sg/primitive_data.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::sg {

class primitive;

struct overlay_matrices {
    double modelview[16];  // GL column order
    double projection[16]; // GL column order
    int viewport[4];       // x, y, width, height
};

// Screen position and depth of a point through the matrices; nothing when clip w is 0.
struct label_projection {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
    bool visible() const { return depth >= 0.0 && depth <= 1.0; }
};
std::optional<label_projection> project_label(const overlay_matrices& m, const vector3& p);

std::string rigid_point_label(int index, int32_t id);
// Tree labels: own (discard on) entries and tree entries; empty for no label.
std::string rigid_point_tree_label(int index, int32_t id, bool own_entry, int own_count, bool discard_parent_points);

// The coloured dots of render_rigid_points_tree in draw order (own entries first when discard is on).
std::vector<gl::gl_vertex_c4f_v3f> rigid_point_tree_dots(primitive& p, bool discard_parent_points);

// Draws a label with the label font ("tahoma", 12, bottom-left aligned) at (x, y) of an orthographic projection
// of the viewport (0 .. width, height .. 0), in the current colour, with filled polygons.
void draw_overlay_label(const std::string& text, double x, double y, const overlay_matrices& m);

void render_points(primitive& p);
void render_vertices(primitive& p);
void render_rigid_points(primitive& p, const overlay_matrices& m);
// discard_parent_points: menu setting 27 "RTC Discard Parent Points".
void render_rigid_points_tree(primitive& p, const overlay_matrices& m, bool discard_parent_points);

} // namespace vesk::sg
