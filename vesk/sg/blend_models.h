#pragma once

// Meshes of a ".blend" file as models: one model_3d per mesh object, named "<file name>|<mesh name>" for the
// library and labelled with the mesh name. Vertices keep Blender's axes; each polygon becomes one face, with
// one new texture-coordinate and one new normal entry per corner when the mesh has them.
//
// Indices come from the file: a polygon whose loops, vertices or texture coordinates fall outside the
// mesh's lists is left out, as is a polygon of fewer than three distinct vertices.

#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

class model_3d;
class blender_mesh;

namespace model_serializers {

// One model per mesh object, in the file's object order; empty when the file holds no mesh or cannot be
// read (the reader logs why).
std::vector<std::shared_ptr<model_3d>> load_blend_models(const std::string& path);
std::shared_ptr<model_3d> make_blend_model(const blender_mesh& mesh, const std::string& name_prefix);

} // namespace model_serializers

} // namespace vesk::sg
