// Depth-sensor mesher drawing (mesher_render.h).

#include "vesk/sg/mesher_render.h"

#include "vesk/gl/gfx_profile_scope.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/sg/depth_sensor_mesher.h"

#include <GL/glew.h>

#include <cmath>
#include <mutex>

namespace vesk::sg {

namespace {

// The buffer belongs to the mesher and is refilled by each draw: drawing threads take turns.
std::mutex buffer_mutex;

double edge_length(const vector3& a, const vector3& b)
{
    const vector3 d = a - b;
    return std::sqrt(d.dot(d));
}

void draw_buffer(const std::vector<gl::gl_vertex_t2f_n3f_v3f>& buffer, GLenum mode)
{
    if (buffer.empty())
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, buffer.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(buffer.size()));
    glPopClientAttrib();
}

} // namespace

void fill_mesher_points(mesher_arrays& a)
{
    auto& buffer = a.mesh_vertex_buffer;
    for (size_t i = 0; i < a.mesh_points.size(); ++i) {
        if (buffer.size() <= i)
            buffer.resize(i + 1);
        auto& record = buffer[i];
        record.x = static_cast<float>(a.mesh_points[i][0]);
        record.y = static_cast<float>(a.mesh_points[i][1]);
        record.z = static_cast<float>(a.mesh_points[i][2]);
        if (i < a.mesh_uvs.size()) {
            record.s = static_cast<float>(a.mesh_uvs[i][0]);
            record.t = static_cast<float>(a.mesh_uvs[i][0]);
        }
    }
    buffer.resize(a.mesh_points.size());
}

void fill_mesher_triangles(mesher_arrays& a, double max_triangle_length)
{
    auto& buffer = a.mesh_vertex_buffer;
    const int64_t count = static_cast<int64_t>(a.mesh_points.size());
    size_t n = 0;
    for (const auto& triangle : a.mesh_triangles) {
        bool inside = true;
        for (const int32_t index : triangle)
            inside = inside && index >= 0 && index < count;
        if (!inside)
            continue;
        const vector3& p0 = a.mesh_points[static_cast<size_t>(triangle[0])];
        const vector3& p1 = a.mesh_points[static_cast<size_t>(triangle[1])];
        const vector3& p2 = a.mesh_points[static_cast<size_t>(triangle[2])];
        if (max_triangle_length > 0.0 &&
            (edge_length(p0, p1) >= max_triangle_length || edge_length(p0, p2) >= max_triangle_length ||
             edge_length(p1, p2) >= max_triangle_length))
            continue;
        const vector3 normal = (p1 - p0).cross(p2 - p0);
        for (size_t k = 0; k < 3; ++k) {
            if (buffer.size() <= n + k)
                buffer.resize(n + k + 1);
            auto& record = buffer[n + k];
            const size_t index = static_cast<size_t>(triangle[k]);
            if (index < a.mesh_uvs.size()) {
                record.s = static_cast<float>(a.mesh_uvs[index][0]);
                record.t = static_cast<float>(a.mesh_uvs[index][1]);
            }
            record.nx = static_cast<float>(normal[0]);
            record.ny = static_cast<float>(normal[1]);
            record.nz = static_cast<float>(normal[2]);
            const vector3& p = a.mesh_points[index];
            record.x = static_cast<float>(p[0]);
            record.y = static_cast<float>(p[1]);
            record.z = static_cast<float>(p[2]);
        }
        n += 3;
    }
    buffer.resize(n);
}

void render_mesher_points(depth_sensor_mesher& mesher)
{
    if (!(mesher.get_opacity() > 0.0))
        return;
    gl::gfx_profile_scope scope("sg_depth_sensor::render() - Render Points");
    std::lock_guard<std::mutex> lock(buffer_mutex);
    fill_mesher_points(mesher.mesh);
    gl::state_keeper keep_size(gl::graphic_state::point_size);
    gl::state_keeper keep_colour(gl::graphic_state::current_color);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    glPointSize(static_cast<float>(mesher.point_size));
    draw_buffer(mesher.mesh.mesh_vertex_buffer, GL_POINTS);
}

void render_mesher_triangles(depth_sensor_mesher& mesher)
{
    if (!(mesher.get_opacity() > 0.0))
        return;
    gl::gfx_profile_scope scope("sg_depth_sensor::render() - Render Triangles");
    std::lock_guard<std::mutex> lock(buffer_mutex);
    fill_mesher_triangles(mesher.mesh, mesher.max_triangle_length);
    draw_buffer(mesher.mesh.mesh_vertex_buffer, GL_TRIANGLES);
}

} // namespace vesk::sg
