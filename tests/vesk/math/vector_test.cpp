#include "vesk/math/vector/vector.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace vesk::math {
namespace {

TEST(vector, is_plain_contiguous_values_built_by_braces)
{
    static_assert(sizeof(vector<3, double>) == 3 * sizeof(double));
    static_assert(std::is_trivially_copyable_v<vector<4, double>>);
    static_assert(std::is_aggregate_v<vector<2, int>>);

    const vector<3, double> nested{{1, 2, 3}};
    const vector<4, double> flat{4.0, 5.0, 6.0, 7.0};
    EXPECT_EQ(nested.x(), 1);
    EXPECT_EQ(nested.y(), 2);
    EXPECT_EQ(nested.z(), 3);
    EXPECT_EQ(flat.w(), 7.0);
    EXPECT_EQ(flat[0], 4.0);
    EXPECT_EQ((vector<2, unsigned>{}), (vector<2, unsigned>{{0u, 0u}}));

    double raw[3];
    std::memcpy(raw, nested.data(), sizeof raw);
    EXPECT_EQ(raw[2], 3.0);
}

TEST(vector, dot_and_cross_follow_the_right_hand_rule)
{
    struct product_case {
        vector<3, double> a, b, cross;
        double dot;
    };
    const product_case cases[] = {
        {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, 0}, {{{0, 1, 0}}, {{0, 0, 1}}, {{1, 0, 0}}, 0},
        {{{0, 0, 1}}, {{1, 0, 0}}, {{0, 1, 0}}, 0}, {{{1, 2, 3}}, {{4, 5, 6}}, {{-3, 6, -3}}, 32},
        {{{2, 2, 2}}, {{1, 1, 1}}, {{0, 0, 0}}, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.cross(c.b), c.cross) << c.a[0] << c.a[1] << c.a[2];
        EXPECT_EQ(c.a.dot(c.b), c.dot);
        EXPECT_EQ(c.b.cross(c.a), -c.cross);
    }
}

TEST(vector, arithmetic_is_component_wise)
{
    vector<3, double> v{{1, 2, 3}};
    v += vector<3, double>{{1, 1, 1}};
    EXPECT_EQ(v, (vector<3, double>{{2, 3, 4}}));
    EXPECT_EQ((v - vector<3, double>{{2, 3, 4}}), (vector<3, double>{}));
    EXPECT_EQ(2.0 * v, (vector<3, double>{{4, 6, 8}}));
    EXPECT_EQ((vector<2, int>{{3, 4}}).dot(vector<2, int>{{3, 4}}), 25);
}

TEST(vector, normalisation_gives_unit_length_and_keeps_zero)
{
    vector<3, double> v{{3, 0, 4}};
    vector3_normalize(v);
    EXPECT_TRUE(test::vectors_near(v, vector<3, double>{{0.6, 0, 0.8}}, 1e-15));

    vector<3, double> zero{};
    vector3_normalize(zero);
    EXPECT_EQ(zero, (vector<3, double>{}));
    EXPECT_EQ(vector3_normalized(vector<3, double>{}), (vector<3, double>{}));
    EXPECT_TRUE(
        test::vectors_near(vector3_normalized(vector<3, double>{{0, -2, 0}}), vector<3, double>{{0, -1, 0}}, 0));
}

} // namespace
} // namespace vesk::math
