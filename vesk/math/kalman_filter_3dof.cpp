#include "vesk/math/kalman_filter_3dof.h"

#include "vesk/math/svd.h"

namespace vesk::math {

void kalman_filter_3dof::init_matrices()
{
    h = {};
    ht = {};
    for (int i = 0; i < 3; ++i) {
        h(i, i) = 1.0;
        ht(i, i) = 1.0;
    }
    q = matrix<9, 9, double>::identity();
    r = matrix<3, 3, double>::identity();
    x = {};
    p = matrix<9, 9, double>::identity();
}

void kalman_filter_3dof::predict(const matrix<9, 9, double>& f)
{
    x = f * x;
    const matrix<9, 9, double> fp = f * p;
    p = fp * f.transposed();
    p += q;
}

void kalman_filter_3dof::correct(const vector<3, double>& z)
{
    const vector<3, double> innovation = z - h * x;
    const matrix<9, 3, double> m = p * ht;
    matrix<3, 3, double> s = h * m;
    s += r;

    // Pseudo-inverse of S: directions whose singular value is at most 1e-12 (or NaN) get no gain.
    svd decomposition(s);
    decomposition.decompose();
    decomposition.reorder();
    matrix<3, 3, double> inverse_w;
    for (int i = 0; i < 3; ++i) {
        const double value = decomposition.w[i];
        inverse_w(i, i) = value > 1e-12 ? 1.0 / value : 0.0;
    }
    const matrix<3, 3, double> s_inverse = decomposition.v * inverse_w * decomposition.u.transposed();

    const matrix<9, 3, double> gain = m * s_inverse;
    x += gain * innovation;
    const matrix<9, 9, double> kh = gain * h;
    p -= kh * p;
}

} // namespace vesk::math
