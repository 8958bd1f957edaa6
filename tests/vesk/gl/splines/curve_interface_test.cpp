#include "tests/vesk/gl/splines/splines_test_support.h"

#include "vesk/gl/splines/curve_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

namespace vesk::gl::splines {
namespace {

using test_support::log_count;

curve_interface<2> two_point_curve()
{
    curve_interface<2> curve;
    curve.add_point(math::vector<2, double>{0.2, 0.3});
    curve.add_point(math::vector<2, double>{0.8, 0.6});
    curve.control_points[0].ease_out = {0.4, 0.3};
    curve.control_points[1].ease_in = {0.6, 0.6};
    return curve;
}

TEST(curve_interface, add_point_gives_handles_and_the_lowest_free_id)
{
    curve_interface<2> curve;
    curve.add_point(math::vector<2, double>{0.5, 0.5});
    const auto& p = curve.control_points[0];
    EXPECT_EQ(p.ease_in, (math::vector<2, double>{0.05, -0.05}));
    EXPECT_EQ(p.draw_ease_out, (math::vector<2, double>{-0.05, 0.05}));
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(p.ease_angle, std::numbers::pi);
    EXPECT_EQ(curve.selected_point, 0);

    curve.add_point(math::vector<2, double>{0.6, 0.6});
    curve.control_points[1].id = 3;
    curve.add_point(math::vector<2, double>{0.7, 0.7});
    EXPECT_EQ(curve.control_points[2].id, 1);
    control_point<2> copy = curve.control_points[0];
    curve.add_point(copy);
    EXPECT_EQ(curve.control_points[3].id, 2);
    EXPECT_EQ(curve.selected_point, 3);

    curve_interface<3> path;
    path.add_point(math::vector<3, double>{1, 2, 3});
    EXPECT_EQ(path.control_points[0].ease_in, (math::vector<3, double>{0.05, -0.05, 0}));
}

TEST(curve_interface, pick_finds_points_and_handles_within_the_radius)
{
    curve_interface<2> curve = two_point_curve();
    int32_t index = 0;
    int32_t part = 0;
    EXPECT_EQ(curve.pick({0.205, 0.3}, index, part), 0);
    EXPECT_EQ(part, part_position);
    EXPECT_EQ(curve.pick({0.6, 0.595}, index, part), 1);
    EXPECT_EQ(part, part_ease_in);
    EXPECT_EQ(curve.pick({0.5, 0.5}, index, part), -1);
    curve.clear();
    EXPECT_EQ(curve.pick({0.2, 0.3}, index, part), -1);
}

TEST(curve_interface, text_round_trip_keeps_points_and_leaves_flags)
{
    curve_interface<2> curve = two_point_curve();
    curve.control_points[0].selected = true;
    curve.control_points[0].interpolation_type = interpolation_hold;
    curve.control_points[1].ease_angle = 1.25;
    curve.control_points[1].id = 7;
    curve.control_points[1].draw_ease_out = {120, 35.5};
    std::stringstream text;
    text << curve;
    EXPECT_NE(text.str().find("<control_points_size> 2</control_points_size>\n<control_point_iter> <control_point>\n"
                              "<position>\n0.2 0.3\n</position>\n\n"),
              std::string::npos)
        << text.str();

    curve_interface<2> read;
    read.add_point(math::vector<2, double>{0, 0});
    read.control_points[0].enabled = false;
    EXPECT_TRUE(read.read(text));
    ASSERT_EQ(read.control_points.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& a = curve.control_points[i];
        const auto& b = read.control_points[i];
        EXPECT_EQ(b.position, a.position);
        EXPECT_EQ(b.ease_in, a.ease_in);
        EXPECT_EQ(b.ease_out, a.ease_out);
        EXPECT_EQ(b.draw_ease_out, a.draw_ease_out);
        EXPECT_NEAR(b.ease_angle, a.ease_angle, 1e-5); // 6 significant digits
        EXPECT_EQ(b.selected, a.selected);
        EXPECT_EQ(b.interpolation_type, a.interpolation_type);
        EXPECT_EQ(b.id, a.id);
    }
    EXPECT_FALSE(read.control_points[0].enabled); // flags are not part of the text
    EXPECT_TRUE(read.control_points[1].enabled);  // grown by the reader

    curve_interface<3> path;
    path.add_point(math::vector<3, double>{1, 2, 3});
    std::stringstream path_text;
    path_text << path;
    curve_interface<3> path_read;
    path_text >> path_read;
    ASSERT_EQ(path_read.control_points.size(), 1u);
    EXPECT_EQ(path_read.control_points[0].position, (math::vector<3, double>{1, 2, 3}));
}

TEST(curve_interface, reading_a_shorter_list_drops_points_from_the_front_then_reads_the_rest)
{
    curve_interface<2> curve;
    for (int i = 0; i < 3; ++i)
        curve.add_point(math::vector<2, double>{0.1 * i, 0.1 * i});
    curve.control_points[2].enabled = false;
    std::stringstream text("<curve_interface>\n<control_points_size> 1</control_points_size>\n"
                           "<control_point_iter> <control_point>\n<position>\n0.9 0.4\n</position>\n\n"
                           "<unknown_child>\n1 2\n</unknown_child>\n</control_point>\n </control_point_iter>\n"
                           "<control_point_iter> <control_point>\n<id>\n5\n</id>\n</control_point>\n"
                           " </control_point_iter>\n</curve_interface>\n");
    EXPECT_TRUE(curve.read(text));
    ASSERT_EQ(curve.control_points.size(), 1u);
    EXPECT_FALSE(curve.control_points[0].enabled); // the former third point
    EXPECT_EQ(curve.control_points[0].position, (math::vector<2, double>{0.9, 0.4}));
    EXPECT_EQ(curve.control_points[0].id, 2);
}

TEST(curve_interface, points_grown_by_the_reader_take_the_lowest_free_ids)
{
    curve_interface<2> curve;
    curve.add_point(math::vector<2, double>{0, 0});
    curve.add_point(math::vector<2, double>{1, 1});
    curve.control_points[1].id = 2;
    std::stringstream text("<curve_interface>\n<control_points_size> 4</control_points_size>\n</curve_interface>\n");
    EXPECT_TRUE(curve.read(text));
    ASSERT_EQ(curve.control_points.size(), 4u);
    EXPECT_EQ(curve.control_points[2].id, 1);
    EXPECT_EQ(curve.control_points[3].id, 3);
    EXPECT_EQ(curve.selected_point, 3);

    std::stringstream largest("<curve_interface>\n<control_points_size> 65536</control_points_size>\n"
                              "</curve_interface>\n");
    EXPECT_TRUE(curve.read(largest));
    ASSERT_EQ(curve.control_points.size(), 65536u);
    EXPECT_EQ(curve.control_points.back().id, 65535);
}

TEST(curve_interface, a_foreign_tag_leaves_curve_and_stream_alone)
{
    curve_interface<2> curve = two_point_curve();
    std::stringstream text("<other_thing> 1 </other_thing>");
    EXPECT_TRUE(curve.read(text));
    EXPECT_EQ(curve.control_points.size(), 2u);
    std::string token;
    text >> token;
    EXPECT_EQ(token, "<other_thing>");
}

TEST(curve_interface, bad_text_is_refused_with_an_error)
{
    struct case_t {
        const char* text;
        size_t points_after;
    };
    const case_t cases[] = {
        {"<curve_interface>\n<control_points_size> 2000000000</control_points_size>\n</curve_interface>\n", 2},
        {"<curve_interface>\n<control_points_size> -3</control_points_size>\n</curve_interface>\n", 2},
        {"<curve_interface>\n<control_points_size> many</control_points_size>\n</curve_interface>\n", 2},
        {"<curve_interface>\n<control_points_size> 1</control_points_size>\n<control_point_iter> <control_point>\n"
         "<position>\nabc 0\n</position>\n</control_point>\n </control_point_iter>\n</curve_interface>\n",
         1},
        {"<curve_interface>\n<control_points_size> 1</control_points_size>\n", 1},
    };
    for (const case_t& c : cases) {
        curve_interface<2> curve = two_point_curve();
        const int errors = log_count("curve_interface::read") + log_count("control_point : a value");
        std::stringstream text(c.text);
        EXPECT_FALSE(curve.read(text)) << c.text;
        EXPECT_EQ(curve.control_points.size(), c.points_after) << c.text;
        EXPECT_GT(log_count("curve_interface::read") + log_count("control_point : a value"), errors) << c.text;
    }
}

TEST(curve_interface, non_finite_components_are_written_as_zero)
{
    curve_interface<2> curve;
    curve.add_point(math::vector<2, double>{std::numeric_limits<double>::infinity(), 0.5});
    std::stringstream text;
    text << curve;
    curve_interface<2> read;
    EXPECT_TRUE(read.read(text));
    EXPECT_EQ(read.control_points.at(0).position, (math::vector<2, double>{0, 0.5}));
}

TEST(curve_interface, evaluate_follows_the_segment_and_fails_outside)
{
    curve_interface<2> curve;
    curve.add_point(math::vector<2, double>{0, 0});
    curve.add_point(math::vector<2, double>{1, 1});
    curve.control_points[0].ease_out = {1.0 / 3, 1.0 / 3};
    curve.control_points[1].ease_in = {2.0 / 3, 2.0 / 3};
    const auto middle = evaluate(curve.control_points, 0.5);
    EXPECT_NEAR(middle.x(), 0.5, 0.001);
    EXPECT_NEAR(middle.y(), 0.5, 0.001);
    EXPECT_EQ(evaluate(curve.control_points, 1.0), (math::vector<2, double>{-1, -1})); // x < x(i+1) fails
    EXPECT_EQ(evaluate(curve.control_points, 1.5), (math::vector<2, double>{-1, -1}));
}

class curve_drawing_test : public test_support::splines_gl_test {};

TEST_F(curve_drawing_test, a_hold_segment_runs_flat_then_steps)
{
    curve_interface<2> curve;
    curve.add_point(math::vector<2, double>{0.1, 0.25});
    curve.add_point(math::vector<2, double>{0.9, 0.75});
    curve.control_points[0].ease_out = {0.3, 0.25};
    curve.control_points[1].ease_in = {0.7, 0.75};
    curve.control_points[0].interpolation_type = interpolation_hold;
    // Enough samples that the last one of the hold run lies just before the end's x.
    curve.draw(1, 0, 0, 3, false, false, 1, 200);
    // The run at the start's y, the step at the end's x, nothing at the end's y before the step.
    EXPECT_GT(at(0.5, 0.25 + 0.5 / size).r, 200);
    EXPECT_GT(at(0.9 - 0.5 / size, 0.5).r + at(0.9, 0.5).r, 200);
    EXPECT_EQ(at(0.5, 0.75).r, 0);
}

TEST_F(curve_drawing_test, segments_touching_a_disabled_point_are_cyan_and_one_point_draws_nothing)
{
    curve_interface<2> curve;
    curve.add_point(math::vector<2, double>{0.0, 0.5});
    curve.draw(1, 0, 0, 3, true, true, 1, 1);
    EXPECT_EQ(at(0.0, 0.5), (vesk::test::rgba8{0, 0, 0, 0}));

    curve.add_point(math::vector<2, double>{0.5, 0.5});
    curve.add_point(math::vector<2, double>{1.0, 0.5});
    for (auto& p : curve.control_points) {
        p.ease_in = p.position;
        p.ease_out = p.position;
    }
    curve.control_points[2].enabled = false;
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    curve.draw(1, 0, 0, 3, false, false, 1, 1);
    const auto left = at(0.25, 0.5);
    const auto right = at(0.75, 0.5);
    EXPECT_GT(left.r, 200);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(right.r, 0);
    EXPECT_GT(right.g, 200);
    EXPECT_GT(right.b, 200);
    GLfloat width_after = 0;
    glGetFloatv(GL_LINE_WIDTH, &width_after);
    EXPECT_EQ(width_after, width); // restored
}

} // namespace
} // namespace vesk::gl::splines
