#include "vesk/math/quad.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace vesk::math {
namespace {

const char* const corner_check = "indice >= 0 && indice < static_cast< int >( vertices_.size() )";

TEST(quad, default_is_the_unit_quad_without_points)
{
    const quad q;
    ASSERT_EQ(q.vertices().size(), 4u);
    EXPECT_EQ(q.vertex(0), (vector<2, double>{{0, 0}}));
    EXPECT_EQ(q.vertex(1), (vector<2, double>{{0, 1}}));
    EXPECT_EQ(q.vertex(2), (vector<2, double>{{1, 1}}));
    EXPECT_EQ(q.vertex(3), (vector<2, double>{{1, 0}}));
    EXPECT_FALSE(q.has_points());
    EXPECT_EQ(q.extent(), (vector<2, double>{{1, 1}}));
}

TEST(quad, bad_corner_index_is_reported_and_harmless)
{
    quad q;
    const int before = test::assertion_reports(corner_check);
    EXPECT_EQ(q.vertex(4), (vector<2, double>{}));
    EXPECT_EQ(q.vertex(-1), (vector<2, double>{}));
    q.set_vertex(7, {{5, 5}});
    EXPECT_EQ(test::assertion_reports(corner_check), before + 3);
    EXPECT_EQ(q, quad());
}

TEST(quad, extend_makes_a_bounding_box)
{
    quad q;
    q.extend({{2, 3}});
    EXPECT_TRUE(q.has_points());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.vertex(i), (vector<2, double>{{2, 3}}));
    EXPECT_EQ(q.extent(), (vector<2, double>{}));

    q.extend({{-1, 5}});
    q.extend({{4, 4}});
    EXPECT_EQ(q.vertex(0), (vector<2, double>{{-1, 3}}));
    EXPECT_EQ(q.vertex(1), (vector<2, double>{{-1, 5}}));
    EXPECT_EQ(q.vertex(2), (vector<2, double>{{4, 5}}));
    EXPECT_EQ(q.vertex(3), (vector<2, double>{{4, 3}}));
    EXPECT_EQ(q.extent(), (vector<2, double>{{5, 2}}));
}

TEST(quad, text_form_round_trips)
{
    std::ostringstream out;
    write_quad(out, quad());
    EXPECT_EQ(out.str(), "4 0 0 0 1 1 1 1 0 \n");

    quad odd;
    odd.set_vertex(0, {{1.0 / 3.0, -2.5}});
    odd.set_vertex(2, {{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}});
    std::ostringstream odd_out;
    odd_out.precision(2); // the caller's stream settings do not change the stored form
    write_quad(odd_out, odd);
    EXPECT_EQ(odd_out.str(), "4 0.333333 -2.5 0 1 0 0 1 0 \n");

    std::istringstream in(odd_out.str() + "</tag>");
    quad read;
    EXPECT_TRUE(read_quad(in, read));
    EXPECT_EQ(read.vertex(0), (vector<2, double>{{0.333333, -2.5}}));
    EXPECT_EQ(read.vertex(2), (vector<2, double>{{0, 0}}));
    std::string next;
    in >> next;
    EXPECT_EQ(next, "</tag>");
}

TEST(quad, reader_refuses_other_corner_counts_and_short_text)
{
    struct read_case {
        const char* text;
        int reports;      // "size == 4" reports expected
        const char* left; // the next token after the failed read
    };
    const read_case cases[] = {
        {"3 0 0 1 1 2 2", 1, "3"},
        {"5 0 0 0 0 0 0 0 0 0 0", 1, "5"},
        {"</csbbm>", 1, "</csbbm>"},
        {"4 0 0 1 1 2", 0, ""},
    };
    for (const auto& c : cases) {
        quad q;
        q.extend({{7, 8}});
        const quad before = q;
        std::istringstream in(c.text);
        const int reports_before = test::assertion_reports("size == 4");
        EXPECT_FALSE(read_quad(in, q)) << c.text;
        EXPECT_EQ(test::assertion_reports("size == 4"), reports_before + c.reports) << c.text;
        EXPECT_EQ(q, before) << c.text;
        if (c.reports > 0) {
            std::string token;
            in >> token;
            EXPECT_EQ(token, c.left) << c.text;
        }
    }
}

} // namespace
} // namespace vesk::math
