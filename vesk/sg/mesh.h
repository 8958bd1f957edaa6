#pragma once

// model_3d: the polygon mesh of every model the model library holds (model files, built-in shapes,
// display frusta, point clouds). A halfedge mesh: four element kinds (vertices, halfedges, edges, faces),
// each with a property_manager of per-element arrays, linked by the connectivity records of
// mesh_connectivity.h. Normals and texture coordinates belong to face corners (wedges): each halfedge
// carries an index into `normals` and one into `texcoords`.
//
// A model is also a tree node (composite<model_3d>, the primitives' tree template): a file with several
// meshes becomes one model whose sub-models are its children; the library keeps its top-level models as
// children of one root model.
//
// Index
//   building .......... add_vertex, add_normal, add_texcoord, add_face (mesh_connectivity.cpp),
//                       set_normal_wedge, set_texcoord_wedge, reserve, clear
//   queries ........... counts, is_valid_*, positions, halfedge links, face_halfedges, face_triangles,
//                       get_face_valence, get_face_normal, has_texcoord, get_wedge_uv, build_normal_lines
//   boxes ............. update_bounding_box (bounding_box.cpp), bounding_box, bounding_center,
//                       bounding_radius, texcoord_rect
//   after import ...... triangulate_concave_faces (mesh_triangulation.cpp)
//   tree .............. composite<model_3d> (primitive_tree.h), get_child_pointers, remove_all_children
//   drawing ........... draw, draw_list, draw_normals, object_lists (mesh_drawing.cpp)
//
// Threads: no lock of its own. A model is built by one thread before it is shared; once in the model
// library it is only read, except for the drawing caches (display lists, dirty flags, object_lists),
// which belong to the GL thread that draws. The tree operations are guarded by the library's mutex.
// Display lists are deleted on the thread that drops the last reference when it has a GL context,
// otherwise they wait in a process-wide list that the next drawing thread empties.

#include "vesk/math/quad.h"
#include "vesk/math/vector/vector.h"
#include "vesk/sg/bounding_box.h"
#include "vesk/sg/mesh_connectivity.h"
#include "vesk/sg/mesh_properties.h"
#include "vesk/sg/primitive_tree.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

class model_3d : public composite<model_3d>, public std::enable_shared_from_this<model_3d> {
public:
    model_3d();
    model_3d(const model_3d&) = delete;
    model_3d& operator=(const model_3d&) = delete;
    ~model_3d() override;

    // ---- tree (composite<model_3d>: add_child, remove_descendant, get_parent, get_shared_children,
    // get_descendant_list, invalidate_recursive) ----
    std::vector<model_3d*> get_child_pointers() const { return get_children(); }
    // Every child first empties its own child list, recursively, then all are released.
    void remove_all_children();

    // ---- building ----
    int32_t add_vertex(const vector3& position);
    int32_t add_normal(const vector3& normal);
    int32_t add_texcoord(const vector3& uvw);
    // mesh_connectivity.cpp; -1 when the face cannot be added.
    int32_t add_face(const int32_t* corners, int32_t count);
    int32_t add_face(const std::vector<int32_t>& corners)
    {
        return add_face(corners.data(), static_cast<int32_t>(corners.size()));
    }
    int32_t add_face(int32_t a, int32_t b, int32_t c);
    int32_t add_face(int32_t a, int32_t b, int32_t c, int32_t d);
    // One new vertex per entry, carrying every vertex property of the vertex it replaces.
    std::vector<int32_t> split_face_vertices(const int32_t* corners, int32_t count);
    void set_normal_wedge(int32_t halfedge, int32_t normal) { normal_wedges_[halfedge].index = normal; }
    void set_texcoord_wedge(int32_t halfedge, int32_t texcoord) { texcoord_wedges_[halfedge].index = texcoord; }
    int32_t get_normal_wedge(int32_t halfedge) const { return normal_wedges_[halfedge].index; }
    int32_t get_texcoord_wedge(int32_t halfedge) const { return texcoord_wedges_[halfedge].index; }
    // Room for the given element counts: building a large model does not reallocate per element.
    void reserve(size_t vertices, size_t faces, size_t halfedges);
    // No children, no normals or texture coordinates, no elements (the arrays stay registered); the box is
    // the valid point (0, 0, 0) with radius 1; the solid list must be recompiled.
    void clear();

    // ---- queries ----
    int32_t get_vertex_count() const { return static_cast<int32_t>(vertices_.size()); }
    int32_t get_face_count() const { return static_cast<int32_t>(faces_.size()); }
    int32_t get_halfedge_count() const { return static_cast<int32_t>(halfedges_.size()); }
    int32_t get_edge_count() const { return static_cast<int32_t>(edges_.size()); }
    bool is_valid_vertex(int32_t v) const { return v >= 0 && v < get_vertex_count(); }
    bool is_valid_face(int32_t f) const { return f >= 0 && f < get_face_count(); }
    bool is_valid_halfedge(int32_t h) const { return h >= 0 && h < get_halfedge_count(); }

    vector3& get_vertex_position(int32_t v) { return positions_[v]; }
    const vector3& get_vertex_position(int32_t v) const { return positions_[v]; }
    const std::vector<vector3>& get_positions() const { return positions_.values(); }
    int32_t get_vertex_halfedge(int32_t v) const { return vertex_links_[v].halfedge; }

    int32_t get_face_halfedge(int32_t f) const { return face_links_[f].halfedge; }
    int32_t get_halfedge_vertex(int32_t h) const { return halfedge_links_[h].vertex; }
    int32_t get_halfedge_face(int32_t h) const { return halfedge_links_[h].face; }
    int32_t get_next_halfedge(int32_t h) const { return halfedge_links_[h].next; }
    int32_t get_prev_halfedge(int32_t h) const { return halfedge_links_[h].prev; }
    static int32_t get_opposite_halfedge(int32_t h) { return h ^ 1; }
    bool is_boundary_halfedge(int32_t h) const { return !is_valid_face(halfedge_links_[h].face); }

    iterator_range<face_halfedge_iterator> face_halfedges(int32_t f) const;
    iterator_range<face_triangle_iterator> face_triangles(int32_t f) const;
    // 0 for an invalid face or first halfedge; else the steps of the loop (3 for a triangle).
    int32_t get_face_valence(int32_t f) const;
    // Unit sum of the fan triangles' cross products; unnormalised (zero) for a degenerate face.
    vector3 get_face_normal(int32_t f) const;

    bool has_texcoord(int32_t h) const;
    const vector3& get_wedge_uv(int32_t h) const { return texcoords[texcoord_wedges_[h].index]; }
    const std::vector<vector3>& get_texcoords() const { return texcoords; }

    // Pairs (corner position, corner position + normal * |s / 5|) per face corner, as floats.
    void build_normal_lines(std::vector<float>& out, double s) const;

    // bounding_box.cpp: box, centre, radius and texture rectangle of this model, then of its sub-models.
    void update_bounding_box();

    // mesh_triangulation.cpp: every face with more than three corners that is not convex is cut into
    // triangles by ear clipping (the corners keep their wedges); convex faces stay whole. Then the same
    // for every sub-model. Returns the number of faces cut.
    int32_t triangulate_concave_faces();

    // ---- drawing (GL thread) ----
    // Faces as triangles with corner normals and texture coordinates, or the vertices as points when the
    // model has no faces; `replacement` (one position per vertex) stands in for the positions.
    virtual void draw(const std::vector<vector3>* replacement = nullptr);
    // draw through the solid display list, recompiled when solid_list_dirty.
    virtual void draw_list();
    // The corner normals as lines in the colour, through the normals list.
    virtual void draw_normals(const vector3& color, double s);
    // Draws through the list that object `object_id` keeps in object_lists, made on first use and compiled
    // from draw(&positions) then or when `recompile` is set.
    void draw_object_list(int32_t object_id, const std::vector<vector3>& positions, bool recompile);
    // Deletes the object's list (when it has one) and its entry.
    void release_object_list(int32_t object_id);
    // Deletes the display lists whose models were released on a thread without a GL context.
    static void flush_pending_list_deletions();

    // ---- data ----
    std::string name;  // the library's key
    std::string label; // the model's own name inside its file
    std::vector<vector3> normals;
    std::vector<vector3> texcoords;
    // Optional vertex colours (0 to 255), made by point-cloud readers.
    property_handle<vector3> vertex_colors;
    void add_vertex_colors();

    bbox bounding_box;
    vector3 bounding_center{};
    double bounding_radius = 1.0;
    math::quad texcoord_rect;

    bool solid_list_dirty = true;
    bool normals_list_dirty = true;
    uint32_t solid_list = 0;
    uint32_t normals_list = 0;
    // Display lists objects compile for their own drawing of this model, by object id; the model deletes them.
    std::map<int32_t, uint32_t> object_lists;

    property_manager& vertex_properties() { return vertices_; }
    property_manager& halfedge_properties() { return halfedges_; }
    property_manager& edge_properties() { return edges_; }
    property_manager& face_properties() { return faces_; }

private:
    friend class face_halfedge_iterator;
    friend class face_triangle_iterator;

    halfedge_connectivity& link(int32_t h) { return halfedge_links_[h]; }
    bool is_free_vertex(int32_t v) const;

    property_manager vertices_;
    property_manager halfedges_;
    property_manager edges_;
    property_manager faces_;
    property_handle<vertex_connectivity> vertex_links_;
    property_handle<vector3> positions_;
    property_handle<halfedge_connectivity> halfedge_links_;
    property_handle<wedge> normal_wedges_;
    property_handle<wedge> texcoord_wedges_;
    property_handle<face_connectivity> face_links_;
};

} // namespace vesk::sg
