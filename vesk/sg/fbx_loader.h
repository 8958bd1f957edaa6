#pragma once

// fbx_loader: FBX and 3DS model files through Assimp, which stands in for the FBX SDK.
//
// How Assimp's scene is read:
//   - no post-processing: polygons keep their corners (nothing is triangulated);
//   - axes: the file's UpAxis, FrontAxis and CoordAxis metadata (with their signs) are turned into Y up,
//     Z front, X right (right-handed); a file already so, or one without that metadata (3DS: Assimp already
//     turns its Z up into Y up), is left alone;
//   - placement: node transforms are accumulated to world; Assimp's "$AssimpFbx$" pivot nodes are folded into
//     the node they belong to (their transforms count, they make no sub-model); the geometric transform
//     reaches only the node's own meshes, since Assimp undoes it for the node's children;
//   - control points: Assimp gives one vertex per polygon corner; corners of one mesh at the same position
//     become one vertex again. Texture coordinates and normals are then taken per corner: one new entry
//     per corner ((0, 0, 0) when the mesh has none), normals turned by the linear part of the placement,
//     not renormalised;
//   - tree: with flatten every mesh goes into the given model; without, each child node (pivot nodes
//     folded) becomes a sub-model labelled with the node's name, nodes without meshes included.
//
// Failures go to the error log with the module "FBX Loader", each starting with its fixed text:
//   "Unable to create FbxManager"       the importer cannot be made
//   "Unable to create FbxIOSettings"    the importer has no file system to read through
//   "Unable to create FbxImporter"      no importer reads files of this type
//   "Unable to initialize FbxImporter"  the file cannot be opened
//   "Unable to create FbxScene"         Assimp reports the import as failed (no scene)
//   "Unable to create FbxNode"          the scene has no root node
// and the load returns false with nothing added.
//
// Threads: runs on the caller's thread; the model being filled is not shared yet.

#include <string>

namespace vesk::sg {

class model_3d;

namespace fbx_loader {

bool load(const std::string& path, model_3d& model, bool flatten);

} // namespace fbx_loader

} // namespace vesk::sg
