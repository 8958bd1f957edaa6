#pragma once

// A walker that checks every halfedge invariant of a model_3d; the mesh, model and import tests run it
// after each operation. Answers "" when all hold, else the first broken one.

#include "vesk/sg/mesh.h"

#include <sstream>
#include <string>

namespace vesk::sg::test {

inline std::string check_halfedge_invariants(const model_3d& m)
{
    std::ostringstream why;
    const int32_t halfedges = m.get_halfedge_count();
    if (halfedges != 2 * m.get_edge_count())
        return "halfedge count is not twice the edge count";
    std::vector<int> outgoing(static_cast<size_t>(m.get_vertex_count()), 0);
    for (int32_t h = 0; h < halfedges; ++h) {
        const int32_t next = m.get_next_halfedge(h);
        const int32_t prev = m.get_prev_halfedge(h);
        if (!m.is_valid_halfedge(next) || !m.is_valid_halfedge(prev)) {
            why << "halfedge " << h << " has no next or prev";
            return why.str();
        }
        if (m.get_prev_halfedge(next) != h || m.get_next_halfedge(prev) != h) {
            why << "prev(next(" << h << ")) or next(prev(" << h << ")) is not " << h;
            return why.str();
        }
        const int32_t v = m.get_halfedge_vertex(h);
        if (!m.is_valid_vertex(v)) {
            why << "halfedge " << h << " has no source vertex";
            return why.str();
        }
        ++outgoing[static_cast<size_t>(v)];
        // The next halfedge starts where this one ends.
        if (m.get_halfedge_vertex(next) != m.get_halfedge_vertex(h ^ 1)) {
            why << "halfedge " << h << " and its next do not meet";
            return why.str();
        }
        if (m.get_halfedge_face(next) != m.get_halfedge_face(h)) {
            why << "halfedge " << h << " and its next lie in different faces";
            return why.str();
        }
        int32_t steps = 0;
        int32_t walk = h;
        do {
            walk = m.get_next_halfedge(walk);
        } while (walk != h && ++steps <= halfedges);
        if (walk != h) {
            why << "the loop of halfedge " << h << " does not close";
            return why.str();
        }
    }
    for (int32_t f = 0; f < m.get_face_count(); ++f) {
        const int32_t h = m.get_face_halfedge(f);
        if (!m.is_valid_halfedge(h) || m.get_halfedge_face(h) != f) {
            why << "face " << f << " does not own its first halfedge";
            return why.str();
        }
        if (m.get_face_valence(f) < 3) {
            why << "face " << f << " has fewer than three corners";
            return why.str();
        }
    }
    for (int32_t v = 0; v < m.get_vertex_count(); ++v) {
        const int32_t start = m.get_vertex_halfedge(v);
        if (start == -1) {
            if (outgoing[static_cast<size_t>(v)] != 0) {
                why << "vertex " << v << " has edges but no halfedge";
                return why.str();
            }
            continue;
        }
        if (!m.is_valid_halfedge(start) || m.get_halfedge_vertex(start) != v) {
            why << "vertex " << v << " does not start its halfedge";
            return why.str();
        }
        // Manifold: one circulation meets every outgoing halfedge; a boundary vertex keeps a boundary one.
        int count = 0;
        bool boundary = false;
        int32_t h = start;
        do {
            ++count;
            boundary = boundary || m.is_boundary_halfedge(h);
            h = m.get_next_halfedge(h ^ 1);
        } while (h != start && count <= halfedges);
        if (count != outgoing[static_cast<size_t>(v)]) {
            why << "vertex " << v << " is not manifold: " << count << " of " << outgoing[static_cast<size_t>(v)]
                << " outgoing halfedges met";
            return why.str();
        }
        if (boundary && !m.is_boundary_halfedge(start)) {
            why << "boundary vertex " << v << " does not keep a boundary halfedge";
            return why.str();
        }
    }
    return "";
}

// The number of boundary loops and their total length.
inline std::pair<int, int> boundary_loops(const model_3d& m)
{
    std::vector<char> seen(static_cast<size_t>(m.get_halfedge_count()), 0);
    int loops = 0;
    int length = 0;
    for (int32_t h = 0; h < m.get_halfedge_count(); ++h) {
        if (seen[static_cast<size_t>(h)] || !m.is_boundary_halfedge(h))
            continue;
        ++loops;
        int32_t walk = h;
        do {
            seen[static_cast<size_t>(walk)] = 1;
            ++length;
            walk = m.get_next_halfedge(walk);
        } while (walk != h);
    }
    return {loops, length};
}

// A model of `count` vertices at (i, 0, 0) unless positions are given.
inline std::shared_ptr<model_3d> model_with_vertices(int count)
{
    auto m = std::make_shared<model_3d>();
    for (int i = 0; i < count; ++i)
        m->add_vertex(vector3{{double(i), double(i * i % 7), double(i % 3)}});
    return m;
}

} // namespace vesk::sg::test
