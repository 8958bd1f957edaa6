#include "vesk/sg/model_import.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/sg/fbx_loader.h"
#include "vesk/sg/mesh.h"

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

} // namespace vesk::sg
