#pragma once

#include "vesk/color/colorspace.h"
#include "vesk/color/primaries.h"
#include "vesk/math/matrix.h"

// Linear-light conversions between colour spaces, in 32-bit floats, row-major 3x3 matrices acting
// on column vectors of linear R, G, B.
namespace vesk::color {

using matrix3f = math::matrix<3, 3, float>;

// Bradford chromatic adaptation from the white point of `source` to that of `destination`: the
// identity when they are equal (or when either white point is unknown), else M^-1 * D * M.
matrix3f bradford_adaptation(primaries source, primaries destination);

// Linear RGB of `source` to linear RGB of `destination`: XYZ-to-RGB of the destination * Bradford
// adaptation * RGB-to-XYZ of the source (CIE XYZ uses the identity for its side), all in 32-bit floats.
// The identity when both are equal; a colour space outside 0..6 is reported and gives the identity.
// The colour-transform effect draws with this matrix as the uniform T of matrixing_fp.
matrix3f get_colorspace_matrix(colorspace source, colorspace destination);

// Older names of the same matrix; both forward to get_colorspace_matrix (the second writes it to `out`,
// which is returned).
matrix3f build_conversion_matrix(colorspace source, colorspace destination);
const matrix3f& get_conversion_matrix(matrix3f& out, colorspace source, colorspace destination);

} // namespace vesk::color
