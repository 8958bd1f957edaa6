#pragma once

#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

namespace vesk::math {

// Singular value decomposition of a 3x3 matrix A = U * diag(w) * V^T (Golub-Reinsch: Householder
// bidiagonalisation, then implicit-shift QR), computed in place without heap allocation.
// Set up with A (u = A, w = 0, v = identity), call `decompose` and, as a rule, `reorder`.
// A value that has not converged after 30 sweeps keeps the values of its last sweep, unreported.
// Threads: a value; no locking.
struct svd {
    svd() = default;
    explicit svd(const matrix<3, 3, double>& a) : u(a) {}

    bool decomposed = false;
    matrix<3, 3, double> u;                                    // A on entry, U afterwards
    vector<3, double> w;                                       // the singular values
    matrix<3, 3, double> v = matrix<3, 3, double>::identity(); // V, not transposed

    void decompose();

    // Sorts the singular values into descending order (columns of u and v move along, equal values
    // keep their order), then flips each pair of columns of u and v that holds more than 3 negative
    // entries.
    void reorder();
};

} // namespace vesk::math
