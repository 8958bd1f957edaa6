#include "vesk/math/matrix_functions.h"

namespace vesk::math {

namespace matrix_functions_detail {

// Adjugate (transposed cofactors) and determinant of a 3x3 matrix, in the matrix's own precision.
template <class T>
matrix<3, 3, T> adjugate_3x3(const matrix<3, 3, T>& m, T& determinant)
{
    matrix<3, 3, T> adj;
    adj[0] = m[4] * m[8] - m[5] * m[7];
    adj[1] = m[2] * m[7] - m[1] * m[8];
    adj[2] = m[1] * m[5] - m[2] * m[4];
    adj[3] = m[5] * m[6] - m[3] * m[8];
    adj[4] = m[0] * m[8] - m[2] * m[6];
    adj[5] = m[2] * m[3] - m[0] * m[5];
    adj[6] = m[3] * m[7] - m[4] * m[6];
    adj[7] = m[1] * m[6] - m[0] * m[7];
    adj[8] = m[0] * m[4] - m[1] * m[3];
    determinant =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    return adj;
}

// Determinant of the 3x3 minor of a 4x4 matrix that leaves out one row and one column.
double minor_4x4(const matrix<4, 4, double>& m, int skip_row, int skip_column)
{
    double v[9];
    int n = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == skip_row)
            continue;
        for (int c = 0; c < 4; ++c) {
            if (c == skip_column)
                continue;
            v[n++] = m(r, c);
        }
    }
    return v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) + v[2] * (v[3] * v[7] - v[4] * v[6]);
}

} // namespace matrix_functions_detail

matrix<3, 4, double> multiply_3x4(const matrix<3, 4, double>& a, const matrix<3, 4, double>& b)
{
    matrix<3, 4, double> product;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += a(r, k) * b(k, c);
            product(r, c) = sum;
        }
        product(r, 3) += a(r, 3);
    }
    return product;
}

matrix<4, 4, double> matrix4_multiply(const matrix<4, 4, double>& a, const matrix<4, 4, double>& b)
{
    return a * b;
}

vector<3, double> transform_point(const matrix<3, 4, double>& m, const vector<3, double>& p)
{
    vector<3, double> result;
    for (int r = 0; r < 3; ++r)
        result[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
    return result;
}

double determinant_3x3(const matrix<3, 3, double>& m)
{
    double determinant = 0.0;
    matrix_functions_detail::adjugate_3x3(m, determinant);
    return determinant;
}

matrix<3, 3, double> inverse_3x3(const matrix<3, 3, double>& m)
{
    double determinant = 0.0;
    matrix<3, 3, double> inverse = matrix_functions_detail::adjugate_3x3(m, determinant);
    if (determinant == 0.0)
        return {};
    for (double& value : inverse.data_)
        value /= determinant;
    return inverse;
}

matrix<3, 3, float> inverse_3x3f(const matrix<3, 3, float>& m)
{
    float determinant = 0.0f;
    matrix<3, 3, float> inverse = matrix_functions_detail::adjugate_3x3(m, determinant);
    if (determinant == 0.0f)
        return {};
    inverse *= 1.0f / determinant;
    return inverse;
}

matrix<3, 4, double> inverse_affine(const matrix<3, 4, double>& m)
{
    matrix<3, 3, double> linear;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            linear(r, c) = m(r, c);
    const matrix<3, 3, double> inverse_linear = inverse_3x3(linear);
    const vector<3, double> translation{{m(0, 3), m(1, 3), m(2, 3)}};
    const vector<3, double> inverse_translation = -(inverse_linear * translation);

    matrix<3, 4, double> inverse;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            inverse(r, c) = inverse_linear(r, c);
        inverse(r, 3) = inverse_translation[r];
    }
    return inverse;
}

matrix<4, 4, double> inverse_4x4(const matrix<4, 4, double>& m)
{
    matrix<4, 4, double> cofactors;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double minor = matrix_functions_detail::minor_4x4(m, r, c);
            cofactors(r, c) = ((r + c) % 2 == 0) ? minor : -minor;
        }
    double determinant = 0.0;
    for (int c = 0; c < 4; ++c)
        determinant += m(0, c) * cofactors(0, c);
    if (determinant == 0.0)
        return {};

    matrix<4, 4, double> inverse;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inverse(r, c) = cofactors(c, r) / determinant;
    return inverse;
}

} // namespace vesk::math
