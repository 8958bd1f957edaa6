#pragma once

// The GL steps the scene's drawing files share.
//
//   multiply_gl_matrix ....... the current GL matrix times a row-major 3x4 affine, handed to GL as the
//                              column-major 4x4 with (0, 0, 0, 1) below
//   rectangle_texture_size ... width, height and internal format of level 0 of a rectangle texture; all 0 for
//                              a name that is 0 or no texture; the rectangle binding is put back as it was
//
// Threads: the thread whose GL context is current.

#include "vesk/math/matrix.h"

#include <cstdint>

namespace vesk::sg {

void multiply_gl_matrix(const math::matrix<3, 4, double>& m);

struct rectangle_texture_level {
    int32_t width = 0;
    int32_t height = 0;
    int32_t internal_format = 0;
};
rectangle_texture_level rectangle_texture_size(uint32_t name);

} // namespace vesk::sg
