#include "vesk/calibration/matrixn_svd.h"

#include "vesk/core/assert.h"
#include "vesk/math/golub_reinsch.h"

#include <vector>

namespace vesk::calibration {

matrixn_svd::matrixn_svd(const matrixn& a) : u(a), w(vectorn::Zero(a.cols())), v(matrixn::Identity(a.cols(), a.cols()))
{
}

void matrixn_svd::decompose()
{
    const int m = static_cast<int>(u.rows());
    const int n = static_cast<int>(u.cols());
    if (w.size() != n)
        w = vectorn::Zero(n);
    if (v.rows() != n || v.cols() != n)
        v = matrixn::Identity(n, n);
    std::vector<double> rv1(static_cast<size_t>(n));
    math::golub_reinsch::decompose(u, w, v, m, n, rv1.data());
    decomposed = true;
}

void matrixn_svd::sort_descending()
{
    const int m = static_cast<int>(u.rows());
    const int n = static_cast<int>(u.cols());
    if (!VESK_ASSERT(w.size() == n && v.rows() == n && v.cols() == n, "matrixn_svd::sort_descending : not decomposed"))
        return;
    std::vector<double> scratch(static_cast<size_t>(m + n));
    math::golub_reinsch::reorder(u, w, v, m, n, false, scratch.data());
}

vectorn matrixn_svd::solve(const vectorn& b, double threshold) const
{
    const int m = static_cast<int>(u.rows());
    const int n = static_cast<int>(u.cols());
    if (!VESK_ASSERT(b.size() == m, "matrixn_svd::solve : right-hand side size differs from the row count"))
        return {};
    vectorn x = vectorn::Zero(n);
    std::vector<double> scratch(static_cast<size_t>(n));
    math::golub_reinsch::solve(u, w, v, m, n, b, x, threshold, scratch.data());
    return x;
}

vectorn vector_times_matrix(const vectorn& r, const matrixn& m)
{
    vectorn result = vectorn::Zero(m.cols());
    if (!VESK_ASSERT(r.size() == m.rows(), "v.dimension() == m.get_row_size()"))
        return result;
    for (Eigen::Index j = 0; j < m.cols(); ++j) {
        double sum = 0.0;
        for (Eigen::Index i = 0; i < m.rows(); ++i)
            sum += r[i] * m(i, j);
        result[j] = sum;
    }
    return result;
}

} // namespace vesk::calibration
