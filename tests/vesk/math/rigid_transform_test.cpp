#include "vesk/math/matrix_functions.h"
#include "vesk/math/rigid_transform.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace vesk::math {
namespace {

using matrix3 = matrix<3, 3, double>;
using point = vector<3, double>;
using points = std::vector<point>;

points moved(const points& source, const matrix3& rotation, const point& translation)
{
    points result;
    for (const auto& p : source)
        result.push_back(rotation * p + translation);
    return result;
}

TEST(compute_rigid_transform, recovers_known_rotations_and_translations)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> spread(-5.0, 5.0);
    points cloud;
    for (int i = 0; i < 40; ++i)
        cloud.push_back({{spread(generator), spread(generator), spread(generator)}});
    points large;
    for (int i = 0; i < 2500; ++i)
        large.push_back({{1e4 + spread(generator), -2e4 + spread(generator), spread(generator)}});

    struct fit_case {
        const char* name;
        points a;
        matrix3 rotation;
        point translation;
        double tolerance;
    };
    const matrix3 turn = test::axis_rotation(0, 0.4) * test::axis_rotation(1, -1.1) * test::axis_rotation(2, 2.5);
    const fit_case cases[] = {
        {"itself", cloud, matrix3::identity(), {}, 1e-12},
        {"tetrahedron", {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}}, turn, {{3, -2, 7}}, 1e-12},
        {"cloud", cloud, turn, {{-10, 0.5, 4}}, 1e-12},
        {"half turn", cloud, test::axis_rotation(1, std::acos(-1.0)), {{1, 2, 3}}, 1e-12},
        {"three points (flat)", {{{0, 0, 0}}, {{2, 0, 0}}, {{0, 1, 0}}}, turn, {{1, 1, 1}}, 1e-12},
        {"five coplanar points",
         {{{1, 1, 0}}, {{2, 0, 0}}, {{0, 3, 0}}, {{-1, -2, 0}}, {{4, 4, 0}}},
         turn,
         {{0, 0, 9}},
         1e-12},
        {"2500 points far from the origin", large, turn, {{5, 6, 7}}, 1e-9},
    };
    for (const auto& c : cases) {
        const points b = moved(c.a, c.rotation, c.translation);
        matrix3 rotation;
        point translation;
        ASSERT_TRUE(compute_rigid_transform(c.a, b, rotation, translation)) << c.name;
        EXPECT_TRUE(test::matrices_near(rotation, c.rotation, c.tolerance)) << c.name;
        EXPECT_TRUE(test::vectors_near(translation, c.translation, c.tolerance * 100)) << c.name;
    }
}

TEST(compute_rigid_transform, refuses_empty_and_mismatched_lists_without_touching_outputs)
{
    const points three{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    const points two{{{0, 0, 0}}, {{1, 0, 0}}};
    const std::pair<points, points> cases[] = {{{}, {}}, {{}, two}, {three, two}, {two, three}};
    for (const auto& [a, b] : cases) {
        matrix3 rotation{{9, 9, 9, 9, 9, 9, 9, 9, 9}};
        point translation{{8, 8, 8}};
        EXPECT_FALSE(compute_rigid_transform(a, b, rotation, translation));
        EXPECT_EQ(rotation, (matrix3{{9, 9, 9, 9, 9, 9, 9, 9, 9}}));
        EXPECT_EQ(translation, (point{{8, 8, 8}}));
    }
}

TEST(compute_rigid_transform, one_and_two_pairs)
{
    matrix3 rotation;
    point translation;
    ASSERT_TRUE(compute_rigid_transform({{{1, 2, 3}}}, {{{4, 4, 4}}}, rotation, translation));
    EXPECT_EQ(rotation, matrix3::identity());
    EXPECT_EQ(translation, (point{{3, 2, 1}}));

    // A along X, B along Y (twice as long): a quarter turn about Z, midpoint onto midpoint.
    const points a{{{0, 0, 0}}, {{1, 0, 0}}};
    const points b{{{5, 5, 5}}, {{5, 7, 5}}};
    ASSERT_TRUE(compute_rigid_transform(a, b, rotation, translation));
    EXPECT_TRUE(test::matrices_near(rotation, test::axis_rotation(2, std::acos(-1.0) / 2), 1e-12));
    EXPECT_TRUE(test::vectors_near(rotation * point{{0.5, 0, 0}} + translation, point{{5, 6, 5}}, 1e-12));
}

TEST(compute_rigid_transform, mirror_images_still_give_a_rotation)
{
    const points a{{{1, 0, 0}}, {{0, 2, 0}}, {{0, 0, 3}}, {{1, 1, 1}}, {{-1, 2, 0.5}}};
    points mirrored;
    for (const auto& p : a)
        mirrored.push_back({{p[0], p[1], -p[2]}});
    matrix3 rotation;
    point translation;
    ASSERT_TRUE(compute_rigid_transform(a, mirrored, rotation, translation));
    EXPECT_NEAR(determinant_3x3(rotation), 1.0, 1e-12);
    EXPECT_TRUE(test::matrices_near(rotation.transposed() * rotation, matrix3::identity(), 1e-12));
}

} // namespace
} // namespace vesk::math
