#include "vesk/sg/model_import.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/sg/mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>

namespace vesk::sg {

namespace {

// Readers that later work brings: until then their files are not models, said once per kind.
bool not_yet_readable(const char* kind, const std::string& path)
{
    (void)path;
    VESK_LOG_ONCE(log_level::warning, "sg",
                  std::string("Model import: ") + kind +
                      " files are not read yet; such files are skipped. Convert the model to OBJ, FBX "
                      "or 3DS to use it.");
    return false;
}

} // namespace

std::string model_serializers::get_extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool model_serializers::is_flatten_path(const std::string& path)
{
    return path.find("flat") != std::string::npos;
}

bool model_serializers::load_model(const std::string& path, model_3d& model)
{
    if (path.empty())
        return false;
    model.clear();
    const std::string extension = get_extension(path);
    if (extension.size() != 4)
        return false;
    bool read = false;
    if (extension == ".xsi" || extension == ".rng")
        read = read_xsi(path, model);
    else if (extension == ".led")
        read = read_led_points(path, model);
    else if (extension == ".igs")
        read = read_iges_points(path, model);
    else if (extension == ".idx")
        read = read_idx_points(path, model);
    else if (extension == ".xml")
        read = read_cg_points(path, model);
    else if (extension == ".obj")
        read = read_obj(path, model);
    else if (extension == ".fbx" || extension == ".3ds")
        read = fbx_loader::load(path, model, is_flatten_path(path));
    else if (extension == ".xyz")
        read = read_xyz(path, model);
    else if (extension == ".dxf")
        read = read_dxf(path, model);
    else
        return false;
    if (!read)
        return false;
    model.triangulate_concave_faces();
    model.update_bounding_box();
    return true;
}

bool model_serializers::read_xsi(const std::string& path, model_3d&)
{
    return not_yet_readable("XSI", path);
}

bool model_serializers::read_led_points(const std::string& path, model_3d&)
{
    return not_yet_readable("LED point list", path);
}

bool model_serializers::read_iges_points(const std::string& path, model_3d&)
{
    return not_yet_readable("IGES point list", path);
}

bool model_serializers::read_idx_points(const std::string& path, model_3d&)
{
    return not_yet_readable("IDX point list", path);
}

bool model_serializers::read_cg_points(const std::string& path, model_3d&)
{
    return not_yet_readable("CG point list", path);
}

bool model_serializers::read_xyz(const std::string& path, model_3d&)
{
    return not_yet_readable("XYZ point cloud", path);
}

bool model_serializers::read_dxf(const std::string& path, model_3d&)
{
    return not_yet_readable("DXF", path);
}

namespace {

vector3 transform_point(const aiMatrix4x4& m, const aiVector3D& p)
{
    const aiVector3D q = m * p;
    return vector3{{q.x, q.y, q.z}};
}

vector3 transform_normal(const aiMatrix3x3& m, const aiVector3D& n)
{
    aiVector3D q = m * n;
    q.Normalize();
    return vector3{{q.x, q.y, q.z}};
}

// Appends one Assimp mesh to the model: its vertices (placed by the node's matrix), normals and first
// texture-coordinate channel per vertex, and its polygons with their corner wedges.
void append_mesh(const aiMesh& mesh, const aiMatrix4x4& placement, model_3d& model)
{
    aiMatrix3x3 normal_matrix(placement);
    normal_matrix.Inverse().Transpose();
    const int32_t first_vertex = model.get_vertex_count();
    const int32_t first_normal = static_cast<int32_t>(model.normals.size());
    const int32_t first_texcoord = static_cast<int32_t>(model.texcoords.size());
    for (unsigned i = 0; i < mesh.mNumVertices; ++i)
        model.add_vertex(transform_point(placement, mesh.mVertices[i]));
    if (mesh.HasNormals())
        for (unsigned i = 0; i < mesh.mNumVertices; ++i)
            model.add_normal(transform_normal(normal_matrix, mesh.mNormals[i]));
    if (mesh.HasTextureCoords(0))
        for (unsigned i = 0; i < mesh.mNumVertices; ++i)
            model.add_texcoord(vector3{{mesh.mTextureCoords[0][i].x, mesh.mTextureCoords[0][i].y, 0.0}});
    std::vector<int32_t> corners;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        corners.clear();
        for (unsigned k = 0; k < face.mNumIndices; ++k)
            corners.push_back(first_vertex + static_cast<int32_t>(face.mIndices[k]));
        const int32_t added = model.add_face(corners);
        if (added < 0)
            continue;
        unsigned k = 0;
        for (const int32_t h : model.face_halfedges(added)) {
            const int32_t index = static_cast<int32_t>(face.mIndices[k++]);
            if (mesh.HasNormals())
                model.set_normal_wedge(h, first_normal + index);
            if (mesh.HasTextureCoords(0))
                model.set_texcoord_wedge(h, first_texcoord + index);
        }
    }
}

void collect(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, bool flatten, model_3d& model,
             bool& first)
{
    const aiMatrix4x4 placement = parent * node.mTransformation;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
        if (flatten || first) {
            append_mesh(mesh, placement, model);
            first = false;
            continue;
        }
        auto sub_model = std::make_shared<model_3d>();
        append_mesh(mesh, placement, *sub_model);
        sub_model->label = node.mName.length > 0 ? node.mName.C_Str() : mesh.mName.C_Str();
        model.add_child(sub_model);
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        collect(scene, *node.mChildren[i], placement, flatten, model, first);
}

} // namespace

bool fbx_loader::load(const std::string& path, model_3d& model, bool flatten)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
        VESK_LOG_EVERY(10000, log_level::error, "sg",
                       "Model import: cannot read \"" + path + "\" (" + importer.GetErrorString() +
                           "). Check that the file is a complete FBX or 3DS model.");
        return false;
    }
    bool first = true;
    collect(*scene, *scene->mRootNode, aiMatrix4x4(), flatten, model, first);
    return true;
}

} // namespace vesk::sg
