#pragma once

#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

// Named operations on the fixed-size matrices: affine products, point transforms and inverses.
// Inverses never fail: a determinant exactly equal to 0 gives a matrix of zeros; any other
// determinant (NaN included) is inverted.
namespace vesk::math {

// Affine a * b: linear part a.L * b.L, translation a.L * b.t + a.t (b is applied first).
matrix<3, 4, double> multiply_3x4(const matrix<3, 4, double>& a, const matrix<3, 4, double>& b);

// 4x4 a * b.
matrix<4, 4, double> matrix4_multiply(const matrix<4, 4, double>& a, const matrix<4, 4, double>& b);

// M * (p, 1): the point moved by the affine transform.
vector<3, double> transform_point(const matrix<3, 4, double>& m, const vector<3, double>& p);

double determinant_3x3(const matrix<3, 3, double>& m);

// Adjugate divided by the determinant.
matrix<3, 3, double> inverse_3x3(const matrix<3, 3, double>& m);

// Float version for colour matrices: adjugate multiplied by 1 / determinant.
matrix<3, 3, float> inverse_3x3f(const matrix<3, 3, float>& m);

// (L, t) -> (L^-1, -L^-1 * t); L need not be a rotation.
matrix<3, 4, double> inverse_affine(const matrix<3, 4, double>& m);

// Cofactors over the determinant, the determinant expanded along the first row.
matrix<4, 4, double> inverse_4x4(const matrix<4, 4, double>& m);

} // namespace vesk::math
