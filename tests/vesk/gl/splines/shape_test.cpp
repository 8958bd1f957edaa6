#include "tests/vesk/gl/splines/splines_test_support.h"

#include "vesk/gl/splines/bezier_shape.h"
#include "vesk/gl/splines/rectangle_shape.h"
#include "vesk/gl/splines/shape_xml.h"
#include "vesk/gl/splines/square_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace vesk::gl::splines {
namespace {

using test_support::log_count;

void expect_near(const vector2d& a, const vector2d& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

std::unique_ptr<shape> clicked(int32_t type, std::initializer_list<vector2d> clicks)
{
    auto s = create_shape(type);
    for (const vector2d& c : clicks)
        s->add_point_unique(c);
    return s;
}

TEST(shape, the_bezier_kind_starts_closed_with_smoothed_handles)
{
    auto s = create_shape(shape_type_bezier);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type, shape_type_bezier);
    ASSERT_EQ(s->points.size(), 4u);
    expect_near(s->points[2].position, {0.9, 0.9});
    EXPECT_TRUE(s->is_closed());
    const double h = 0.05 / std::sqrt(2.0);
    expect_near(s->points[0].ease_in, {h, -h});
    expect_near(s->points[0].ease_out, {-h, h});
    for (const auto& p : s->points) {
        EXPECT_NEAR(p.ease_in.length(), 0.05, 1e-12);
        EXPECT_TRUE(p.ease_in_enabled && p.ease_out_enabled);
    }
    expect_near(s->centroid, {0.5, 0.5});
    EXPECT_FALSE(create_shape(3));
    EXPECT_TRUE(create_shape(shape_type_free_bezier)->points.empty());
}

TEST(shape, an_open_bezier_shape_keeps_its_handles)
{
    auto s = clicked(shape_type_free_bezier, {{0.2, 0.2}, {0.6, 0.4}, {0.20005, 0.2}});
    ASSERT_EQ(s->points.size(), 2u); // the third click is within 1e-4 of the first
    s->close(true);
    EXPECT_FALSE(s->is_closed());
    EXPECT_EQ(s->points[0].ease_in, (vector2d{0, 0}));
    s->update_handles(0);
    EXPECT_EQ(s->points[0].ease_out, (vector2d{0, 0}));
}

TEST(shape, a_rectangle_is_spanned_by_two_clicks)
{
    auto s = clicked(shape_type_rectangle, {{0.8, 0.2}, {0.3, 0.6}});
    ASSERT_EQ(s->points.size(), 4u);
    expect_near(s->points[0].position, {0.3, 0.2});
    expect_near(s->points[1].position, {0.3, 0.6});
    expect_near(s->points[2].position, {0.8, 0.6});
    expect_near(s->points[3].position, {0.8, 0.2});
    EXPECT_EQ(s->points[0].ease_angle, std::numbers::pi / 2);
    EXPECT_FALSE(s->points[0].ease_in_enabled);
    EXPECT_TRUE(s->is_closed());
    EXPECT_FALSE(s->can_add_point({0.5, 0.5}));
    s->add_point_unique({0.5, 0.5});
    EXPECT_EQ(s->points.size(), 4u);
    expect_near(s->centroid, {0.55, 0.4});
}

TEST(shape, dragging_rectangle_corners_and_edges_keeps_a_rectangle)
{
    // Corner 1 against the fixed corner 3.
    auto s = clicked(shape_type_rectangle, {{0.2, 0.2}, {0.6, 0.6}});
    s->select_closest({0.2, 0.6}, 0.01);
    ASSERT_EQ(s->selection.id, 1);
    s->move_selection({0.1, 0.1});
    expect_near(s->points[3].position, {0.6, 0.2});
    expect_near(s->points[1].position, {0.3, 0.7});
    EXPECT_TRUE(s->points[1].selected);

    // Edge (0, 1) dragged diagonally moves only along x.
    s = clicked(shape_type_rectangle, {{0.2, 0.2}, {0.6, 0.6}});
    s->select_in_box({{0.1, 0.1}, {0.25, 0.7}, true});
    ASSERT_EQ(s->selected_indices(), (std::vector<int32_t>{0, 1}));
    s->move_selection({0.05, 0.1});
    expect_near(s->points[0].position, {0.25, 0.2});
    expect_near(s->points[1].position, {0.25, 0.6});
    EXPECT_TRUE(s->points[0].selected && s->points[1].selected);

    // Two opposite corners do not move.
    s = clicked(shape_type_rectangle, {{0.2, 0.2}, {0.6, 0.6}});
    s->points[0].selected = true;
    s->points[2].selected = true;
    s->selection.id = -1;
    s->move_selection({0.05, 0.05});
    expect_near(s->points[0].position, {0.2, 0.2});
    expect_near(s->points[2].position, {0.6, 0.6});
}

TEST(shape, a_rectangle_being_drawn_moves_its_first_corner_freely)
{
    auto s = clicked(shape_type_rectangle, {{0.4, 0.4}});
    s->select_closest({0.4, 0.4}, 0.01);
    s->move_selection({0.1, 0.0});
    ASSERT_EQ(s->points.size(), 1u);
    expect_near(s->points[0].position, {0.5, 0.4});
}

TEST(shape, a_square_keeps_its_aspect)
{
    auto s = create_shape(shape_type_square);
    s->aspect_ratio = 2.0;
    s->add_point_unique({0.5, 0.5});
    s->add_point_unique({0.6, 0.55});
    ASSERT_EQ(s->points.size(), 4u);
    expect_near(s->points[0].position, {0.45, 0.4});
    expect_near(s->points[2].position, {0.55, 0.6});

    // Corner 2 dragged moves along its diagonal; the square stays centred.
    auto q = clicked(shape_type_square, {{0.5, 0.5}, {0.6, 0.6}});
    q->select_closest({0.6, 0.6}, 0.01);
    ASSERT_EQ(q->selection.id, 2);
    q->move_selection({0.05, 0.01});
    expect_near(q->points[2].position, {0.65, 0.65});
    expect_near(q->points[0].position, {0.35, 0.35});
    EXPECT_TRUE(q->points[2].selected);
}

TEST(shape, get_point_out_of_range_reports_and_shares_nothing)
{
    auto a = clicked(shape_type_free_bezier, {{0.2, 0.2}});
    auto b = clicked(shape_type_free_bezier, {{0.3, 0.3}});
    const int before = log_count("shape::get_point : index outside the point list");
    control_point<2>& spare = a->get_point(5);
    EXPECT_EQ(log_count("shape::get_point : index outside the point list"), before + 1);
    EXPECT_EQ(spare.position, (vector2d{-1, -1}));
    spare.position = {7, 7}; // a careless write through the result
    EXPECT_EQ(b->get_point(9).position, (vector2d{-1, -1}));
    EXPECT_EQ(a->get_point(9).position, (vector2d{-1, -1}));
    EXPECT_EQ(a->get_point(0).position, (vector2d{0.2, 0.2}));
}

TEST(shape, selection_and_handle_drags)
{
    auto s = create_shape(shape_type_bezier);
    s->points[1].selected = true;
    EXPECT_EQ(s->select_closest({0.5, 0.5}, 0.01).id, -1);
    EXPECT_TRUE(s->points[1].selected); // flags kept when nothing is close
    s->select_in_box({{0, 0}, {1, 1}, false});
    EXPECT_EQ(s->selected_indices(), (std::vector<int32_t>{1}));

    // Dragging ease_in with flags 1 keeps the angle: ease_out turns with it.
    const vector2d in0 = s->points[0].ease_in;
    auto selection = s->select_closest(s->points[0].position + in0, 0.001);
    ASSERT_EQ(selection.type, part_ease_in);
    const double angle = s->points[0].ease_angle;
    s->move_selection({0.0, -0.02}, move_keep_angle);
    const auto& p = s->points[0];
    double between = signed_angle(p.ease_in, p.ease_out);
    if (between < 0)
        between += 2 * std::numbers::pi;
    EXPECT_NEAR(between, angle, 1e-6);
    EXPECT_NEAR(p.ease_out.length(), 0.05, 1e-12);
    EXPECT_EQ(p.draw_ease_in, p.ease_in);

    // Flags 2: the dragged handle keeps its length; flags 4: the other scales with it.
    const double out_length = s->points[0].ease_out.length();
    s->move_selection({0.03, 0.0}, move_keep_length);
    EXPECT_NEAR(s->points[0].ease_in.length(), (in0 + vector2d{0, -0.02}).length(), 1e-12);
    EXPECT_NEAR(s->points[0].ease_out.length(), out_length, 1e-12);
    const double f = s->points[0].ease_in.length();
    s->move_selection({0.0, -0.05}, move_keep_length_ratio);
    EXPECT_NEAR(s->points[0].ease_out.length(), s->points[0].ease_in.length() * out_length / f, 1e-12);

    const vector2d centroid = s->centroid;
    s->move_selection({0, 0});
    EXPECT_EQ(s->centroid, centroid);
    s->move_centroid_to({0.6, 0.6});
    expect_near(s->centroid, {0.6, 0.6});
}

TEST(shape, remove_selected_points_and_reset_handles)
{
    auto s = create_shape(shape_type_bezier);
    s->points[3].selected = true;
    s->remove_selected_points();
    ASSERT_EQ(s->points.size(), 3u);
    s->points[0].ease_in = {0, 0};
    s->reset_handles_at({0.1, 0.1});
    EXPECT_NEAR(s->points[0].ease_in.length(), 0.05, 1e-12);
}

TEST(shape_xml, shapes_and_options_round_trip)
{
    auto s = create_shape(shape_type_bezier);
    s->points[2].selected = true;
    s->select_closest({0.9, 0.9}, 0.01);
    shape_drawing_options options;
    options.inside_color = {1, 0.5, 0, 1};
    options.fuzzyness = 3.5;
    options.flags = true;
    options.point_size = 4.25f;
    std::stringstream text;
    write_shape_base(*s, text);
    write_drawing_options(options, text);
    EXPECT_NE(text.str().find("<color>\n1,0.5,0,1\n</color>"), std::string::npos);
    EXPECT_NE(text.str().find("<bezier_shape>\n<closed>\n1\n</closed>\n</bezier_shape>"), std::string::npos);

    auto read = create_shape(shape_type_free_bezier);
    shape_drawing_options read_options;
    EXPECT_TRUE(read_shape_base(*read, text));
    EXPECT_TRUE(read_drawing_options(read_options, text));
    ASSERT_EQ(read->points.size(), 4u);
    EXPECT_TRUE(read->is_closed());
    EXPECT_EQ(read->selection.id, 2);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read->points[i].position, s->points[i].position);
        expect_near(read->points[i].ease_in, s->points[i].ease_in, 1e-6);
        EXPECT_EQ(read->points[i].selected, s->points[i].selected);
    }
    EXPECT_EQ(read_options.inside_color, options.inside_color);
    EXPECT_EQ(read_options.fuzzyness, 3.5);
    EXPECT_EQ(read_options.point_size, 4.25f);
    EXPECT_TRUE(read_options.flags);
}

TEST(shape_xml, no_selection_is_written_as_all_bits_and_read_back)
{
    auto s = clicked(shape_type_rectangle, {{0.1, 0.1}, {0.4, 0.3}});
    std::stringstream text;
    write_shape_base(*s, text);
    EXPECT_NE(text.str().find("<id>\n18446744073709551615\n</id>"), std::string::npos);
    auto read = create_shape(shape_type_rectangle);
    read->selection.id = 3;
    EXPECT_TRUE(read_shape_base(*read, text));
    EXPECT_EQ(read->selection.id, -1);
    EXPECT_EQ(read->points.size(), 4u);
}

TEST(shape_xml, old_text_in_another_order_and_with_extra_points_reads)
{
    // Children in another order, an unknown child, a missing draw_ease element, more points than
    // announced, and a colour closed without a blank.
    const std::string text =
        "<shape_base>\n<centroid>\n0.25 0.75\n</centroid>\n<legacy>\n<x>\n1\n</x>\n</legacy>\n"
        "<num_cp>\n1\n</num_cp>\n<points>\n"
        "<control_point>\n<position>\n0.5 0.5\n</position>\n<ease_angle>\n2\n</ease_angle>\n"
        "</control_point>\n<control_point>\n<position>\n0.9 0.9\n</position>\n</control_point>\n"
        "</points>\n</shape_base>\n"
        "<shape_drawing_options>\n<flags>\n3\n</flags>\n<outside_color>\n<color>\n0,0,1,0.5</color>\n"
        "</outside_color>\n</shape_drawing_options>\n";
    std::stringstream in(text);
    auto s = create_shape(shape_type_free_bezier);
    shape_drawing_options options;
    EXPECT_TRUE(read_shape_base(*s, in));
    EXPECT_TRUE(read_drawing_options(options, in));
    ASSERT_EQ(s->points.size(), 1u);
    EXPECT_EQ(s->points[0].position, (vector2d{0.5, 0.5}));
    EXPECT_EQ(s->points[0].ease_angle, 2.0);
    EXPECT_EQ(s->centroid, (vector2d{0.25, 0.75}));
    EXPECT_EQ(options.outside_color, (shape_drawing_options::colour{0, 0, 1, 0.5}));
    EXPECT_TRUE(options.flags);
    EXPECT_EQ(options.inside_color, (shape_drawing_options::colour{1, 1, 1, 1}));

    // Points before their count read nothing.
    std::stringstream early("<shape_base>\n<points>\n<control_point>\n<position>\n0.5 0.5\n</position>\n"
                            "</control_point>\n</points>\n<num_cp>\n2\n</num_cp>\n</shape_base>\n");
    auto e = create_shape(shape_type_free_bezier);
    EXPECT_TRUE(read_shape_base(*e, early));
    ASSERT_EQ(e->points.size(), 2u);
    EXPECT_EQ(e->points[0].position, (vector2d{0, 0}));
}

TEST(shape_xml, bad_text_is_refused_with_an_error)
{
    struct case_t {
        const char* text;
        bool options;
    };
    const case_t cases[] = {
        {"<shape_base>\n<num_cp>\n99999999999999\n</num_cp>\n</shape_base>\n", false},
        {"<shape_base>\n<num_cp>\n-1\n</num_cp>\n</shape_base>\n", false},
        {"<shape_base>\n<centroid>\nx y\n</centroid>\n</shape_base>\n", false},
        {"<shape_base>\n<num_cp>\n1\n</num_cp>\n<points>\n<control_point>\n<id>\nseven\n</id>\n</control_point>\n"
         "</points>\n</shape_base>\n",
         false},
        {"<shape_drawing_options>\n<inside_color>\n<color>\n1,0.5\n</color>\n</inside_color>\n"
         "</shape_drawing_options>\n",
         true},
        {"<shape_drawing_options>\n<inside_color>\n<color>\n1,a,0,1\n</color>\n</inside_color>\n"
         "</shape_drawing_options>\n",
         true},
        {"<shape_drawing_options>\n<point_size>\nbig\n</point_size>\n</shape_drawing_options>\n", true},
        {"<shape_base>\n<num_cp>\n1\n</num_cp>\n<points>\n<control_point>\n<position>\n1 2", false},
    };
    for (const case_t& c : cases) {
        const int errors = log_count("check or re-save the file");
        std::stringstream in(c.text);
        auto s = create_shape(shape_type_free_bezier);
        shape_drawing_options options;
        if (c.options) {
            EXPECT_FALSE(read_drawing_options(options, in)) << c.text;
            EXPECT_EQ(options.inside_color, (shape_drawing_options::colour{1, 1, 1, 1})) << c.text;
        } else {
            EXPECT_FALSE(read_shape_base(*s, in)) << c.text;
            EXPECT_LE(s->points.size(), 1u) << c.text;
        }
        EXPECT_GT(log_count("check or re-save the file"), errors) << c.text;
    }
}

TEST(shape_xml, a_missing_element_is_not_consumed)
{
    std::stringstream in("<something_else>\n1\n</something_else>\n");
    auto s = create_shape(shape_type_free_bezier);
    EXPECT_TRUE(read_shape_base(*s, in));
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<something_else>");
}

class shape_drawing_test : public test_support::splines_gl_test {};

TEST_F(shape_drawing_test, a_rectangle_mask_fills_inside_with_a_soft_band)
{
    auto s = clicked(shape_type_rectangle, {{0.25, 0.25}, {0.75, 0.75}});
    shape_drawing_options options;
    options.fuzzyness = 20; // band 0.1 wide
    options.outside_color = {0, 0, 0, 1};
    s->draw(options);
    EXPECT_EQ(at(0.5, 0.5), (vesk::test::rgba8{255, 255, 255, 255}));
    EXPECT_EQ(at(0.1, 0.5).r, 0);
    const auto band = at(0.2, 0.5);
    EXPECT_GT(band.r, 40);
    EXPECT_LT(band.r, 215);
    EXPECT_EQ(at(0.05, 0.05).a, 0);

    glClear(GL_COLOR_BUFFER_BIT);
    auto unfinished = clicked(shape_type_rectangle, {{0.25, 0.25}});
    unfinished->draw(options);
    EXPECT_EQ(at(0.5, 0.5).r, 0);
}

TEST_F(shape_drawing_test, a_closed_bezier_mask_is_filled_and_an_open_one_is_not)
{
    auto s = create_shape(shape_type_bezier);
    shape_drawing_options options;
    options.inside_color = {0, 1, 0, 1};
    s->draw(options);
    EXPECT_EQ(at(0.5, 0.5), (vesk::test::rgba8{0, 255, 0, 255}));
    EXPECT_EQ(at(0.15, 0.5).g, 255);
    EXPECT_EQ(at(0.05, 0.5).g, 0);

    glClear(GL_COLOR_BUFFER_BIT);
    auto open = clicked(shape_type_free_bezier, {{0.2, 0.2}, {0.8, 0.8}});
    open->draw(options);
    EXPECT_EQ(at(0.5, 0.5).g, 0);
    GLfloat width_before = 0;
    glGetFloatv(GL_LINE_WIDTH, &width_before);
    open->draw_overlay(options);
    EXPECT_GT(at(0.5, 0.5).g, 100); // the outline of the open shape
    GLfloat width_after = 0;
    glGetFloatv(GL_LINE_WIDTH, &width_after);
    EXPECT_EQ(width_after, width_before);
}

} // namespace
} // namespace vesk::gl::splines
