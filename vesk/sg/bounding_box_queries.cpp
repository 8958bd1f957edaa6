#include "vesk/sg/bounding_box_queries.h"

#include "vesk/math/matrix_functions.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/virtual_camera.h"

#include <cfloat>
#include <cmath>

namespace vesk::sg {

bool get_model_extent(const primitive& p, const vector3& factor, vector3& size)
{
    const auto model = p.get_model();
    if (!model)
        return false;
    const vector3 extent = model->bounding_box.max - model->bounding_box.min;
    for (int i = 0; i < 3; ++i)
        size[i] = extent[i] * factor[i] * p.get_scale_freeze()[i];
    return true;
}

bool size_to_scale(const primitive& p, const vector3& wanted, vector3& scale)
{
    vector3 extent;
    if (!get_model_extent(p, vector3{{1.0, 1.0, 1.0}}, extent))
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(extent[i]) > 0.001)
            scale[i] = wanted[i] / extent[i];
    return true;
}

std::vector<vector3> get_vertices_near_ray(const primitive& p, std::vector<bbox_leaf>& leaves, const vector3& origin,
                                           const vector3& direction)
{
    if (leaves.empty()) {
        const auto model = p.get_model();
        const bbox root = model ? make_bbox(model->bounding_box.min, model->bounding_box.max)
                                : make_bbox(vector3{}, vector3{{1.0, 1.0, 1.0}});
        if (model)
            build_bbox_hierarchy(root, 0, model->get_positions(), leaves);
    }
    return get_vertices_near_ray(leaves, origin, direction);
}

int find_nearest_vertex(const std::vector<primitive*>& primitives, vertex_hierarchies& hierarchies,
                        const vector3& origin, const vector3& direction, primitive*& out_primitive, vector3& out_point)
{
    double best = DBL_MAX;
    int result_index = 0;
    vector3 result_point{};
    matrix3x4 result_transformation = matrix3x4::identity();
    bool found = false;
    for (primitive* p : primitives) {
        if (p == nullptr || p->get_opacity() <= 0.0 || p->is_type_of(measurement_type))
            continue;
        const bool display = p->is_type_of(virtual_camera_type);
        const matrix3x4 m = display ? p->get_parent_world_matrix() : p->get_world_matrix(false);
        const matrix3x4 inverse = math::inverse_affine(m);
        const vector3 o = math::transform_point(inverse, origin);
        vector3 u{};
        for (int r = 0; r < 3; ++r)
            u[r] = inverse(r, 0) * direction[0] + inverse(r, 1) * direction[1] + inverse(r, 2) * direction[2];
        if (u.length() > 0.0)
            u *= 1.0 / u.length();
        std::vector<vector3> candidates;
        if (display) {
            if (const auto* camera = dynamic_cast<const virtual_camera*>(p)) {
                const view_control& view = camera->get_view_control();
                candidates.push_back(vector3{{view.frame(0, 3), view.frame(1, 3), view.frame(2, 3)}});
                candidates.push_back(view.get_look_at());
            }
        } else {
            candidates = get_vertices_near_ray(*p, hierarchies[p], o, u);
        }
        for (size_t k = 0; k < candidates.size(); ++k) {
            const double d = (candidates[k] - o).cross(u).length();
            if (d < best) {
                best = d;
                out_primitive = p;
                result_point = candidates[k];
                result_index = static_cast<int>(k);
                result_transformation = m;
                found = true;
            }
        }
    }
    if (found)
        out_point = math::transform_point(result_transformation, result_point);
    return result_index;
}

} // namespace vesk::sg
