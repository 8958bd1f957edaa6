#pragma once

// Smooth normal fields built from per-face normals, for evaluating points on a model's surface that lie on an
// edge or a vertex. Each is a new property array (one 3-double vector per edge or per vertex) added to the
// model's edge or vertex property_manager; the caller removes it with remove_property when done.
//
// compute_edge_normals: per edge, the unit sum of the normals of its one or two faces (a boundary edge takes
// its only face's normal; an edge without faces, or whose faces cancel, keeps the zero vector).
// compute_vertex_normals: per vertex, the unit sum of the normals of the faces around it, each face once and
// unweighted, found by turning around the vertex's outgoing halfedges (prev(h) ^ 1); an isolated vertex, or one
// whose faces cancel, keeps the zero vector.
//
// `face_normals` is a per-face property array of the same model (face_properties), supplied by the caller.
//
// Threads: adds an array to the model: call before it is shared, or under the model library's lock.

#include "vesk/sg/mesh.h"

namespace vesk::sg {

property_handle<vector3> compute_edge_normals(model_3d& model, const property_handle<vector3>& face_normals);
property_handle<vector3> compute_vertex_normals(model_3d& model, const property_handle<vector3>& face_normals);

} // namespace vesk::sg
