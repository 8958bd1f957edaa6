#pragma once

// The single entry through which a 3D model file on disk becomes a model_3d: load_model clears the model,
// chooses one reader by the file's extension and, on success, cuts concave faces into triangles and
// updates the bounding box.
//
//   extension (lower-cased)   reader
//   ".xsi", ".rng"            read_xsi            (xsi_text.h)
//   ".led"                    read_led_points     (stage automation: false, logged once)
//   ".igs"                    read_iges_points    (stage automation: false, logged once)
//   ".idx"                    read_idx_points     (stage automation: false, logged once)
//   ".xml"                    read_cg_points      (stage automation: false, logged once)
//   ".obj"                    read_obj            (obj_reader.h)
//   ".fbx", ".3ds"            fbx_loader::load    (fbx_loader.h), flatten flag from the path
//   ".xyz"                    read_xyz            (stage automation: false, logged once)
//   ".dxf"                    read_dxf            (stage automation: false, logged once)
//
// The extension runs from the last "." of the whole path (folders included) to its end; only one of
// exactly four characters can match. ".blend" never matches: those files go through the library's
// add_blend_models (blend_models.h). A reader that fails leaves what it added (the library drops the
// model); an unknown extension leaves the model empty; an empty path leaves it untouched.
//
// Threads: runs on the caller's thread with the model library's loading mutex held; the model being
// filled is not shared yet.

#include <string>

namespace vesk::sg {

class model_3d;

namespace model_serializers {

bool load_model(const std::string& path, model_3d& model);

// The lower-cased text from the last "." of the path to its end; empty without a dot.
std::string get_extension(const std::string& path);
// True when the path as given contains "flat" (case-sensitive): FBX and 3DS files then become one model.
bool is_flatten_path(const std::string& path);

bool read_obj(const std::string& path, model_3d& model);
bool read_xsi(const std::string& path, model_3d& model);
bool read_led_points(const std::string& path, model_3d& model);
bool read_iges_points(const std::string& path, model_3d& model);
bool read_idx_points(const std::string& path, model_3d& model);
bool read_cg_points(const std::string& path, model_3d& model);
bool read_xyz(const std::string& path, model_3d& model);
bool read_dxf(const std::string& path, model_3d& model);

} // namespace model_serializers

} // namespace vesk::sg
