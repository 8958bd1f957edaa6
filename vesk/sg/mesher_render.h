#pragma once

// Depth-sensor mesher drawing: `depth_sensor_mesher::render` (the standard transform, then the triangle mesh
// with `mre`, else the points) through one vertex buffer kept between frames, and the two fillings of that
// buffer, which tests read without GL.
//
//   fill_mesher_points ..... a record per point; both texture coordinates take the pair's first value (u);
//                            points beyond the pairs keep their records' older coordinates
//   fill_mesher_triangles .. three records per triangle whose indices lie in [0, points) and whose edges are
//                            all shorter than maxtl (when above 0); the face normal unnormalised
//
// The mesh arrays (`mesh_points`, `mesh_uvs`, `mesh_triangles`) are filled by the mesher's update (the
// depth-sensor side) on the thread that draws it.
//
// Threads: the thread whose GL context is current; drawing threads take turns with the buffer (one mutex for
// every mesher: they are few and small).

#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/sg/primitive_data.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vesk::sg {

class depth_sensor_mesher;

struct mesher_arrays {
    std::vector<vector3> mesh_points;
    std::vector<vector2> mesh_uvs;
    std::vector<std::array<int32_t, 3>> mesh_triangles;
    std::vector<gl::gl_vertex_t2f_n3f_v3f> mesh_vertex_buffer;
};

void fill_mesher_points(mesher_arrays& arrays);
void fill_mesher_triangles(mesher_arrays& arrays, double max_triangle_length);

void render_mesher_points(depth_sensor_mesher& mesher);
void render_mesher_triangles(depth_sensor_mesher& mesher);

} // namespace vesk::sg
