#pragma once

#include "vesk/math/golub_reinsch.h"
#include "vesk/math/matrix.h"
#include "vesk/math/svd.h"
#include "vesk/math/vector/vector.h"

namespace vesk::calibration {

// Singular value decomposition A = U * diag(w) * V^T of a small matrix whose size is fixed at
// compile time (M rows, N columns, M >= N), in place and without allocation.
// Use: put A in `u` (w zero, v identity: the constructor does both), `decompose`, `reorder`, then
// read u, w, v or call `solve`. The 3x3 size is the engine's own record (vesk/math/svd.h), so there
// is one 3x3 decomposition in the program.
// Threads: a value; no locking.
template <int M, int N>
struct svd {
    static_assert(M >= N, "the decomposition needs at least as many rows as columns");

    svd() = default;
    explicit svd(const math::matrix<M, N, double>& a) : u(a) {}

    bool decomposed = false;
    math::matrix<M, N, double> u;                                          // A on entry, U afterwards
    math::vector<N, double> w;                                             // the singular values
    math::matrix<N, N, double> v = math::matrix<N, N, double>::identity(); // V, not transposed

    void decompose()
    {
        double rv1[N];
        math::golub_reinsch::decompose(u, w, v, M, N, rv1);
        decomposed = true;
    }

    // Decreasing singular values (columns of u and v move with them); then each column pair with
    // more than (M + N) / 2 negative entries is negated.
    void reorder()
    {
        double scratch[M + N];
        math::golub_reinsch::reorder(u, w, v, M, N, true, scratch);
    }

    // x = V * diag(1 / w) * U^T * b over the singular values strictly above `threshold`.
    void solve(const math::vector<M, double>& b, math::vector<N, double>& x, double threshold) const
    {
        double scratch[N];
        math::golub_reinsch::solve(u, w, v, M, N, b, x, threshold, scratch);
    }
};

template <>
struct svd<3, 3> : math::svd {
    svd() = default;
    explicit svd(const math::matrix<3, 3, double>& a) : math::svd(a) {}

    void solve(const math::vector<3, double>& b, math::vector<3, double>& x, double threshold) const
    {
        double scratch[3];
        math::golub_reinsch::solve(u, w, v, 3, 3, b, x, threshold, scratch);
    }
};

} // namespace vesk::calibration
