#include "vesk/math/matrix_functions.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk::math {
namespace {

using matrix3 = matrix<3, 3, double>;
using matrix34 = matrix<3, 4, double>;
using matrix4 = matrix<4, 4, double>;

matrix34 affine(const matrix3& linear, const vector<3, double>& translation)
{
    matrix34 m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m(r, c) = linear(r, c);
        m(r, 3) = translation[r];
    }
    return m;
}

TEST(matrix, is_row_major_and_acts_on_column_vectors)
{
    const matrix<2, 3, double> m{{1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(m(1, 0), 4);
    EXPECT_EQ(m(0, 2), 3);
    EXPECT_EQ((m * vector<3, double>{{1, 0, 0}}), (vector<2, double>{{1, 4}}));
    EXPECT_EQ(m.transposed()(2, 1), 6);
    EXPECT_EQ(matrix34::identity(), (matrix34{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}));

    matrix<9, 9, double> nine{};
    set_identity(nine);
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(nine[i], i % 10 == 0 ? 1.0 : 0.0) << i;
}

TEST(matrix, products_apply_the_right_operand_first)
{
    const matrix3 turn = test::axis_rotation(2, 0.5 * std::acos(-1.0)); // quarter turn about Z
    const matrix34 move = affine(matrix3::identity(), {{1, 0, 0}});
    const matrix34 turn_then_move = multiply_3x4(move, affine(turn, {}));
    const matrix34 move_then_turn = multiply_3x4(affine(turn, {}), move);
    const vector<3, double> p{{1, 0, 0}};
    EXPECT_TRUE(test::vectors_near(transform_point(turn_then_move, p), vector<3, double>{{1, 1, 0}}, 1e-15));
    EXPECT_TRUE(test::vectors_near(transform_point(move_then_turn, p), vector<3, double>{{0, 2, 0}}, 1e-15));

    const matrix4 a{{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const matrix4 b{{1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    EXPECT_EQ(matrix4_multiply(a, b)(0, 3), 3);
    EXPECT_EQ(matrix4_multiply(b, a)(0, 1), 2);
}

TEST(matrix, inverses_times_the_matrix_give_the_identity)
{
    const matrix3 cases3[] = {
        matrix3::identity(),
        {{2, 0, 0, 0, 4, 0, 0, 0, 8}},
        {{1, 2, 3, 0, 1, 4, 5, 6, 0}},
        test::axis_rotation(0, 0.3) * test::axis_rotation(1, -1.2) * matrix3{{3, 0.2, 0, 0, 0.5, 0, 0.1, 0, 7}},
        {{1e-3, 2e-3, 0, 0, 1e-3, 0, 4e-3, 0, 1e-3}},
    };
    for (const auto& m : cases3) {
        EXPECT_TRUE(test::matrices_near(inverse_3x3(m) * m, matrix3::identity(), 1e-12));
        EXPECT_TRUE(test::matrices_near(m * inverse_3x3(m), matrix3::identity(), 1e-12));
    }
    EXPECT_EQ(inverse_3x3(matrix3{{1, 2, 3, 0, 1, 4, 5, 6, 0}}), (matrix3{{-24, 18, 5, 20, -15, -4, -5, 4, 1}}));

    const matrix4 cases4[] = {
        matrix4::identity(),
        {{2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1}},
        {{0, 1, 2, 3, 1, 0, 1, 2, 2, 1, 0, 1, 3, 2, 1, 1}}, // zero first element: cofactors must still hold
        {{4, -2, 1, 0.5, 3, 6, -4, 2, 2, 1, 8, -1, 0.25, 3, 2, 9}},
    };
    for (const auto& m : cases4) {
        EXPECT_TRUE(test::matrices_near(inverse_4x4(m) * m, matrix4::identity(), 1e-12));
        EXPECT_TRUE(test::matrices_near(m * inverse_4x4(m), matrix4::identity(), 1e-12));
    }
}

TEST(matrix, affine_inverse_undoes_a_scaled_rotated_shifted_transform)
{
    const matrix3 linear =
        test::axis_rotation(1, 0.7) * matrix3{{2, 0, 0, 0, 0.5, 0, 0, 0, 3}} * test::axis_rotation(0, -0.4);
    const matrix34 m = affine(linear, {{10, -3, 0.25}});
    const matrix34 inverse = inverse_affine(m);
    EXPECT_TRUE(test::matrices_near(multiply_3x4(inverse, m), matrix34::identity(), 1e-12));
    EXPECT_TRUE(test::matrices_near(multiply_3x4(m, inverse), matrix34::identity(), 1e-12));
    const vector<3, double> p{{1, 2, 3}};
    EXPECT_TRUE(test::vectors_near(transform_point(inverse, transform_point(m, p)), p, 1e-12));
}

TEST(matrix, singular_matrices_invert_to_zeros)
{
    const matrix3 singular3[] = {
        {},
        {{1, 2, 3, 0, 0, 0, 4, 5, 6}}, // a row of zeros
        {{1, 2, 3, 2, 4, 6, 7, 8, 9}}, // dependent rows
    };
    for (const auto& m : singular3) {
        EXPECT_EQ(inverse_3x3(m), matrix3{});
        EXPECT_EQ(inverse_affine(affine(m, {{1, 2, 3}})), matrix34{});
    }
    EXPECT_EQ(inverse_4x4(matrix4{{1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 0, 1}}), matrix4{});
    EXPECT_EQ(inverse_4x4(matrix4{}), matrix4{});

    // A NaN determinant is not exactly 0: the result is inverted (and NaN), not zeroed.
    matrix3 with_nan = matrix3::identity();
    with_nan(1, 1) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(inverse_3x3(with_nan)(0, 0)));
}

TEST(matrix, float_inverse_of_colour_matrices)
{
    using matrix3f = matrix<3, 3, float>;
    EXPECT_EQ(inverse_3x3f(matrix3f::identity()), matrix3f::identity());
    EXPECT_EQ(inverse_3x3f(matrix3f{{2, 0, 0, 0, 4, 0, 0, 0, 8}}), (matrix3f{{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}}));
    EXPECT_EQ(inverse_3x3f(matrix3f{{1, 2, 3, 4, 5, 6, 0, 0, 0}}), matrix3f{});
    const matrix3f rgb_to_xyz{
        {0.412453f, 0.35758f, 0.180423f, 0.212671f, 0.71516f, 0.072169f, 0.019334f, 0.119193f, 0.950227f}};
    EXPECT_TRUE(test::matrices_near(inverse_3x3f(rgb_to_xyz) * rgb_to_xyz, matrix3f::identity(), 1e-5));
}

} // namespace
} // namespace vesk::math
