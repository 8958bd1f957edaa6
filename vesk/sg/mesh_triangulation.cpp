#include "vesk/sg/mesh.h"

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace {

struct corner {
    int32_t vertex;
    int32_t normal;
    int32_t texcoord;
};

double corner_turn(const vector3& a, const vector3& b, const vector3& c, const vector3& normal)
{
    return (b - a).cross(c - b).dot(normal);
}

bool inside_triangle(const vector3& p, const vector3& a, const vector3& b, const vector3& c, const vector3& normal)
{
    return (b - a).cross(p - a).dot(normal) >= 0.0 && (c - b).cross(p - b).dot(normal) >= 0.0 &&
           (a - c).cross(p - c).dot(normal) >= 0.0;
}

double smallest_angle(const vector3& a, const vector3& b, const vector3& c)
{
    auto angle = [](const vector3& p, const vector3& q, const vector3& r) {
        const vector3 u = q - p;
        const vector3 v = r - p;
        const double lengths = u.length() * v.length();
        return lengths > 0.0 ? std::acos(std::clamp(u.dot(v) / lengths, -1.0, 1.0)) : 0.0;
    };
    return std::min({angle(a, b, c), angle(b, c, a), angle(c, a, b)});
}

// Ear clipping in the plane of the face: repeatedly cuts off the convex corner whose triangle holds no
// other remaining corner, preferring the ear with the largest smallest angle (no slivers where avoidable).
void clip_ears(const std::vector<corner>& polygon, const std::vector<vector3>& points, const vector3& normal,
               std::vector<std::vector<corner>>& out)
{
    std::vector<corner> rest = polygon;
    while (rest.size() > 3) {
        const size_t n = rest.size();
        size_t best = n;
        double best_angle = -1.0;
        for (size_t i = 0; i < n; ++i) {
            const vector3& a = points[rest[(i + n - 1) % n].vertex];
            const vector3& b = points[rest[i].vertex];
            const vector3& c = points[rest[(i + 1) % n].vertex];
            if (corner_turn(a, b, c, normal) <= 0.0)
                continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                if (k == i || k == (i + 1) % n || k == (i + n - 1) % n)
                    continue;
                const vector3& p = points[rest[k].vertex];
                if (p == a || p == b || p == c)
                    continue;
                empty = !inside_triangle(p, a, b, c, normal);
            }
            if (!empty)
                continue;
            const double quality = smallest_angle(a, b, c);
            if (quality > best_angle) {
                best_angle = quality;
                best = i;
            }
        }
        if (best == n)
            best = 0; // a degenerate outline has no ear: cut at the first corner so the loop ends
        out.push_back({rest[(best + n - 1) % n], rest[best], rest[(best + 1) % n]});
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
    }
    out.push_back(rest);
}

} // namespace

int32_t model_3d::triangulate_concave_faces()
{
    int32_t cut = 0;
    for (const auto& child : get_shared_children())
        cut += child->triangulate_concave_faces();

    const std::vector<vector3>& points = positions_.values();
    std::vector<char> concave(static_cast<size_t>(get_face_count()), 0);
    bool any = false;
    std::vector<int32_t> loop;
    for (int32_t f = 0; f < get_face_count(); ++f) {
        if (get_face_valence(f) <= 3)
            continue;
        const vector3 normal = get_face_normal(f);
        if (normal.length() == 0.0)
            continue;
        loop.clear();
        for (const int32_t h : face_halfedges(f))
            loop.push_back(halfedge_links_[h].vertex);
        const size_t n = loop.size();
        for (size_t i = 0; i < n; ++i) {
            if (corner_turn(points[loop[(i + n - 1) % n]], points[loop[i]], points[loop[(i + 1) % n]], normal) < 0.0) {
                concave[f] = 1;
                any = true;
                break;
            }
        }
    }
    if (!any)
        return cut;

    // Rebuild the faces in their order, a cut face's triangles in its place; vertices stay as they are.
    std::vector<std::vector<corner>> faces_out;
    faces_out.reserve(concave.size());
    for (int32_t f = 0; f < get_face_count(); ++f) {
        std::vector<corner> polygon;
        for (const int32_t h : face_halfedges(f))
            polygon.push_back({halfedge_links_[h].vertex, normal_wedges_[h].index, texcoord_wedges_[h].index});
        if (concave[f]) {
            clip_ears(polygon, points, get_face_normal(f), faces_out);
            ++cut;
        } else {
            faces_out.push_back(std::move(polygon));
        }
    }
    faces_.clear();
    edges_.clear();
    halfedges_.clear();
    for (auto& link : vertex_links_.values())
        link.halfedge = -1;
    std::vector<int32_t> corners;
    for (const auto& polygon : faces_out) {
        corners.clear();
        for (const corner& c : polygon)
            corners.push_back(c.vertex);
        const int32_t f = add_face(corners);
        if (f < 0)
            continue;
        size_t k = 0;
        for (const int32_t h : face_halfedges(f)) {
            normal_wedges_[h].index = polygon[k].normal;
            texcoord_wedges_[h].index = polygon[k].texcoord;
            ++k;
        }
    }
    solid_list_dirty = true;
    normals_list_dirty = true;
    return cut;
}

} // namespace vesk::sg
