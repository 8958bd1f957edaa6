#include "vesk/calibration/matrixn_svd.h"
#include "vesk/calibration/svd.h"
#include "vesk/math/svd.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vesk::calibration {
namespace {

// Deterministic test matrices: random, rank-deficient, diagonal, zero, with repeated values.
std::vector<matrixn> test_matrices(int rows, int columns)
{
    std::vector<matrixn> out;
    unsigned state = static_cast<unsigned>(rows * 131 + columns);
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0 * 2.0 - 1.0;
    };
    for (int k = 0; k < 6; ++k) {
        matrixn a(rows, columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                a(r, c) = next() * (k == 5 ? 1e6 : 1.0);
        out.push_back(a);
    }
    matrixn deficient = out[0];
    deficient.col(columns - 1) = deficient.col(0) * 2.0 - deficient.col(1 % columns);
    out.push_back(deficient);
    matrixn diagonal = matrixn::Zero(rows, columns);
    for (int i = 0; i < columns; ++i)
        diagonal(i, i) = static_cast<double>((i * 7) % columns + 1);
    out.push_back(diagonal);
    out.push_back(matrixn::Zero(rows, columns));
    matrixn repeated = matrixn::Zero(rows, columns);
    for (int i = 0; i < columns; ++i)
        repeated(i, i) = 2.0;
    out.push_back(repeated);
    return out;
}

void expect_rebuilds(const matrixn& a, const matrixn& u, const vectorn& w, const matrixn& v, const char* what)
{
    const matrixn rebuilt = u * w.asDiagonal() * v.transpose();
    EXPECT_LT((rebuilt - a).norm(), 1e-12 * std::max(1.0, a.norm())) << what;
    EXPECT_LT((v.transpose() * v - matrixn::Identity(v.cols(), v.cols())).norm(), 1e-12) << what;
    for (int i = 0; i < w.size(); ++i)
        EXPECT_GE(w[i], 0.0) << what;
}

template <int M, int N>
void compare_fixed_with_dense()
{
    for (const matrixn& a : test_matrices(M, N)) {
        math::matrix<M, N, double> input;
        for (int r = 0; r < M; ++r)
            for (int c = 0; c < N; ++c)
                input(r, c) = a(r, c);
        svd<M, N> fixed(input);
        fixed.decompose();
        matrixn_svd dense(a);
        dense.decompose();
        for (int j = 0; j < N; ++j) {
            EXPECT_EQ(fixed.w[j], dense.w[j]) << M << "x" << N;
            for (int r = 0; r < M; ++r)
                EXPECT_EQ(fixed.u(r, j), dense.u(r, j)) << M << "x" << N;
            for (int r = 0; r < N; ++r)
                EXPECT_EQ(fixed.v(r, j), dense.v(r, j)) << M << "x" << N;
        }
        expect_rebuilds(a, dense.u, dense.w, dense.v, "fixed");
    }
}

// The three decompositions of the program run one algorithm: on the same matrix they give the same
// numbers, bit for bit.
TEST(svd, fixed_dense_and_engine_decompositions_agree)
{
    for (const matrixn& a : test_matrices(3, 3)) {
        math::matrix<3, 3, double> fixed_input;
        for (int i = 0; i < 9; ++i)
            fixed_input[i] = a(i / 3, i % 3);
        math::svd engine(fixed_input);
        engine.decompose();
        svd<3, 3> fixed(fixed_input); // the engine's record itself
        fixed.decompose();
        matrixn_svd dense(a);
        dense.decompose();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(engine.w[i], dense.w[i]);
            EXPECT_EQ(fixed.w[i], dense.w[i]);
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(engine.u(i, j), dense.u(i, j));
                EXPECT_EQ(engine.v(i, j), dense.v(i, j));
            }
        }
        expect_rebuilds(a, dense.u, dense.w, dense.v, "3x3");
    }

    compare_fixed_with_dense<4, 4>();
    compare_fixed_with_dense<6, 3>();
    compare_fixed_with_dense<6, 4>();
    compare_fixed_with_dense<6, 5>();
    compare_fixed_with_dense<12, 12>();
}

TEST(svd, dense_decomposition_keeps_order_and_sorts_on_request)
{
    matrixn diagonal = matrixn::Zero(2, 2);
    diagonal(0, 0) = 2.0;
    diagonal(1, 1) = 3.0;
    matrixn_svd unsorted(diagonal);
    unsorted.decompose();
    EXPECT_EQ(unsorted.w[0], 2.0);
    EXPECT_EQ(unsorted.w[1], 3.0);
    EXPECT_TRUE(unsorted.decomposed);

    matrixn_svd zero(matrixn::Zero(4, 3));
    zero.decompose();
    EXPECT_EQ(zero.w.norm(), 0.0);

    for (const matrixn& a : test_matrices(9, 9)) {
        matrixn_svd sorted(a);
        sorted.decompose();
        sorted.sort_descending();
        for (int i = 1; i < 9; ++i)
            EXPECT_GE(sorted.w[i - 1], sorted.w[i]);
        expect_rebuilds(a, sorted.u, sorted.w, sorted.v, "sorted");
    }
}

TEST(svd, reorder_sorts_and_normalises_signs)
{
    // diag(1, 3, 2) gives (3, 2, 1) with the columns moved along.
    math::matrix<3, 3, double> d;
    d(0, 0) = 1.0;
    d(1, 1) = 3.0;
    d(2, 2) = 2.0;
    svd<3, 3> three(d);
    three.decompose();
    three.reorder();
    EXPECT_EQ(three.w[0], 3.0);
    EXPECT_EQ(three.w[1], 2.0);
    EXPECT_EQ(three.w[2], 1.0);
    EXPECT_EQ(std::fabs(three.u(1, 0)), 1.0);
    EXPECT_EQ(std::fabs(three.v(2, 1)), 1.0);

    // A pair of columns with more than (M + N) / 2 negative entries is negated.
    for (const matrixn& a : test_matrices(6, 4)) {
        math::matrix<6, 4, double> input;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c)
                input(r, c) = a(r, c);
        svd<6, 4> s(input);
        s.decompose();
        s.reorder();
        for (int k = 0; k < 4; ++k) {
            int negative = 0;
            for (int r = 0; r < 6; ++r)
                negative += s.u(r, k) < 0.0;
            for (int r = 0; r < 4; ++r)
                negative += s.v(r, k) < 0.0;
            EXPECT_LE(negative, 5);
        }
    }
}

TEST(svd, solve_drops_small_singular_values)
{
    // x + y = 2 twice: rank one; the least-norm solution is (1, 1).
    math::matrix<2, 2, double> a;
    a(0, 0) = a(0, 1) = a(1, 0) = a(1, 1) = 1.0;
    math::matrix<4, 2, double> tall;
    for (int i = 0; i < 4; ++i)
        tall(i, 0) = tall(i, 1) = 1.0;
    svd<4, 2> s(tall);
    s.decompose();
    s.reorder();
    math::vector<2, double> x;
    s.solve(math::vector<4, double>{{2.0, 2.0, 2.0, 2.0}}, x, 1e-8);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);

    // A singular value equal to the threshold is dropped (the test is strict).
    svd<2, 2> diagonal(math::matrix<2, 2, double>::identity() * 0.5);
    diagonal.decompose();
    diagonal.reorder();
    diagonal.solve(math::vector<2, double>{{1.0, 1.0}}, x, 0.5);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);

    matrixn dense = matrixn::Identity(3, 2) * 4.0;
    matrixn_svd ds(dense);
    ds.decompose();
    const vectorn solution = ds.solve(vectorn::Constant(3, 8.0), 1e-8);
    EXPECT_NEAR(solution[0], 2.0, 1e-12);
    EXPECT_NEAR(solution[1], 2.0, 1e-12);
}

TEST(svd, vector_times_matrix_checks_sizes)
{
    matrixn m(2, 3);
    m << 1, 2, 3, 4, 5, 6;
    vectorn r(2);
    r << 1, -1;
    const vectorn product = vector_times_matrix(r, m);
    ASSERT_EQ(product.size(), 3);
    EXPECT_EQ(product[0], -3.0);
    EXPECT_EQ(product[2], -3.0);
    const vectorn mismatch = vector_times_matrix(vectorn::Ones(3), m);
    ASSERT_EQ(mismatch.size(), 3);
    EXPECT_EQ(mismatch.norm(), 0.0);
}

// The singular values agree with numpy's LAPACK decomposition.
TEST(svd, singular_values_agree_with_numpy)
{
    REQUIRE_REFERENCE();
    const int shapes[][2] = {{3, 3}, {4, 4}, {6, 4}, {12, 12}, {24, 12}, {9, 9}};
    std::vector<matrixn> matrices;
    for (const auto& shape : shapes)
        for (const matrixn& a : test_matrices(shape[0], shape[1]))
            matrices.push_back(a);
    std::vector<double> input = {static_cast<double>(matrices.size())};
    for (const matrixn& a : matrices) {
        input.push_back(static_cast<double>(a.rows()));
        input.push_back(static_cast<double>(a.cols()));
        for (int r = 0; r < a.rows(); ++r)
            for (int c = 0; c < a.cols(); ++c)
                input.push_back(a(r, c));
    }
    const std::vector<double> reference = test::run_reference("singular_values", input);
    size_t position = 0;
    for (const matrixn& a : matrices) {
        matrixn_svd s(a);
        s.decompose();
        s.sort_descending();
        for (int i = 0; i < s.w.size(); ++i, ++position) {
            ASSERT_LT(position, reference.size());
            EXPECT_NEAR(s.w[i], reference[position], 1e-12 * std::max(1.0, reference[0 == i ? position : position - i]))
                << a.rows() << "x" << a.cols() << " value " << i;
        }
    }
    EXPECT_EQ(position, reference.size());
}

} // namespace
} // namespace vesk::calibration
