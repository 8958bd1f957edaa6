#pragma once

#include <algorithm>
#include <cmath>

// The one singular value decomposition algorithm of the project, shared by the engine's 3x3 record
// (vesk/math/svd.h) and the calibration code's fixed-size and dense ones, so all three give the same
// numbers on the same matrix: Householder reduction to bidiagonal form with column and row scaling, accumulation of
// the right- and left-hand transformations, then implicit-shift QR sweeps, at most 30 per value.
//
// `a` (m x n, A on entry and U on return), `w` (n values) and `v` (n x n) are indexed a(i, j),
// w[i], v(i, j); `rv1` is scratch space for n values.
namespace vesk::math::golub_reinsch {

inline double pythag(double a, double b)
{
    const double abs_a = std::fabs(a);
    const double abs_b = std::fabs(b);
    if (abs_a > abs_b) {
        const double ratio = abs_b / abs_a;
        return abs_a * std::sqrt(1.0 + ratio * ratio);
    }
    if (abs_b == 0.0)
        return 0.0;
    const double ratio = abs_a / abs_b;
    return abs_b * std::sqrt(1.0 + ratio * ratio);
}

inline double sign(double a, double b)
{
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

template <class MatrixA, class VectorW, class MatrixV>
void decompose(MatrixA& a, VectorW& w, MatrixV& v, int m, int n, double* rv1)
{
    for (int i = 0; i < n; ++i)
        rv1[i] = 0.0;
    double g = 0.0, scale = 0.0, anorm = 0.0;
    double f = 0.0, h = 0.0, s = 0.0;
    int l = 0;

    // Householder reduction to bidiagonal form.
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        rv1[i] = scale * g;
        g = s = scale = 0.0;
        if (i < m) {
            for (int k = i; k < m; ++k)
                scale += std::fabs(a(k, i));
            if (scale != 0.0) {
                for (int k = i; k < m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                f = a(i, i);
                g = -sign(std::sqrt(s), f);
                h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j < n; ++j) {
                    s = 0.0;
                    for (int k = i; k < m; ++k)
                        s += a(k, i) * a(k, j);
                    f = s / h;
                    for (int k = i; k < m; ++k)
                        a(k, j) += f * a(k, i);
                }
                for (int k = i; k < m; ++k)
                    a(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = s = scale = 0.0;
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k)
                scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                f = a(i, l);
                g = -sign(std::sqrt(s), f);
                h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k < n; ++k)
                    rv1[k] = a(i, k) / h;
                for (int j = l; j < m; ++j) {
                    s = 0.0;
                    for (int k = l; k < n; ++k)
                        s += a(j, k) * a(i, k);
                    for (int k = l; k < n; ++k)
                        a(j, k) += s * rv1[k];
                }
                for (int k = l; k < n; ++k)
                    a(i, k) *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }

    // Accumulation of the right-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                // Double division avoids a possible underflow.
                for (int j = l; j < n; ++j)
                    v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j < n; ++j) {
                    s = 0.0;
                    for (int k = l; k < n; ++k)
                        s += a(i, k) * v(k, j);
                    for (int k = l; k < n; ++k)
                        v(k, j) += s * v(k, i);
                }
            }
            for (int j = l; j < n; ++j)
                v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = rv1[i];
        l = i;
    }

    // Accumulation of the left-hand transformations.
    for (int i = std::min(m, n) - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j)
            a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                s = 0.0;
                for (int k = l; k < m; ++k)
                    s += a(k, i) * a(k, j);
                f = (s / a(i, i)) * g;
                for (int k = i; k < m; ++k)
                    a(k, j) += f * a(k, i);
            }
            for (int j = i; j < m; ++j)
                a(j, i) *= g;
        } else {
            for (int j = i; j < m; ++j)
                a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }

    // Diagonalisation of the bidiagonal form: at most 30 sweeps per singular value; a value that has
    // not converged by then keeps what its last sweep left, unreported.
    for (int k = n - 1; k >= 0; --k) {
        for (int iteration = 1; iteration <= 30; ++iteration) {
            bool cancel = true;
            int nm = 0;
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                // rv1[0] is always 0; testing l as well keeps w[-1] out of reach even when anorm is
                // not finite.
                if (l == 0 || std::fabs(rv1[l]) + anorm == anorm) {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[nm]) + anorm == anorm)
                    break;
            }
            if (cancel) {
                double c = 0.0;
                s = 1.0;
                for (int i = l; i <= k; ++i) {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm)
                        break;
                    g = w[i];
                    h = pythag(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const double y = a(j, nm);
                        const double z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j)
                        v(j, k) = -v(j, k);
                }
                break;
            }
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            h = rv1[k];
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
            double c = 1.0;
            s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = pythag(f, h);
                w[j] = z;
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    y = a(jj, j);
                    z = a(jj, i);
                    a(jj, j) = y * c + z * s;
                    a(jj, i) = z * c - y * s;
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

// Shell sort of the singular values into decreasing order (gaps 1, 4, 13, 40, ...), moving the
// columns of u and v along; equal values keep the order the sort leaves them in. With
// `normalise_signs`, each column pair of u and v holding more than (m + n) / 2 negative entries is
// negated. `scratch` holds m + n values.
template <class MatrixU, class VectorW, class MatrixV>
void reorder(MatrixU& u, VectorW& w, MatrixV& v, int m, int n, bool normalise_signs, double* scratch)
{
    double* moving_u = scratch;
    double* moving_v = scratch + m;
    int gap = 1;
    do {
        gap = gap * 3 + 1;
    } while (gap <= n);
    do {
        gap /= 3;
        for (int i = gap; i < n; ++i) {
            const double moving_w = w[i];
            for (int k = 0; k < m; ++k)
                moving_u[k] = u(k, i);
            for (int k = 0; k < n; ++k)
                moving_v[k] = v(k, i);
            int j = i;
            while (w[j - gap] < moving_w) {
                w[j] = w[j - gap];
                for (int k = 0; k < m; ++k)
                    u(k, j) = u(k, j - gap);
                for (int k = 0; k < n; ++k)
                    v(k, j) = v(k, j - gap);
                j -= gap;
                if (j < gap)
                    break;
            }
            w[j] = moving_w;
            for (int k = 0; k < m; ++k)
                u(k, j) = moving_u[k];
            for (int k = 0; k < n; ++k)
                v(k, j) = moving_v[k];
        }
    } while (gap > 1);

    if (!normalise_signs)
        return;
    for (int k = 0; k < n; ++k) {
        int negative = 0;
        for (int i = 0; i < m; ++i)
            if (u(i, k) < 0.0)
                ++negative;
        for (int j = 0; j < n; ++j)
            if (v(j, k) < 0.0)
                ++negative;
        if (negative > (m + n) / 2) {
            for (int i = 0; i < m; ++i)
                u(i, k) = -u(i, k);
            for (int j = 0; j < n; ++j)
                v(j, k) = -v(j, k);
        }
    }
}

// Least-squares solution x (n values) of A x = b (m values) from a decomposition: singular values
// not above `threshold` are dropped.
template <class MatrixU, class VectorW, class MatrixV, class VectorB, class VectorX>
void solve(const MatrixU& u, const VectorW& w, const MatrixV& v, int m, int n, const VectorB& b, VectorX& x,
           double threshold, double* scratch)
{
    double* t = scratch;
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        if (w[j] > threshold) {
            for (int i = 0; i < m; ++i)
                sum += u(i, j) * b[i];
            sum /= w[j];
        }
        t[j] = sum;
    }
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += v(i, j) * t[j];
        x[i] = sum;
    }
}

} // namespace vesk::math::golub_reinsch
