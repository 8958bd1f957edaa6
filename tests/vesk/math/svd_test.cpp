#include "vesk/math/cascade_sum.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/math/rigid_transform.h"
#include "vesk/math/svd.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk::math {
namespace {

using matrix3 = matrix<3, 3, double>;

matrix3 diagonal(double a, double b, double c)
{
    return {{a, 0, 0, 0, b, 0, 0, 0, c}};
}

TEST(svd, decomposition_reconstructs_the_matrix_with_orthogonal_factors)
{
    struct svd_case {
        const char* name;
        matrix3 a;
    };
    const svd_case cases[] = {
        {"identity", matrix3::identity()},
        {"diagonal with a negative entry", diagonal(2, -3, 1)},
        {"general", {{1, 2, 3, 4, 5, 6, 7, 8, 10}}},
        {"negative determinant", {{0, 1, 0, 1, 0, 0, 0, 0, 1}}},
        {"rank two", {{1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {"rank one", {{1, 1, 0, 1, 1, 0, 0, 0, 0}}},
        {"first column zero", {{0, 1, 2, 0, 3, 4, 0, 5, 7}}},
        {"wide range", test::axis_rotation(0, 0.3) * diagonal(1e8, 1, 1e-8) * test::axis_rotation(2, 1.1)},
        {"rotation (equal values)", test::axis_rotation(1, 0.7) * test::axis_rotation(2, -0.2)},
    };
    for (const auto& c : cases) {
        svd s(c.a);
        EXPECT_FALSE(s.decomposed);
        s.decompose();
        EXPECT_TRUE(s.decomposed);
        s.reorder();
        const double scale = std::max(1.0, s.w[0]);
        EXPECT_TRUE(test::matrices_near(s.u * diagonal(s.w[0], s.w[1], s.w[2]) * s.v.transposed(), c.a, 1e-13 * scale))
            << c.name;
        EXPECT_TRUE(test::matrices_near(s.u.transposed() * s.u, matrix3::identity(), 1e-13)) << c.name;
        EXPECT_TRUE(test::matrices_near(s.v.transposed() * s.v, matrix3::identity(), 1e-13)) << c.name;
        EXPECT_GE(s.w[0], s.w[1]) << c.name;
        EXPECT_GE(s.w[1], s.w[2]) << c.name;
        EXPECT_GE(s.w[2], 0.0) << c.name;
    }
}

TEST(svd, known_singular_values)
{
    svd s(matrix3{{1, 2, 3, 4, 5, 6, 7, 8, 9}});
    s.decompose();
    s.reorder();
    // The singular values of this matrix are sqrt of the eigenvalues of A^T A: 16.848..., 1.068..., 0.
    EXPECT_NEAR(s.w[0], 16.848103352614209, 1e-12);
    EXPECT_NEAR(s.w[1], 1.0683695145547085, 1e-12);
    EXPECT_NEAR(s.w[2], 0.0, 1e-14);

    svd zero(matrix3{});
    zero.decompose();
    zero.reorder();
    EXPECT_EQ(zero.u, matrix3::identity());
    EXPECT_EQ(zero.v, matrix3::identity());
    EXPECT_EQ(zero.w, (vector<3, double>{}));
}

TEST(svd, non_finite_input_ends_without_reading_outside_the_record)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const matrix3 cases[] = {{{nan, 0, 0, 0, 1, 0, 0, 0, 1}}, {{1, 2, 3, 4, infinity, 6, 7, 8, 9}}};
    for (const auto& m : cases) {
        svd s(m);
        s.decompose();
        s.reorder();
        EXPECT_TRUE(s.decomposed);
    }
}

TEST(svd, reorder_sorts_descending_and_moves_the_columns)
{
    svd s;
    s.w = {{1, 3, 2}};
    s.u = matrix3::identity();
    s.v = matrix3{{1, 0, 0, 0, 0, 1, 0, 1, 0}};
    s.reorder();
    EXPECT_EQ(s.w, (vector<3, double>{{3, 2, 1}}));
    EXPECT_EQ(s.u, (matrix3{{0, 0, 1, 1, 0, 0, 0, 1, 0}}));
    EXPECT_EQ(s.v, (matrix3{{0, 0, 1, 0, 1, 0, 1, 0, 0}}));

    // Columns with more than three negative entries between u and v are flipped together.
    svd negative;
    negative.w = {{3, 2, 1}};
    // First column of u all negative (3) plus v(0, 0) = -1: four negative entries.
    negative.u = test::axis_rotation(2, 0.5) * test::axis_rotation(1, -0.5) * diagonal(-1, 1, 1);
    negative.v = diagonal(-1, 1, 1);
    const matrix3 product = negative.u * diagonal(3, 2, 1) * negative.v.transposed();
    negative.reorder();
    EXPECT_TRUE(test::matrices_near(negative.u * diagonal(3, 2, 1) * negative.v.transposed(), product, 1e-15));
    EXPECT_EQ(negative.v, matrix3::identity());
    EXPECT_GT(negative.u(0, 0), 0.0);
    EXPECT_GT(negative.u(1, 0), 0.0);
    EXPECT_GT(negative.u(2, 0), 0.0);
}

TEST(orthonormalize_rotation, gives_the_nearest_proper_rotation)
{
    const matrix3 rotation = test::axis_rotation(0, 0.5) * test::axis_rotation(2, -1.3);
    EXPECT_TRUE(test::matrices_near(orthonormalize_rotation(rotation), rotation, 1e-14));

    // rotation * (symmetric positive definite stretch): the polar factor is the rotation.
    const matrix3 skewed = rotation * matrix3{{1.1, 0.05, 0, 0.05, 0.9, 0.02, 0, 0.02, 1.05}};
    EXPECT_TRUE(test::matrices_near(orthonormalize_rotation(skewed), rotation, 1e-13));

    // U * V^T would be a reflection here: the smallest direction is reversed instead.
    const matrix3 cases[] = {diagonal(2, 3, -1), diagonal(-1, -1, -1), {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, matrix3{}};
    for (const auto& m : cases) {
        const matrix3 r = orthonormalize_rotation(m);
        EXPECT_NEAR(determinant_3x3(r), 1.0, 1e-13);
        EXPECT_TRUE(test::matrices_near(r.transposed() * r, matrix3::identity(), 1e-13));
    }
    EXPECT_TRUE(test::matrices_near(orthonormalize_rotation(diagonal(2, 3, -1)), matrix3::identity(), 1e-15));
}

TEST(cascade_sum, carries_every_thousand_values)
{
    cascade_sum<vector<3, double>> sum;
    for (int i = 0; i < 2500; ++i)
        sum.add({{1, 0.1, -2}});
    EXPECT_EQ(sum.counter(0), 500u);
    EXPECT_EQ(sum.counter(1), 2u);
    EXPECT_EQ(sum.counter(2), 0u);
    EXPECT_TRUE(test::vectors_near(sum.total(), vector<3, double>{{2500, 250, -5000}}, 1e-10));

    cascade_sum<matrix3> matrices;
    for (int i = 0; i < 1000 * 1000 + 1; ++i)
        matrices.add(matrix3::identity());
    EXPECT_EQ(matrices.counter(0), 1u);
    EXPECT_EQ(matrices.counter(1), 0u);
    EXPECT_EQ(matrices.counter(2), 1u);
    EXPECT_EQ(matrices.total(), matrix3::identity() * 1000001.0);
}

} // namespace
} // namespace vesk::math
