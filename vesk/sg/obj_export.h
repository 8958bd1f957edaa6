#pragma once

// obj_exporter: one model as Wavefront OBJ text, its vertices placed by a 3 x 4 affine transform: only
// "v", "vt", "vn" and "f" lines, in that order. Texture coordinates are written untransformed with three
// components; normals are turned by the transpose of the inverse linear part (all zeros when it is
// singular), not renormalised; faces count from 1, "v/t/n", "v//n" or "v", each corner followed by a
// space. Numbers use the stream's default notation (six significant digits); an infinite or NaN value is
// written as 0. This is the OBJ writer of the editor's export and of the structured-light scans.

#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

#include <string>
#include <vector>

namespace vesk::sg {

class model_3d;

namespace obj_exporter {

// ".obj" is appended when the path holds no ".obj" (case-sensitive, anywhere). `transform`: each row three linear
// coefficients then a translation. `replacement_positions` stand in for the model's
// positions when there are exactly as many. False, with nothing written, when the file cannot be created
// or written; the caller reports it.
bool write_primitive(const std::string& path, const model_3d& model, const math::matrix<3, 4, double>& transform,
                     const std::vector<math::vector<3, double>>* replacement_positions = nullptr);

// The file name write_primitive uses for `path`.
std::string output_path(const std::string& path);

} // namespace obj_exporter

} // namespace vesk::sg
