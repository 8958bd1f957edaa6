#pragma once

// Model drawing with the fixed-function pipeline (mesh_drawing.cpp holds the model's own draw operations):
// the triangle records of a model, its points with colours and texture coordinates, and its plain points.
//
//   build_triangles ..... three t2f_n3f_v3f records per fan triangle (c0, c1, c2), (c0, c2, c3), ...; a face
//                         whose corners do not all have a normal gets (0, 0, 1) on every corner (likewise
//                         (0, 0) for texture coordinates); a positions override shorter than the vertex list
//                         gives way to the model's own position for the vertices it does not reach
//   build_points ........ vertex records: colour (0-255 scaled) when every vertex has one, (u, v) when the
//                         texture-coordinate count equals the vertex count
//   render_points ....... build_points as GL_POINTS with point smoothing on
//   render_plain_points . the positions as GL_POINTS, then the colour (1, 1, 1, 1)
//
// Threads: the thread whose GL context is current (the builders need none).

#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/sg/primitive_data.h"

#include <vector>

namespace vesk::sg {

class model_3d;

void build_triangles(const model_3d& model, std::vector<gl::gl_vertex_t2f_n3f_v3f>& out,
                     const std::vector<vector3>* positions = nullptr);

struct model_point_records {
    bool has_colour = false;
    bool has_texcoord = false;
    std::vector<gl::gl_vertex_c4f_t2f_v3f> records; // colour and texture coordinate as the flags say
};
model_point_records build_points(const model_3d& model, const std::vector<vector3>* positions = nullptr);

void render_points(const model_3d& model, const std::vector<vector3>* positions = nullptr);
void render_plain_points(const model_3d& model);

} // namespace vesk::sg
