#include "vesk/sg/mesh.h"

#include <utility>

namespace vesk::sg {

face_halfedge_iterator::face_halfedge_iterator(const model_3d* model, int32_t halfedge)
    : model_(model), current_(model != nullptr && model->is_valid_halfedge(halfedge) ? halfedge : -1), start_(halfedge)
{
}

void face_halfedge_iterator::next()
{
    if (current_ < 0)
        return;
    current_ = model_->halfedge_links_[current_].next;
    if (current_ == start_ || !model_->is_valid_halfedge(current_))
        current_ = -1;
}

face_triangle_iterator::face_triangle_iterator(const model_3d* model, int32_t halfedge)
{
    model_ = model;
    if (model == nullptr || !model->is_valid_halfedge(halfedge))
        return;
    h0_ = halfedge;
    h1_ = model->halfedge_links_[h0_].next;
    h2_ = model->is_valid_halfedge(h1_) ? model->halfedge_links_[h1_].next : -1;
    // A loop of fewer than three halfedges has no triangle.
    current_ = model->is_valid_halfedge(h2_) && h1_ != h0_ && h2_ != h0_ ? h0_ : -1;
}

void face_triangle_iterator::next()
{
    if (current_ < 0)
        return;
    const int32_t n = model_->halfedge_links_[h2_].next;
    if (n == h0_ || !model_->is_valid_halfedge(n)) {
        current_ = -1;
        return;
    }
    current_ = n;
    h1_ = h2_;
    h2_ = n;
}

int32_t model_3d::add_face(int32_t a, int32_t b, int32_t c)
{
    const int32_t corners[] = {a, b, c};
    return add_face(corners, 3);
}

int32_t model_3d::add_face(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t corners[] = {a, b, c, d};
    return add_face(corners, 4);
}

bool model_3d::is_free_vertex(int32_t v) const
{
    const int32_t h = vertex_links_[v].halfedge;
    return !is_valid_halfedge(h) || !is_valid_face(halfedge_links_[h].face);
}

std::vector<int32_t> model_3d::split_face_vertices(const int32_t* corners, int32_t count)
{
    std::vector<int32_t> result;
    result.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        vertices_.push_back();
        const int32_t v = get_vertex_count() - 1;
        vertices_.copy(static_cast<size_t>(corners[i]), static_cast<size_t>(v));
        vertex_links_[v].halfedge = -1;
        result.push_back(v);
    }
    return result;
}

int32_t model_3d::add_face(const int32_t* list, int32_t n)
{
    if (n < 3)
        return -1;
    for (int32_t i = 0; i < n; ++i) {
        if (!is_valid_vertex(list[i]))
            return -1;
        // A repeated corner is refused before anything else: a split would turn it into two vertices.
        for (int32_t k = i + 1; k < n; ++k)
            if (list[i] == list[k])
                return -1;
    }

    // Working storage reused between calls on this thread: sized by the corner count only.
    thread_local std::vector<int32_t> edge_halfedge;
    thread_local std::vector<char> is_new;
    thread_local std::vector<char> needs_adjust;
    thread_local std::vector<std::pair<int32_t, int32_t>> next_cache;
    edge_halfedge.assign(static_cast<size_t>(n), -1);
    is_new.assign(static_cast<size_t>(n), 0);
    needs_adjust.assign(static_cast<size_t>(n), 0);
    next_cache.clear();

    const int32_t halfedge_count = get_halfedge_count();
    bool complex = false;
    for (int32_t i = 0; i < n && !complex; ++i) {
        const int32_t v = list[i];
        const int32_t w = list[(i + 1) % n];
        if (!is_free_vertex(v)) {
            complex = true;
            break;
        }
        int32_t found = -1;
        const int32_t start = vertex_links_[v].halfedge;
        if (is_valid_halfedge(start)) {
            int32_t h = start;
            int32_t steps = 0;
            do {
                if (halfedge_links_[h ^ 1].vertex == w) {
                    found = h;
                    break;
                }
                h = halfedge_links_[h ^ 1].next;
            } while (h != start && is_valid_halfedge(h) && ++steps <= halfedge_count);
        }
        if (found >= 0) {
            edge_halfedge[i] = found;
            is_new[i] = 0;
            if (is_valid_face(halfedge_links_[found].face))
                complex = true;
        } else {
            is_new[i] = 1;
        }
    }
    if (complex) {
        const std::vector<int32_t> split = split_face_vertices(list, n);
        return add_face(split.data(), n);
    }

    // Relink the boundary patches between two existing edges that are not yet consecutive.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ii = (i + 1) % n;
        if (is_new[i] || is_new[ii])
            continue;
        const int32_t inner_prev = edge_halfedge[i];
        const int32_t inner_next = edge_halfedge[ii];
        if (halfedge_links_[inner_prev].next == inner_next)
            continue;
        int32_t boundary_prev = inner_next ^ 1;
        int32_t steps = 0;
        do {
            boundary_prev = halfedge_links_[boundary_prev].next ^ 1;
            if (++steps > halfedge_count)
                return -1;
        } while (!is_boundary_halfedge(boundary_prev) || boundary_prev == inner_prev);
        const int32_t boundary_next = halfedge_links_[boundary_prev].next;
        if (boundary_next == inner_next)
            return -1;
        const int32_t patch_start = halfedge_links_[inner_prev].next;
        const int32_t patch_end = halfedge_links_[inner_next].prev;
        next_cache.emplace_back(boundary_prev, patch_start);
        next_cache.emplace_back(patch_end, boundary_next);
        next_cache.emplace_back(inner_prev, inner_next);
    }

    for (int32_t i = 0; i < n; ++i) {
        if (!is_new[i])
            continue;
        edges_.push_back();
        halfedges_.push_back();
        halfedges_.push_back();
        const int32_t h = get_halfedge_count();
        halfedge_links_[h - 2].vertex = list[i];
        halfedge_links_[h - 1].vertex = list[(i + 1) % n];
        edge_halfedge[i] = h - 2;
    }

    faces_.push_back();
    const int32_t f = get_face_count() - 1;
    face_links_[f].halfedge = edge_halfedge[0];

    for (int32_t i = 0; i < n; ++i) {
        const int32_t ii = (i + 1) % n;
        const int32_t vh = list[ii];
        const int32_t inner_prev = edge_halfedge[i];
        const int32_t inner_next = edge_halfedge[ii];
        const int32_t outer_next = inner_prev ^ 1;
        const int32_t outer_prev = inner_next ^ 1;
        if (is_new[i] || is_new[ii]) {
            if (is_new[i] && !is_new[ii]) {
                const int32_t boundary_prev = halfedge_links_[inner_next].prev;
                next_cache.emplace_back(boundary_prev, outer_next);
                vertex_links_[vh].halfedge = outer_next;
            } else if (!is_new[i] && is_new[ii]) {
                const int32_t boundary_next = halfedge_links_[inner_prev].next;
                next_cache.emplace_back(outer_prev, boundary_next);
                vertex_links_[vh].halfedge = boundary_next;
            } else if (!is_valid_halfedge(vertex_links_[vh].halfedge)) {
                vertex_links_[vh].halfedge = outer_next;
                next_cache.emplace_back(outer_prev, outer_next);
            } else {
                const int32_t boundary_next = vertex_links_[vh].halfedge;
                const int32_t boundary_prev = halfedge_links_[boundary_next].prev;
                next_cache.emplace_back(boundary_prev, outer_next);
                next_cache.emplace_back(outer_prev, boundary_next);
            }
            next_cache.emplace_back(inner_prev, inner_next);
        } else {
            needs_adjust[ii] = vertex_links_[vh].halfedge == inner_next;
        }
        halfedge_links_[inner_prev].face = f;
    }

    for (const auto& [a, b] : next_cache) {
        halfedge_links_[a].next = b;
        halfedge_links_[b].prev = a;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!needs_adjust[i])
            continue;
        const int32_t v = list[i];
        const int32_t start = vertex_links_[v].halfedge;
        if (!is_valid_halfedge(start))
            continue;
        int32_t h = start;
        int32_t steps = 0;
        do {
            if (is_boundary_halfedge(h)) {
                vertex_links_[v].halfedge = h;
                break;
            }
            h = halfedge_links_[h ^ 1].next;
        } while (h != start && is_valid_halfedge(h) && ++steps <= get_halfedge_count());
    }
    return f;
}

vector3 model_3d::get_face_normal(int32_t f) const
{
    vector3 sum{};
    for (const auto& t : face_triangles(f)) {
        const vector3& p0 = positions_[halfedge_links_[t.h0].vertex];
        const vector3& p1 = positions_[halfedge_links_[t.h1].vertex];
        const vector3& p2 = positions_[halfedge_links_[t.h2].vertex];
        sum += (p1 - p0).cross(p2 - p0);
    }
    const double length = sum.length();
    if (length > 0.0)
        sum *= 1.0 / length;
    return sum;
}

} // namespace vesk::sg
