#pragma once

// Turning models into scene content.
//
//   create_primitive_from_model ... the primitive of a model name (the factory decides the kind) under a
//                                   parent or the root, one child primitive per sub-model at every depth, or
//                                   the object and collection hierarchy of a ".blend" scene
//   create_primitives_from_blend .. the primitives of a ".blend" scene's objects and collections
//   create_primitive_from_blender_object  one object of such a scene
//   add_projector, add_led_processor      the output set-up's one-step creations
//
// Selection: a primitive created under a parent is selected and the rest of the selection stays; without a
// parent only the new primitive is selected. Sub-model primitives are created under their model's primitive,
// so all of them end selected. A ".blend" hierarchy is added under a new null primitive turned by -90 degrees
// about x (the file's z up becomes y up), through scene_graph::add_primitive: fresh ids, only it selected.
//
// ".blend" names are relative to the folder of media kind 5, given with set_blend_scene_source, and read by
// read_blend_scene (blend_file.h) unless another reader is given there; a file that cannot be read gives an
// empty root (logged), as a file without objects does.
//
// Threads: main thread; the model library is asked under its own lock.

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

class scene_graph;
class primitive;
class model_library;

// One object of a ".blend" scene as the reader delivers it. Angles in degrees about x, y, z.
struct blend_object_record {
    std::string name;
    std::string parent_name; // empty: none
    math::vector<3, double> location{{0.0, 0.0, 0.0}};
    math::vector<3, double> scale{{1.0, 1.0, 1.0}};
    math::vector<3, double> rotation{{0.0, 0.0, 0.0}};
    bool visible = true;
    int32_t kind = 0; // 1 mesh, 2 camera, anything else an empty
    double field_of_view = 53.0;
    math::vector<2, double> lens_shift{{0.0, 0.0}};
    std::string mesh_name;
};

struct blend_collection_record {
    std::string name;
    std::vector<std::string> children; // child collection names
    std::vector<std::string> objects;  // object names
};

// Reads a ".blend" file's objects and collections; false when the file cannot be read.
using blend_scene_reader = std::function<bool(const std::string& path, std::vector<blend_object_record>& objects,
                                              std::vector<blend_collection_record>& collections)>;

// The objects and collections of a ".blend" file through blend_file: camera field of view = Blender's
// vertical angle, lens shift = (shift_x, shift_y), rotations in degrees. False when the file is refused.
bool read_blend_scene(const std::string& path, std::vector<blend_object_record>& objects,
                      std::vector<blend_collection_record>& collections);
// The folder ".blend" names are relative to and the reader (null: read_blend_scene).
void set_blend_scene_source(const std::string& folder, blend_scene_reader reader);

// The new primitive (for a ".blend" name the hierarchy's root), or null when the factory makes none.
primitive* create_primitive_from_model(scene_graph& scene, const std::string& name, primitive* parent);
primitive* create_primitive_from_model(scene_graph& scene, const model_library& library, const std::string& name,
                                       primitive* parent);

std::vector<std::shared_ptr<primitive>>
create_primitives_from_blend(const std::vector<blend_object_record>& objects,
                             const std::vector<blend_collection_record>& collections, const std::string& prefix);
std::shared_ptr<primitive> create_primitive_from_blender_object(const blend_object_record& object,
                                                                const std::string& prefix);
// The null root of a ".blend" scene holding the records' hierarchy, added to the scene; never null.
primitive* add_blend_hierarchy(scene_graph& scene, const std::vector<blend_object_record>& objects,
                               const std::vector<blend_collection_record>& collections, const std::string& root_name);

primitive* add_projector(scene_graph& scene);
primitive* add_led_processor(scene_graph& scene);

} // namespace vesk::sg
