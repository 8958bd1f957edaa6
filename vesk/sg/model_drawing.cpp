// Model drawing records and points (model_drawing.h).

#include "vesk/sg/model_drawing.h"

#include "vesk/gl/state_keeper.h"
#include "vesk/sg/mesh.h"

#include <GL/glew.h>

namespace vesk::sg {

namespace {

// Whether every corner of the face has an index inside the array (walking until the loop closes or breaks).
template <class index_of>
bool every_corner_has(const model_3d& model, int32_t f, size_t size, index_of index)
{
    const int32_t first = model.get_face_halfedge(f);
    if (!model.is_valid_halfedge(first) || size == 0)
        return false;
    int32_t h = first;
    int32_t steps = 0;
    do {
        const int32_t i = index(h);
        if (i < 0 || static_cast<size_t>(i) >= size)
            return false;
        h = model.get_next_halfedge(h);
    } while (h != first && h >= 0 && model.is_valid_halfedge(h) && ++steps <= model.get_halfedge_count());
    return true;
}

const vector3& position_of(const model_3d& model, int32_t v, const std::vector<vector3>* positions)
{
    if (positions != nullptr && v >= 0 && static_cast<size_t>(v) < positions->size())
        return (*positions)[static_cast<size_t>(v)];
    return model.get_vertex_position(v);
}

} // namespace

void build_triangles(const model_3d& model, std::vector<gl::gl_vertex_t2f_n3f_v3f>& out,
                     const std::vector<vector3>* positions)
{
    out.clear();
    for (int32_t f = 0; f < model.get_face_count(); ++f) {
        const bool normals =
            every_corner_has(model, f, model.normals.size(), [&](int32_t h) { return model.get_normal_wedge(h); });
        const bool texcoords =
            every_corner_has(model, f, model.texcoords.size(), [&](int32_t h) { return model.get_texcoord_wedge(h); });
        for (const auto& t : model.face_triangles(f)) {
            for (const int32_t h : {t.h0, t.h1, t.h2}) {
                gl::gl_vertex_t2f_n3f_v3f record;
                if (texcoords) {
                    const vector3& uv = model.texcoords[static_cast<size_t>(model.get_texcoord_wedge(h))];
                    record.s = static_cast<float>(uv[0]);
                    record.t = static_cast<float>(uv[1]);
                }
                if (normals) {
                    const vector3& n = model.normals[static_cast<size_t>(model.get_normal_wedge(h))];
                    record.nx = static_cast<float>(n[0]);
                    record.ny = static_cast<float>(n[1]);
                    record.nz = static_cast<float>(n[2]);
                }
                const vector3& p = position_of(model, model.get_halfedge_vertex(h), positions);
                record.x = static_cast<float>(p[0]);
                record.y = static_cast<float>(p[1]);
                record.z = static_cast<float>(p[2]);
                out.push_back(record);
            }
        }
    }
}

model_point_records build_points(const model_3d& model, const std::vector<vector3>* positions)
{
    model_point_records result;
    const int32_t count = model.get_vertex_count();
    result.has_colour = static_cast<bool>(model.vertex_colors);
    // Per-vertex texture coordinates: one entry per vertex in the model's texture-coordinate list.
    result.has_texcoord = count > 0 && model.texcoords.size() == static_cast<size_t>(count);
    result.records.resize(static_cast<size_t>(count));
    for (int32_t v = 0; v < count; ++v) {
        gl::gl_vertex_c4f_t2f_v3f& record = result.records[static_cast<size_t>(v)];
        if (result.has_colour) {
            const vector3& c = model.vertex_colors[static_cast<size_t>(v)];
            record.r = static_cast<float>(c[0] / 255.0);
            record.g = static_cast<float>(c[1] / 255.0);
            record.b = static_cast<float>(c[2] / 255.0);
            record.a = 1.0f;
        }
        if (result.has_texcoord) {
            record.s = static_cast<float>(model.texcoords[static_cast<size_t>(v)][0]);
            record.t = static_cast<float>(model.texcoords[static_cast<size_t>(v)][1]);
        }
        const vector3& p = position_of(model, v, positions);
        record.x = static_cast<float>(p[0]);
        record.y = static_cast<float>(p[1]);
        record.z = static_cast<float>(p[2]);
    }
    return result;
}

void render_points(const model_3d& model, const std::vector<vector3>* positions)
{
    const model_point_records points = build_points(model, positions);
    if (points.records.empty())
        return;
    gl::state_keeper keep_smooth(gl::graphic_state::point_smooth);
    glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    for (const auto& r : points.records) {
        if (points.has_colour)
            glColor4f(r.r, r.g, r.b, r.a);
        if (points.has_texcoord)
            glTexCoord2f(r.s, r.t);
        glVertex3f(r.x, r.y, r.z);
    }
    glEnd();
}

void render_plain_points(const model_3d& model)
{
    gl::state_keeper keep_smooth(gl::graphic_state::point_smooth);
    glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    for (const vector3& p : model.get_positions())
        glVertex3d(p[0], p[1], p[2]);
    glEnd();
    glColor4d(1.0, 1.0, 1.0, 1.0);
}

} // namespace vesk::sg
