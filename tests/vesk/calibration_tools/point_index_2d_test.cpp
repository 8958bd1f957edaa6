#include "vesk/calibration_tools/point_index_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vesk::calibration_tools {
namespace {

using point = point_index_2d::point;
constexpr double unbounded = std::numeric_limits<double>::max();

TEST(point_index_2d, small_sets_and_radius_rules)
{
    size_t index = 99;
    EXPECT_FALSE(point_index_2d({}).find_nearest(point{{0, 0}}, unbounded, index));

    const point_index_2d few({point{{0, 0}}, point{{1, 0}}, point{{0, 1}}, point{{-1, 0}}});
    EXPECT_TRUE(few.find_nearest(point{{0.9, 0.1}}, unbounded, index));
    EXPECT_EQ(index, 1u);
    // Exactly at the radius is outside; just inside is found.
    EXPECT_FALSE(few.find_nearest(point{{2, 0}}, 1.0, index));
    EXPECT_TRUE(few.find_nearest(point{{2, 0}}, 1.0000001, index));
    // Equally near: the first one met (points 1 and 3 around the origin's neighbour).
    EXPECT_TRUE(few.find_nearest(point{{0, -1}}, unbounded, index));
    EXPECT_EQ(index, 0u);
}

TEST(point_index_2d, tree_search_matches_a_linear_scan)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::vector<point> points(500);
    for (point& p : points)
        p = point{{coordinate(random), coordinate(random)}};
    points.push_back(points[10]); // a duplicate
    points.push_back(point{{std::nan(""), 1.0}});
    const point_index_2d index(points);
    for (int query = 0; query < 300; ++query) {
        const point q{{coordinate(random), coordinate(random)}};
        const double radius_squared = query % 3 == 0 ? 0.5 : unbounded;
        double best = radius_squared;
        bool any = false;
        for (const point& p : points) {
            const double d2 = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]);
            if (d2 < best) {
                best = d2;
                any = true;
            }
        }
        size_t found = 0;
        ASSERT_EQ(index.find_nearest(q, radius_squared, found), any) << query;
        if (any) {
            const point& p = points[found];
            EXPECT_EQ((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]), best) << query;
        }
    }
    // A query on a point stops there.
    size_t found = 0;
    ASSERT_TRUE(index.find_nearest(points[42], unbounded, found));
    EXPECT_EQ(points[found], points[42]);
}

} // namespace
} // namespace vesk::calibration_tools
