#include "vesk/math/rigid_transform.h"

#include "vesk/math/cascade_sum.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/math/svd.h"

namespace vesk::math {

matrix<3, 3, double> orthonormalize_rotation(const matrix<3, 3, double>& m)
{
    svd decomposition(m);
    decomposition.decompose();
    decomposition.reorder();
    const matrix<3, 3, double> v_transposed = decomposition.v.transposed();
    matrix<3, 3, double> rotation = decomposition.u * v_transposed;
    if (determinant_3x3(rotation) < 0.0) {
        matrix<3, 3, double> flip = matrix<3, 3, double>::identity();
        flip(2, 2) = -1.0;
        rotation = decomposition.u * flip * v_transposed;
    }
    return rotation;
}

bool compute_rigid_transform(const std::vector<vector<3, double>>& a, const std::vector<vector<3, double>>& b,
                             matrix<3, 3, double>& rotation, vector<3, double>& translation)
{
    if (a.empty() || a.size() != b.size())
        return false;
    const size_t n = a.size();

    cascade_sum<vector<3, double>> sum_a;
    cascade_sum<vector<3, double>> sum_b;
    for (size_t i = 0; i < n; ++i) {
        sum_a.add(a[i]);
        sum_b.add(b[i]);
    }
    const double inverse_count = 1.0 / static_cast<double>(n);
    const vector<3, double> centroid_a = sum_a.total() * inverse_count;
    const vector<3, double> centroid_b = sum_b.total() * inverse_count;

    cascade_sum<matrix<3, 3, double>> covariance_sum;
    for (size_t i = 0; i < n; ++i)
        covariance_sum.add(outer_product(a[i] - centroid_a, b[i] - centroid_b));
    matrix<3, 3, double> covariance = covariance_sum.total();

    if (n == 2) {
        // Two segments fix only one direction: turn about the axis perpendicular to both.
        const vector<3, double> axis = (a[1] - a[0]).cross(b[1] - b[0]);
        covariance += outer_product(axis, axis);
    }
    if (determinant_3x3(covariance) < 1e-12 && n >= 3) {
        // Flat and mirror-like sets: their plane normals define the missing direction.
        const vector<3, double> normal_a = (a[2] - a[0]).cross(a[1] - a[0]);
        const vector<3, double> normal_b = (b[2] - b[0]).cross(b[1] - b[0]);
        covariance += outer_product(normal_a, normal_b);
    }

    rotation = orthonormalize_rotation(covariance).transposed();
    translation = centroid_b - rotation * centroid_a;
    return true;
}

} // namespace vesk::math
