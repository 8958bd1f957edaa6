#pragma once

// The halfedge records of a model_3d and the value iterators that walk a face.
//
// Conventions: every index is a signed 32-bit integer, -1 means none, and an index is valid when
// 0 <= index < the count of its kind. Edge e owns halfedges 2e and 2e + 1; the opposite of h is h ^ 1.
// A halfedge stores its SOURCE vertex. A face's loop runs in the order of the index list that created it,
// and its first halfedge goes from its first corner to its second.
//
// Invariants kept by model_3d::add_face:
//   - prev(next(h)) == h for every halfedge, and following next from any halfedge returns to it;
//   - a halfedge without a valid face is a boundary halfedge; boundary halfedges form the boundary loops;
//   - a vertex's halfedge is -1 until it has an edge, else one of its outgoing halfedges, kept on the
//     boundary where the vertex has one (for the corners add_face creates or adjusts);
//   - the mesh stays manifold: a face that would make a vertex or an edge non-manifold is added on its
//     own copies of its vertices (split_face_vertices), never refused for it.
// add_face refuses (returns -1, changes nothing) fewer than three corners, a repeated corner, a corner
// that is not a vertex, or a boundary patch that cannot be relinked.

#include <cstdint>

namespace vesk::sg {

class model_3d;

struct vertex_connectivity {
    int32_t halfedge = -1; // one outgoing halfedge; a boundary one where the vertex is on a boundary
};

struct halfedge_connectivity {
    int32_t face = -1;   // the face on the left, -1 on a boundary
    int32_t vertex = -1; // source vertex
    int32_t next = -1;
    int32_t prev = -1;
};

struct face_connectivity {
    int32_t halfedge = -1; // from the first corner to the second
};

struct wedge {
    int32_t index = -1; // into the model's normals or texcoords
};

// Walks a face loop: current is -1 at the end.
class face_halfedge_iterator {
public:
    face_halfedge_iterator() = default;
    face_halfedge_iterator(const model_3d* model, int32_t halfedge);

    int32_t operator*() const { return current_; }
    face_halfedge_iterator& operator++()
    {
        next();
        return *this;
    }
    void next();
    bool operator==(const face_halfedge_iterator& other) const { return current_ == other.current_; }

private:
    const model_3d* model_ = nullptr;
    int32_t current_ = -1;
    int32_t start_ = -1;
};

// The fan of a face from its first corner: triangles (h0, h1, h2), (h0, h2, h3), ...
class face_triangle_iterator {
public:
    struct triangle {
        int32_t h0, h1, h2;
    };

    face_triangle_iterator() = default;
    face_triangle_iterator(const model_3d* model, int32_t halfedge);

    triangle operator*() const { return {h0_, h1_, h2_}; }
    face_triangle_iterator& operator++()
    {
        next();
        return *this;
    }
    void next();
    bool operator==(const face_triangle_iterator& other) const { return current_ == other.current_; }

private:
    const model_3d* model_ = nullptr;
    int32_t current_ = -1;
    int32_t h0_ = -1;
    int32_t h1_ = -1;
    int32_t h2_ = -1;
};

template <class iterator>
struct iterator_range {
    iterator first;
    iterator last;
    iterator begin() const { return first; }
    iterator end() const { return last; }
};

} // namespace vesk::sg
