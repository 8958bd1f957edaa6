#include "vesk/sg/fbx_loader.h"

#include "vesk/core/log_stream.h"
#include "vesk/sg/mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <cstring>
#include <fstream>
#include <new>
#include <unordered_map>

namespace vesk::sg {

namespace {

constexpr const char* module_name = "FBX Loader";
constexpr const char* pivot_marker = "$AssimpFbx$";

bool fail(const std::string& text, const std::string& path, const std::string& advice)
{
    log_error << log_module(module_name) << text << ": \"" << path << "\". " << advice << log_end();
    return false;
}

// The file's axes as Assimp reports them, turned into Y up, Z front, X right. Identity when the file gives
// no axes or already has these.
aiMatrix4x4 axis_conversion(const aiScene& scene)
{
    aiMatrix4x4 conversion;
    const aiMetadata* meta = scene.mMetaData;
    if (meta == nullptr)
        return conversion;
    int32_t up = 1, up_sign = 1, front = 2, front_sign = 1, coord = 0, coord_sign = 1;
    if (!meta->Get("UpAxis", up) || !meta->Get("FrontAxis", front) || !meta->Get("CoordAxis", coord))
        return conversion;
    meta->Get("UpAxisSign", up_sign);
    meta->Get("FrontAxisSign", front_sign);
    meta->Get("CoordAxisSign", coord_sign);
    if (up < 0 || up > 2 || front < 0 || front > 2 || coord < 0 || coord > 2 || up == front || up == coord ||
        front == coord)
        return conversion; // not an axis system: left as read
    // Rows of the conversion are the file's right, up and front directions.
    const int axes[3] = {coord, up, front};
    const int signs[3] = {coord_sign < 0 ? -1 : 1, up_sign < 0 ? -1 : 1, front_sign < 0 ? -1 : 1};
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column)
            conversion[row][column] = static_cast<ai_real>(static_cast<int>(column) == axes[row] ? signs[row] : 0);
    return conversion;
}

struct position_key {
    float x, y, z;
    bool operator==(const position_key& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct position_hash {
    size_t operator()(const position_key& k) const
    {
        uint32_t b[3];
        std::memcpy(b, &k, sizeof b);
        uint64_t h = b[0] * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + b[1] * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + b[2] * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

// One Assimp mesh into the model: corners at one position share a vertex again, texture coordinates and
// normals are one new entry per corner.
void append_mesh(const aiMesh& mesh, const aiMatrix4x4& placement, model_3d& model)
{
    const aiMatrix3x3 linear(placement);
    const int32_t base = model.get_vertex_count();
    model.reserve(static_cast<size_t>(base) + mesh.mNumVertices, model.get_face_count() + mesh.mNumFaces,
                  static_cast<size_t>(model.get_halfedge_count()) + 2 * static_cast<size_t>(mesh.mNumVertices));
    model.texcoords.reserve(model.texcoords.size() + mesh.mNumVertices);
    model.normals.reserve(model.normals.size() + mesh.mNumVertices);
    // Assimp vertex -> model vertex, by position within this mesh.
    std::vector<int32_t> control_point(mesh.mNumVertices, -1);
    std::unordered_map<position_key, int32_t, position_hash> by_position;
    by_position.reserve(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
        const aiVector3D& p = mesh.mVertices[i];
        const auto [it, added] = by_position.try_emplace(position_key{p.x, p.y, p.z}, 0);
        if (added) {
            const aiVector3D q = placement * p;
            it->second = model.add_vertex(vector3{{q.x, q.y, q.z}});
        }
        control_point[i] = it->second;
    }
    const bool with_uvs = mesh.HasTextureCoords(0);
    const bool with_normals = mesh.HasNormals();
    std::vector<int32_t> corners;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        corners.clear();
        bool in_range = true;
        for (unsigned k = 0; k < face.mNumIndices; ++k) {
            in_range = in_range && face.mIndices[k] < mesh.mNumVertices;
            corners.push_back(in_range ? control_point[face.mIndices[k]] : -1);
        }
        if (!in_range)
            continue;
        const int32_t added = model.add_face(corners);
        if (added < 0)
            continue;
        unsigned k = 0;
        for (const int32_t h : model.face_halfedges(added)) {
            const unsigned corner = face.mIndices[k++];
            aiVector3D uv;
            if (with_uvs)
                uv = mesh.mTextureCoords[0][corner];
            model.set_texcoord_wedge(h, model.add_texcoord(vector3{{uv.x, uv.y, 0.0}}));
            aiVector3D n;
            if (with_normals)
                n = linear * mesh.mNormals[corner];
            model.set_normal_wedge(h, model.add_normal(vector3{{n.x, n.y, n.z}}));
        }
    }
}

bool is_pivot_node(const aiNode& node)
{
    return std::strstr(node.mName.C_Str(), pivot_marker) != nullptr;
}

void load_node(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, bool flatten, model_3d& model)
{
    const aiMatrix4x4 global = parent * node.mTransformation;
    for (unsigned i = 0; i < node.mNumMeshes; ++i)
        if (node.mMeshes[i] < scene.mNumMeshes && scene.mMeshes[node.mMeshes[i]] != nullptr)
            append_mesh(*scene.mMeshes[node.mMeshes[i]], global, model);
    for (unsigned i = 0; i < node.mNumChildren; ++i) {
        const aiNode& child = *node.mChildren[i];
        if (flatten || is_pivot_node(child)) {
            load_node(scene, child, global, flatten, model);
            continue;
        }
        auto sub_model = std::make_shared<model_3d>();
        sub_model->label = child.mName.C_Str();
        load_node(scene, child, global, false, *sub_model);
        model.add_child(sub_model);
    }
}

} // namespace

bool fbx_loader::load(const std::string& path, model_3d& model, bool flatten)
{
    std::unique_ptr<Assimp::Importer> importer;
    try {
        importer = std::make_unique<Assimp::Importer>();
    } catch (const std::bad_alloc&) {
        return fail("Unable to create FbxManager", path, "Free some memory and load the model again.");
    }
    // Pivots stay separate nodes, so that the geometric transform reaches only the node's own meshes; the
    // walk folds them back into their node.
    importer->SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, true);
    if (importer->GetIOHandler() == nullptr)
        return fail("Unable to create FbxIOSettings", path, "Load the model again.");
    if (!importer->IsExtensionSupported(path.substr(std::min(path.size(), path.rfind('.')))))
        return fail("Unable to create FbxImporter", path, "Convert the model to FBX, 3DS or OBJ.");
    if (!std::ifstream(path, std::ios::binary))
        return fail("Unable to initialize FbxImporter", path, "Check that the file exists and can be read.");
    // Assimp marks a scene without meshes (only empties, cameras, lights) as incomplete: such a file is
    // sound, its nodes still become sub-models. A failed import gives no scene at all.
    const aiScene* scene = importer->ReadFile(path, 0);
    if (scene == nullptr)
        return fail("Unable to create FbxScene", path,
                    std::string("The file could not be read (") + importer->GetErrorString() +
                        "); save it again from the modelling program.");
    if (scene->mRootNode == nullptr)
        return fail("Unable to create FbxNode", path, "The file holds no scene; save it again with its objects.");
    load_node(*scene, *scene->mRootNode, axis_conversion(*scene), flatten, model);
    return true;
}

} // namespace vesk::sg
