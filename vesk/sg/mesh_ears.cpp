#include "vesk/sg/mesh_ears.h"

#include <limits>

namespace vesk::sg {

namespace {

constexpr double threshold = 1e-8;

struct corner_points {
    vector3 at;       // P0
    vector3 previous; // Pp
    vector3 next;     // Pn
};

corner_points corner_of(const model_3d& model, int32_t h)
{
    const auto position = [&model](int32_t halfedge) {
        return model.get_vertex_position(model.get_halfedge_vertex(halfedge));
    };
    return {position(h), position(model.get_prev_halfedge(h)), position(model.get_next_halfedge(h))};
}

// The face's corner halfedges from its first, at most one lap (a broken loop ends the walk).
std::vector<int32_t> face_loop(const model_3d& model, int32_t first)
{
    std::vector<int32_t> loop;
    for (int32_t h = first; h != -1 && static_cast<int32_t>(loop.size()) < model.get_halfedge_count();) {
        loop.push_back(h);
        h = model.get_next_halfedge(h);
        if (h == first)
            break;
    }
    return loop;
}

} // namespace

vector3 corner_area_vector(const model_3d& model, int32_t halfedge)
{
    const corner_points c = corner_of(model, halfedge);
    return (c.at - c.previous).cross(c.next - c.previous) * 0.5;
}

int32_t find_best_ear(const model_3d& model, int32_t face, const vector3& normal)
{
    if (!model.is_valid_face(face))
        return -1;
    const int32_t first = model.get_face_halfedge(face);
    if (!model.is_valid_halfedge(first))
        return -1;
    const std::vector<int32_t> loop = face_loop(model, first);
    double best = std::numeric_limits<double>::max();
    int32_t result = -1;
    for (const int32_t h : loop) {
        if (normal.dot(corner_area_vector(model, h)) <= threshold)
            continue;
        const corner_points c = corner_of(model, h);
        bool empty = true;
        for (const int32_t k : loop) {
            const vector3& x = model.get_vertex_position(model.get_halfedge_vertex(k));
            if ((c.at - c.previous).cross(x - c.previous).dot(normal) > threshold &&
                (c.next - c.at).cross(x - c.at).dot(normal) > threshold &&
                (c.previous - c.next).cross(x - c.next).dot(normal) > threshold) {
                empty = false;
                break;
            }
        }
        if (!empty)
            continue;
        const double a = (c.next - c.at).length();
        const double b = (c.at - c.previous).length();
        const double cc = (c.previous - c.next).length();
        const double s = (a + b + cc) / 2.0;
        const double denominator = 8.0 * (s - a) * (s - b) * (s - cc);
        if (!(denominator > 0.0))
            continue;
        const double measure = a * b * cc / denominator;
        if (measure < best) {
            best = measure;
            result = h;
        }
    }
    return result;
}

} // namespace vesk::sg
