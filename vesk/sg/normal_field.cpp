#include "vesk/sg/normal_field.h"

namespace vesk::sg {

property_handle<vector3> compute_edge_normals(model_3d& model, const property_handle<vector3>& face_normals)
{
    property_handle<vector3> field = model.edge_properties().add_property(vector3{});
    for (int32_t e = 0; e < model.get_edge_count(); ++e) {
        int32_t h = 2 * e;
        if (!model.is_valid_face(model.get_halfedge_face(h)))
            h ^= 1;
        vector3 sum{};
        if (const int32_t f = model.get_halfedge_face(h); model.is_valid_face(f))
            sum = sum + face_normals[static_cast<size_t>(f)];
        if (const int32_t g = model.get_halfedge_face(h ^ 1); model.is_valid_face(g))
            sum = sum + face_normals[static_cast<size_t>(g)];
        field[static_cast<size_t>(e)] = vector3_normalized(sum);
    }
    return field;
}

property_handle<vector3> compute_vertex_normals(model_3d& model, const property_handle<vector3>& face_normals)
{
    property_handle<vector3> field = model.vertex_properties().add_property(vector3{});
    const int32_t bound = model.get_halfedge_count();
    for (int32_t v = 0; v < model.get_vertex_count(); ++v) {
        const int32_t start = model.get_vertex_halfedge(v);
        if (!model.is_valid_halfedge(start))
            continue;
        const auto turn = [&model](int32_t h) { return model.get_prev_halfedge(h) ^ 1; };
        // The first outgoing halfedge with a face; a walk back to the start finds none. Each walk is bounded by
        // the halfedge count, so a damaged loop cannot keep it going.
        int32_t h0 = start;
        int32_t steps = 0;
        while (!model.is_valid_face(model.get_halfedge_face(h0)) && steps++ < bound) {
            h0 = turn(h0);
            if (h0 == start || !model.is_valid_halfedge(h0))
                break;
        }
        if (!model.is_valid_halfedge(h0) || !model.is_valid_face(model.get_halfedge_face(h0)))
            continue;
        vector3 sum{};
        int32_t h = h0;
        steps = 0;
        do {
            if (const int32_t f = model.get_halfedge_face(h); model.is_valid_face(f))
                sum = sum + face_normals[static_cast<size_t>(f)];
            h = turn(h);
        } while (h != h0 && model.is_valid_halfedge(h) && ++steps < bound);
        field[static_cast<size_t>(v)] = vector3_normalized(sum);
    }
    return field;
}

} // namespace vesk::sg
