#include "vesk/sg/bounding_box.h"

#include "vesk/sg/mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vesk::sg {

bbox::bbox() : min{{DBL_MAX, DBL_MAX, DBL_MAX}}, max{{-DBL_MAX, -DBL_MAX, -DBL_MAX}} {}

void bbox::extend(const vector3& point)
{
    for (int i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], point[i]);
        max[i] = std::max(max[i], point[i]);
    }
    valid = true;
}

bool bbox::intersects_ray(const vector3& origin, const vector3& direction) const
{
    double t_near = -DBL_MAX;
    double t_far = DBL_MAX;
    for (int i = 0; i < 3; ++i) {
        if (direction[i] == 0.0) {
            if (origin[i] < min[i] || origin[i] > max[i])
                return false;
            continue;
        }
        double t0 = (min[i] - origin[i]) / direction[i];
        double t1 = (max[i] - origin[i]) / direction[i];
        if (t0 > t1)
            std::swap(t0, t1);
        t_near = std::max(t_near, t0);
        t_far = std::min(t_far, t1);
        if (t_near > t_far)
            return false;
    }
    return true;
}

bbox make_bbox(const vector3& lower, const vector3& upper)
{
    bbox box;
    box.extend(lower);
    box.extend(upper);
    return box;
}

namespace {

bool inside(const bbox& box, const vector3& p)
{
    for (int i = 0; i < 3; ++i)
        if (p[i] < box.min[i] || p[i] > box.max[i])
            return false;
    return true;
}

} // namespace

void build_bbox_hierarchy(const bbox& box, int axis, const std::vector<vector3>& positions,
                          std::vector<bbox_leaf>& leaves)
{
    if (positions.empty())
        return;
    if (positions.size() < bbox_leaf_limit) {
        leaves.push_back({box, positions});
        return;
    }
    const double c = (box.min[axis] + box.max[axis]) / 2.0;
    vector3 lower_max = box.max;
    lower_max[axis] = c;
    vector3 upper_min = box.min;
    upper_min[axis] = c;
    const bbox lower_box = make_bbox(box.min, lower_max);
    const bbox upper_box = make_bbox(upper_min, box.max);
    std::vector<vector3> lower;
    std::vector<vector3> upper;
    for (const vector3& p : positions)
        (inside(lower_box, p) ? lower : upper).push_back(p);
    // A split that separates nothing would repeat for ever on coincident positions: the node is a leaf.
    if (lower.empty() || upper.empty()) {
        leaves.push_back({box, positions});
        return;
    }
    const int next_axis = (axis + 1) % 3;
    build_bbox_hierarchy(lower_box, next_axis, lower, leaves);
    build_bbox_hierarchy(upper_box, next_axis, upper, leaves);
}

std::vector<vector3> get_vertices_near_ray(const std::vector<bbox_leaf>& leaves, const vector3& origin,
                                           const vector3& direction)
{
    std::vector<vector3> result;
    if (direction.length() == 0.0)
        return result;
    for (const bbox_leaf& leaf : leaves)
        if (leaf.box.intersects_ray(origin, direction))
            result.insert(result.end(), leaf.positions.begin(), leaf.positions.end());
    return result;
}

void model_3d::update_bounding_box()
{
    bounding_box = bbox{};
    if (get_vertex_count() > 0) {
        for (const vector3& p : positions_.values())
            bounding_box.extend(p);
    } else {
        bounding_box.extend(vector3{});
    }
    bounding_center = (bounding_box.min + bounding_box.max) * 0.5;
    const vector3 half = (bounding_box.max - bounding_box.min) * 0.5;
    bounding_radius = std::sqrt(half.dot(half));
    if (bounding_radius == 0.0)
        bounding_radius = 1.0;

    texcoord_rect = math::quad{};
    for (const vector3& t : texcoords)
        texcoord_rect.extend(math::vector<2, double>{{t[0], t[1]}});

    for (const auto& child : get_shared_children())
        child->update_bounding_box();
}

} // namespace vesk::sg
