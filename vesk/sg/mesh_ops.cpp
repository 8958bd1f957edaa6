// Model mesh operations (mesh_ops.h).

#include "vesk/sg/mesh_ops.h"

#include "vesk/sg/mesh.h"

#include <algorithm>

namespace vesk::sg {

namespace {

vector3 vertex_normal(const model_3d& model, int32_t v)
{
    vector3 sum{{0.0, 0.0, 0.0}};
    for (int32_t f = 0; f < model.get_face_count(); ++f)
        for (const int32_t h : model.face_halfedges(f))
            if (model.get_halfedge_vertex(h) == v) {
                sum = sum + model.get_face_normal(f);
                break;
            }
    return vector3_normalized(sum);
}

vector3 edge_normal(const model_3d& model, int32_t halfedge)
{
    vector3 sum{{0.0, 0.0, 0.0}};
    for (const int32_t h : {halfedge, model_3d::get_opposite_halfedge(halfedge)})
        if (model.is_valid_halfedge(h) && !model.is_boundary_halfedge(h))
            sum = sum + model.get_face_normal(model.get_halfedge_face(h));
    return vector3_normalized(sum);
}

} // namespace

void evaluate_surface_points(const model_3d& model, const std::vector<surface_reference>& references,
                             std::vector<vector3>& positions, std::vector<vector3>& normals)
{
    positions.clear();
    normals.clear();
    for (const surface_reference& reference : references) {
        vector3 position{{0.0, 0.0, 0.0}};
        for (const surface_reference_entry& e : reference)
            if (model.is_valid_vertex(e.vertex))
                position = position + model.get_vertex_position(e.vertex) * e.weight;
        positions.push_back(position);
        vector3 normal{{0.0, 0.0, 0.0}};
        if (reference.size() == 1) {
            if (model.is_valid_vertex(reference[0].vertex))
                normal = vertex_normal(model, reference[0].vertex);
        } else if (reference.size() == 2) {
            // The edge of the first entry's half-edge (an edge is a pair of half-edges).
            const int32_t h = reference[0].element / 2 * 2;
            if (model.is_valid_halfedge(h))
                normal = edge_normal(model, h);
        } else if (reference.size() >= 3) {
            const int32_t h = reference[0].element;
            if (model.is_valid_halfedge(h) && !model.is_boundary_halfedge(h))
                normal = model.get_face_normal(model.get_halfedge_face(h));
        }
        normals.push_back(normal);
    }
}

void set_positions(model_3d& model, const std::vector<vector3>& positions)
{
    const int32_t n = std::min(model.get_vertex_count(), static_cast<int32_t>(positions.size()));
    for (int32_t v = 0; v < n; ++v)
        model.get_vertex_position(v) = positions[static_cast<size_t>(v)];
    if (n > 0)
        flag_geometry_modified(model);
}

void flag_geometry_modified(model_3d& model)
{
    model.solid_list_dirty = true;
    model.normals_list_dirty = true;
}

} // namespace vesk::sg
