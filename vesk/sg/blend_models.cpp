#include "vesk/sg/blend_models.h"

#include "vesk/sg/blend_file.h"
#include "vesk/sg/mesh.h"

namespace vesk::sg {

std::vector<std::shared_ptr<model_3d>> model_serializers::load_blend_models(const std::string& path)
{
    const blend_file file(path);
    std::vector<std::shared_ptr<model_3d>> models;
    for (const auto& object : file.objects)
        if (object->type == blender_object::mesh)
            models.push_back(make_blend_model(static_cast<const blender_mesh&>(*object), file.file_name + "|"));
    return models;
}

std::shared_ptr<model_3d> model_serializers::make_blend_model(const blender_mesh& mesh, const std::string& name_prefix)
{
    auto model = std::make_shared<model_3d>();
    model->label = mesh.mesh_name;
    model->name = name_prefix + mesh.mesh_name;
    for (const auto& v : mesh.vertices)
        model->add_vertex(vector3{{v[0], v[1], v[2]}});
    const int64_t vertex_count = static_cast<int64_t>(mesh.vertices.size());
    const int64_t loop_count = static_cast<int64_t>(mesh.loops.size());
    const bool with_uvs = !mesh.uvs.empty();
    const bool with_normals = !mesh.normals.empty();
    std::vector<int32_t> corners;
    for (const auto& polygon : mesh.polygons) {
        const int64_t first = polygon[0];
        const int64_t count = polygon[1];
        if (first < 0 || count < 3 || first + count > loop_count)
            continue;
        if (with_uvs && first + count > static_cast<int64_t>(mesh.uvs.size()))
            continue;
        corners.clear();
        bool in_range = true;
        for (int64_t k = first; k < first + count && in_range; ++k) {
            const int32_t v = mesh.loops[static_cast<size_t>(k)][0];
            in_range = v >= 0 && v < vertex_count && (!with_normals || v < static_cast<int64_t>(mesh.normals.size()));
            corners.push_back(v);
        }
        if (!in_range)
            continue;
        const int32_t face = model->add_face(corners);
        if (face < 0)
            continue;
        int64_t k = first;
        for (const int32_t h : model->face_halfedges(face)) {
            if (with_uvs)
                model->set_texcoord_wedge(h, model->add_texcoord(vector3{{mesh.uvs[static_cast<size_t>(k)][0],
                                                                          mesh.uvs[static_cast<size_t>(k)][1],
                                                                          mesh.uvs[static_cast<size_t>(k)][2]}}));
            if (with_normals) {
                const auto& n = mesh.normals[static_cast<size_t>(mesh.loops[static_cast<size_t>(k)][0])];
                model->set_normal_wedge(h, model->add_normal(vector3{{n[0], n[1], n[2]}}));
            }
            ++k;
        }
    }
    model->update_bounding_box();
    return model;
}

} // namespace vesk::sg
