// Model names to primitives: sub-model trees, ".blend" scene hierarchies and the output set-up's displays.

#include "vesk/sg/model_primitives.h"

#include "vesk/core/log_stream.h"
#include "vesk/math/quaternion.h"
#include "vesk/math/rotations.h"
#include "vesk/sg/blend_file.h"
#include "vesk/sg/camera_interop_utils.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/virtual_camera.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>

namespace vesk::sg {

namespace {

struct blend_source {
    std::string folder;
    blend_scene_reader reader;
};

blend_source& source()
{
    static blend_source value;
    return value;
}

bool has_blend_extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".blend";
}

std::string file_name_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The camera's Blender angles in the engine's order: read as order 1, written back as order 21 (z, y, x).
math::vector<3, double> camera_rotation(const math::vector<3, double>& degrees)
{
    constexpr double to_radians = std::numbers::pi / 180.0;
    math::quaternion q;
    euler_to_quaternion(q, degrees[0] * to_radians, degrees[1] * to_radians, degrees[2] * to_radians, 1);
    const math::vector<3, double> angles = math::quaternion_to_euler(q, math::euler_order_xyz_rotating);
    return math::vector<3, double>{{angles[2] / to_radians, angles[1] / to_radians, angles[0] / to_radians}};
}

void select_only(scene_graph& scene, primitive& chosen)
{
    scene.clear_selection();
    chosen.sel = true;
}

// Reads the ".blend" scene and adds its hierarchy; an unreadable file still gives the (empty) root.
primitive* add_blend_file(scene_graph& scene, const std::string& path, const std::string& root_name)
{
    std::vector<blend_object_record> objects;
    std::vector<blend_collection_record> collections;
    const blend_source& from = source();
    const blend_scene_reader& reader = from.reader ? from.reader : blend_scene_reader(read_blend_scene);
    if (!reader(path, objects, collections))
        log_warning << "3D Scene : The .blend file \"" << path
                    << "\" could not be read: it gives an empty group. Check that the file is a Blender scene."
                    << log_end();
    return add_blend_hierarchy(scene, objects, collections, root_name);
}

void add_sub_model_primitives(scene_graph& scene, const model_library& library, primitive& made)
{
    const std::shared_ptr<model_3d> model = library.find_model(made.get_model_name());
    if (!model)
        return;
    std::vector<std::string> names;
    for (const model_3d* sub : model->get_child_pointers())
        names.push_back(sub->name);
    for (const std::string& name : names)
        create_primitive_from_model(scene, library, name, &made);
}

} // namespace

bool read_blend_scene(const std::string& path, std::vector<blend_object_record>& objects,
                      std::vector<blend_collection_record>& collections)
{
    const blend_file file(path);
    if (!file.error().empty())
        return false;
    for (const std::unique_ptr<blender_object>& read : file.objects) {
        blend_object_record record;
        record.name = read->name;
        record.parent_name = read->parent_name;
        record.location = {{read->loc[0], read->loc[1], read->loc[2]}};
        record.scale = {{read->size[0], read->size[1], read->size[2]}};
        record.rotation = {{read->rot[0], read->rot[1], read->rot[2]}};
        record.visible = read->visible;
        record.kind = read->type;
        if (const auto* mesh = dynamic_cast<const blender_mesh*>(read.get()))
            record.mesh_name = mesh->mesh_name;
        if (const auto* camera = dynamic_cast<const blender_camera*>(read.get())) {
            record.field_of_view = camera->fov_y;
            record.lens_shift = {{camera->shift_x, camera->shift_y}};
        }
        objects.push_back(std::move(record));
    }
    for (const std::unique_ptr<blender_collection>& read : file.collections)
        collections.push_back(blend_collection_record{read->name, read->child_names, read->object_names});
    return true;
}

void set_blend_scene_source(const std::string& folder, blend_scene_reader reader)
{
    source() = blend_source{folder, std::move(reader)};
}

primitive* create_primitive_from_model(scene_graph& scene, const std::string& name, primitive* parent)
{
    return create_primitive_from_model(scene, *model_library::instance(), name, parent);
}

primitive* create_primitive_from_model(scene_graph& scene, const model_library& library, const std::string& name,
                                       primitive* parent)
{
    if (has_blend_extension(name))
        return add_blend_file(scene, joined(source().folder, name), name);

    const std::shared_ptr<primitive> made = scene_graph::create_primitive_by_name(name);
    if (!made)
        return nullptr;
    made->id = scene.take_primitive_id();
    scene.get_animation_key_interface().register_primitive(*made);
    primitive& attach_to = parent != nullptr ? *parent : static_cast<primitive&>(scene.get_root());
    if (parent == nullptr)
        scene.clear_selection();
    made->sel = true;
    attach_to.add_child(made);

    const std::string& model_name = made->get_model_name();
    if (!model_name.empty() && has_blend_extension(model_name))
        add_blend_file(scene, joined(source().folder, model_name), file_name_of(model_name));
    else
        add_sub_model_primitives(scene, library, *made);
    return made.get();
}

std::shared_ptr<primitive> create_primitive_from_blender_object(const blend_object_record& object_record,
                                                                const std::string& prefix)
{
    std::shared_ptr<primitive> made;
    math::vector<3, double> rotation = object_record.rotation;
    if (object_record.kind == 1) {
        made = std::make_shared<object>(prefix + object_record.mesh_name);
    } else if (object_record.kind == 2) {
        auto camera = std::make_shared<virtual_camera>("");
        camera->get_view_control().set_fovy(object_record.field_of_view);
        camera->get_view_control().set_lens_offset(object_record.lens_shift[0], object_record.lens_shift[1]);
        rotation = camera_rotation(rotation);
        made = camera;
    } else {
        made = std::make_shared<null_primitive>("");
    }
    made->set_translation_abs(object_record.location, true);
    made->set_scale_abs(object_record.scale, true);
    made->set_rotation_abs(rotation, true);
    made->set_name(object_record.name);
    if (!object_record.visible)
        made->set_opacity(0.0, true);
    return made;
}

std::vector<std::shared_ptr<primitive>>
create_primitives_from_blend(const std::vector<blend_object_record>& objects,
                             const std::vector<blend_collection_record>& collections, const std::string& prefix)
{
    std::vector<std::shared_ptr<primitive>> result;
    std::map<std::string, std::shared_ptr<primitive>> by_object;
    for (const blend_object_record& record : objects) {
        std::shared_ptr<primitive> made = create_primitive_from_blender_object(record, prefix);
        if (!made)
            continue;
        by_object[record.name] = made;
        result.push_back(made);
    }
    for (const blend_object_record& record : objects) {
        if (record.parent_name.empty())
            continue;
        const auto child = by_object.find(record.name);
        const auto parent = by_object.find(record.parent_name);
        if (child != by_object.end() && parent != by_object.end())
            parent->second->add_child(child->second);
    }
    std::map<std::string, std::shared_ptr<primitive>> by_collection;
    const auto collection_primitive = [&by_collection](const std::string& name) {
        std::shared_ptr<primitive>& slot = by_collection[name];
        if (!slot) {
            slot = std::make_shared<null_primitive>("");
            slot->set_name(name);
        }
        return slot;
    };
    for (const blend_collection_record& collection : collections) {
        const std::shared_ptr<primitive> holder = collection_primitive(collection.name);
        for (const std::string& child : collection.children)
            holder->add_child(collection_primitive(child));
        for (const std::string& name : collection.objects) {
            const auto found = by_object.find(name);
            if (found != by_object.end() && found->second->get_parent() == nullptr)
                holder->add_child(found->second);
        }
        result.push_back(holder);
    }
    return result;
}

primitive* add_blend_hierarchy(scene_graph& scene, const std::vector<blend_object_record>& objects,
                               const std::vector<blend_collection_record>& collections, const std::string& root_name)
{
    const std::vector<std::shared_ptr<primitive>> made =
        create_primitives_from_blend(objects, collections, root_name + "|");
    auto root = std::make_shared<null_primitive>("");
    root->set_name(root_name);
    // Blender's z up becomes the scene's y up: y takes z, z takes -y.
    matrix3x4 turn{};
    turn(0, 0) = 1.0;
    turn(1, 2) = 1.0;
    turn(2, 1) = -1.0;
    root->set_world_matrix(turn, true);
    for (const std::shared_ptr<primitive>& prim : made)
        if (prim->get_parent() == nullptr)
            root->add_child(prim);
    scene.add_primitive(root, true);
    return root.get();
}

namespace {

primitive* add_display(scene_graph& scene, const std::string& name)
{
    const std::shared_ptr<primitive> made = scene_graph::create_primitive_by_name(name);
    if (!made)
        return nullptr;
    made->id = scene.take_primitive_id();
    scene.get_animation_key_interface().register_primitive(*made);
    scene.get_root().add_child(made);
    select_only(scene, *made);
    return made.get();
}

} // namespace

primitive* add_projector(scene_graph& scene)
{
    return add_display(scene, "Projector");
}

primitive* add_led_processor(scene_graph& scene)
{
    return add_display(scene, "LED Processor");
}

} // namespace vesk::sg
