#pragma once

// The XSI 3.6 text form: read_xsi reads meshes (positions, normals, texture coordinates; triangle, polygon
// and strip lists) and station points (models holding only a transform, one vertex each) into a model_3d;
// write_xsi_points writes a model's vertices as station points, the form read_xsi turns back into vertices.
// xsi_exporter::write_model is the same writer.
//
// Indices are taken as written, against the model's lists as they stand. A face with a vertex index outside
// the vertex list is left out; a normal or texture index outside its list is not given to the corner (the
// corner keeps no normal or texture coordinate), so nothing is ever read out of range.

#include <array>
#include <istream>
#include <string>
#include <vector>

namespace vesk::sg {

class model_3d;

namespace model_serializers {

// Reads one model block from the current line: empty when that line holds no "{"; "XSI parsing error"
// logged when the file ends inside the block (the text read so far is returned).
std::string read_xsi_block(std::istream& stream);
// Appends the translation of every "SI_Transform" of the block.
void read_xsi_transform(const std::string& block, std::vector<std::array<double, 3>>& points);
void read_xsi_mesh(const std::string& block, model_3d& model);

// ".xsi" is appended when the path holds none. False, with nothing written, when the file cannot be
// created; the caller reports it.
bool write_xsi_points(const std::string& path, const model_3d& model);

} // namespace model_serializers

namespace xsi_exporter {

// The XSI export of the editor's points: the same writer.
inline bool write_model(const std::string& path, const model_3d& model)
{
    return model_serializers::write_xsi_points(path, model);
}

} // namespace xsi_exporter

} // namespace vesk::sg
