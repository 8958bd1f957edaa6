#pragma once

#include <Eigen/Core>

namespace vesk::calibration {

// The dense, dynamic-size matrix and vector of the solvers' linear steps (row-major doubles).
using matrixn = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using vectorn = Eigen::VectorXd;

// Singular value decomposition A = U * diag(w) * V^T of a dense m x n matrix (m >= n), by the same
// algorithm as the fixed-size records (svd.h), so both give the same numbers on the same matrix.
// Use: construct from A (w zero, v identity), `decompose`, optionally `sort_descending`, then read
// u, w, v or `solve`. `decompose` leaves the singular values unsorted and every one non-negative.
// Threads: a value; no locking.
struct matrixn_svd {
    matrixn_svd() = default;
    explicit matrixn_svd(const matrixn& a);

    bool decomposed = false;
    matrixn u; // A on entry, U afterwards (m x n)
    vectorn w; // n singular values
    matrixn v; // V, not transposed (n x n)

    void decompose();

    // Decreasing singular values with the columns of u and v moved along (Shell sort); afterwards the
    // last column of v belongs to the smallest singular value. Signs are left as they are.
    void sort_descending();

    // Least-squares solution of A x = b over the singular values strictly above `threshold`; x is
    // empty when b's size is not the row count.
    vectorn solve(const vectorn& b, double threshold) const;
};

// r^T * m: value j is the sum over i of r[i] * m(i, j). A size mismatch is reported through the
// assertion report and gives a vector of zeros.
vectorn vector_times_matrix(const vectorn& r, const matrixn& m);

} // namespace vesk::calibration
