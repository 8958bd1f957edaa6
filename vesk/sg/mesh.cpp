#include "vesk/sg/mesh.h"

#include <algorithm>
#include <cmath>

namespace vesk::sg {

void property_manager::push_back()
{
    for (auto& [id, array] : arrays_)
        array->push_back();
    ++size_;
}

void property_manager::reserve(size_t n)
{
    for (auto& [id, array] : arrays_)
        array->reserve(n);
}

void property_manager::copy(size_t from, size_t to)
{
    for (auto& [id, array] : arrays_)
        array->copy(from, to);
}

void property_manager::clear()
{
    for (auto& [id, array] : arrays_)
        array->resize(0);
    size_ = 0;
}

model_3d::model_3d()
{
    vertex_links_ = vertices_.add_property(vertex_connectivity{});
    positions_ = vertices_.add_property(vector3{});
    halfedge_links_ = halfedges_.add_property(halfedge_connectivity{});
    normal_wedges_ = halfedges_.add_property(wedge{});
    texcoord_wedges_ = halfedges_.add_property(wedge{});
    face_links_ = faces_.add_property(face_connectivity{});
}

// ---- tree ----

void model_3d::remove_all_children()
{
    for (const auto& child : get_shared_children())
        child->remove_all_children();
    clear_children_recursive();
}

// ---- building ----

int32_t model_3d::add_vertex(const vector3& position)
{
    vertices_.push_back();
    const int32_t v = get_vertex_count() - 1;
    positions_[v] = position;
    return v;
}

int32_t model_3d::add_normal(const vector3& normal)
{
    normals.push_back(normal);
    return static_cast<int32_t>(normals.size()) - 1;
}

int32_t model_3d::add_texcoord(const vector3& uvw)
{
    texcoords.push_back(uvw);
    return static_cast<int32_t>(texcoords.size()) - 1;
}

void model_3d::add_vertex_colors()
{
    if (!vertex_colors)
        vertex_colors = vertices_.add_property(vector3{});
}

void model_3d::reserve(size_t vertex_count, size_t face_count, size_t halfedge_count)
{
    vertices_.reserve(vertex_count);
    faces_.reserve(face_count);
    halfedges_.reserve(halfedge_count);
}

void model_3d::clear()
{
    remove_all_children();
    normals.clear();
    texcoords.clear();
    vertices_.remove_property(vertex_colors);
    faces_.clear();
    edges_.clear();
    halfedges_.clear();
    vertices_.clear();
    bounding_box = bbox{};
    bounding_box.extend(vector3{});
    bounding_center = vector3{};
    bounding_radius = 1.0;
    solid_list_dirty = true;
}

// ---- queries ----

iterator_range<face_halfedge_iterator> model_3d::face_halfedges(int32_t f) const
{
    const int32_t h = is_valid_face(f) ? face_links_[f].halfedge : -1;
    return {face_halfedge_iterator(this, h), face_halfedge_iterator()};
}

iterator_range<face_triangle_iterator> model_3d::face_triangles(int32_t f) const
{
    const int32_t h = is_valid_face(f) ? face_links_[f].halfedge : -1;
    return {face_triangle_iterator(this, h), face_triangle_iterator()};
}

int32_t model_3d::get_face_valence(int32_t f) const
{
    if (!is_valid_face(f))
        return 0;
    const int32_t first = face_links_[f].halfedge;
    if (!is_valid_halfedge(first))
        return 0;
    int32_t count = 0;
    int32_t h = first;
    do {
        ++count;
        h = halfedge_links_[h].next;
    } while (h != first && is_valid_halfedge(h) && count <= get_halfedge_count());
    return count;
}

bool model_3d::has_texcoord(int32_t h) const
{
    const int32_t index = texcoord_wedges_[h].index;
    return index >= 0 && index < static_cast<int32_t>(texcoords.size());
}

void model_3d::build_normal_lines(std::vector<float>& out, double s) const
{
    out.clear();
    const double length = std::fabs(s / 5.0);
    for (int32_t f = 0; f < get_face_count(); ++f) {
        if (!is_valid_halfedge(face_links_[f].halfedge))
            continue;
        for (const int32_t e : face_halfedges(f)) {
            const vector3& p = positions_[halfedge_links_[e].vertex];
            const int32_t n = normal_wedges_[e].index;
            const vector3 normal = n >= 0 && n < static_cast<int32_t>(normals.size()) ? normals[n] : vector3{};
            const vector3 tip = p + normal * length;
            for (const vector3* point : {&p, &tip})
                for (int i = 0; i < 3; ++i)
                    out.push_back(static_cast<float>((*point)[i]));
        }
    }
}

} // namespace vesk::sg
