// Curve primitives: the path at a fraction of its arc length (point, frame, segment) against the cases the
// scene relies on and against numpy's dense arc-length sampling; inserting control points; the drawn strips.

#include "vesk/sg/curve_path.h"
#include "vesk/sg/null_primitive.h"

#include "tests/vesk/sg/kinds_reference.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::sg {
namespace {

using test::number;

struct handle_spec {
    vector3 ease_in;  // relative to the control point
    vector3 ease_out; // relative to the control point
};

// A curve with control points at the positions; with handles when given (one per point).
std::shared_ptr<curve_primitive> make_curve(const std::vector<vector3>& points,
                                            const std::vector<handle_spec>& handles = {})
{
    auto curve = std::make_shared<curve_primitive>("Curve");
    for (size_t i = 0; i < points.size(); ++i) {
        auto point = std::make_shared<null_primitive>("control point" + std::to_string(i));
        point->set_translation_abs(points[i], false);
        if (i < handles.size()) {
            auto in = std::make_shared<null_primitive>("ease in");
            auto out = std::make_shared<null_primitive>("ease out");
            in->set_translation_abs(handles[i].ease_in, false);
            out->set_translation_abs(handles[i].ease_out, false);
            point->add_child(in);
            point->add_child(out);
        }
        curve->add_child(point);
    }
    return curve;
}

vector3 column(const matrix3x3& m, int c)
{
    return vector3{{m(0, c), m(1, c), m(2, c)}};
}

void expect_near(const vector3& a, const vector3& b, double tolerance, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " [" << i << "]";
}

TEST(curve_path, straight_paths_give_points_segments_and_frames)
{
    const auto line = make_curve({vector3{{0, 0, 0}}, vector3{{10, 0, 0}}});
    vector3 point{};
    matrix3x3 frame;
    int32_t segment = 0;
    evaluate_curve(*line, 0.5, point, frame, segment);
    expect_near(point, vector3{{5, 0, 0}}, 1e-12, "middle");
    EXPECT_EQ(segment, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(frame(r, c), r == c ? 1.0 : 0.0, 1e-12) << r << c;

    // Each axis code turns the frame so that its axis (inverted for 3 to 5) runs along the path (+x).
    struct axis_case {
        int32_t code;
        int column;
        double sign;
    };
    for (const axis_case& c : {axis_case{0, 0, 1}, axis_case{1, 1, 1}, axis_case{2, 2, 1}, axis_case{3, 0, -1},
                               axis_case{4, 1, -1}, axis_case{5, 2, -1}, axis_case{9, 0, 1}}) {
        line->direction_axis = c.code;
        evaluate_curve(*line, 0.25, point, frame, segment);
        expect_near(column(frame, c.column) * c.sign, vector3{{1, 0, 0}}, 1e-12, "axis " + std::to_string(c.code));
    }
    line->direction_axis = 1;
    evaluate_curve(*line, 0.5, point, frame, segment);
    expect_near(column(frame, 0), vector3{{0, -1, 0}}, 1e-12, "X of axis Y");

    const auto vertical = make_curve({vector3{{0, 0, 0}}, vector3{{0, 10, 0}}});
    evaluate_curve(*vertical, 0.5, point, frame, segment);
    expect_near(column(frame, 2), vector3{{0, 0, 1}}, 0.0, "side of a vertical path");
    expect_near(column(frame, 1), vector3{{-1, 0, 0}}, 0.0, "up of a vertical path");

    // Ends and outside; on the boundary between two segments the later one answers.
    const auto three = make_curve({vector3{{0, 0, 0}}, vector3{{10, 0, 0}}, vector3{{10, 10, 0}}});
    struct end_case {
        double x;
        vector3 point;
        int32_t segment;
    };
    const vector3 passed{{-7, -7, -7}};
    for (const end_case& c :
         {end_case{0.0, vector3{{0, 0, 0}}, 0}, end_case{1.0, vector3{{10, 10, 0}}, 1},
          end_case{0.5, vector3{{10, 0, 0}}, 1}, end_case{1.5, passed, 42}, end_case{-0.1, passed, 42}}) {
        point = passed;
        segment = 42;
        evaluate_curve(*three, c.x, point, frame, segment);
        expect_near(point, c.point, 1e-9, "x " + std::to_string(c.x));
        EXPECT_EQ(segment, c.segment) << c.x;
    }
    // A path that bends through its handles ends exactly on its last point too.
    const auto bent = make_curve({vector3{{0, 0, 0}}, vector3{{4, 1, -2}}, vector3{{6, 5, 1}}},
                                 {{vector3{{-1, 0, 0}}, vector3{{2, 2, 0}}},
                                  {vector3{{-1.5, -1, 0.5}}, vector3{{1.5, 1, -0.5}}},
                                  {vector3{{0, -2, -1}}, vector3{{0, 2, 1}}}});
    evaluate_curve(*bent, 1.0, point, frame, segment);
    EXPECT_EQ(point, (vector3{{6, 5, 1}}));
    EXPECT_EQ(segment, 1);
    // Nothing holds x: the frame comes from the look-ahead point (0, 0, 0).
    point = vector3{{0, 0, 0}};
    evaluate_curve(*three, 2.0, point, frame, segment);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(frame[i], 0.0) << i;

    const auto single = make_curve({vector3{{1, 2, 3}}});
    point = passed;
    segment = 42;
    evaluate_curve(*single, 0.3, point, frame, segment);
    EXPECT_EQ(point, (vector3{{1, 2, 3}}));
    EXPECT_EQ(segment, 42);
}

TEST(curve_path, a_curved_path_follows_its_arc_length_as_numpy_measures_it)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    const std::vector<vector3> points = {vector3{{0, 0, 0}}, vector3{{4, 1, -2}}, vector3{{6, 5, 1}},
                                         vector3{{1, 3, 4}}};
    const std::vector<handle_spec> handles = {
        {vector3{{-1, 0, 0}}, vector3{{2, 2, 0}}},
        {vector3{{-1.5, -1, 0.5}}, vector3{{1.5, 1, -0.5}}},
        {vector3{{0, -2, -1}}, vector3{{0, 2, 1}}},
        {vector3{{1, 1, -1}}, vector3{{-1, 0, 0}}},
    };
    const auto curve = make_curve(points, handles);
    // The curve's own pose moves every point: the path is taken in world coordinates.
    curve->set_translation_abs(vector3{{0.5, -1, 2}}, false);
    curve->set_rotation_abs(vector3{{0, 30, 0}}, false);

    std::ostringstream input;
    input.precision(17);
    const std::vector<curve_control_point> world = get_curve_control_points(*curve);
    input << world.size() << '\n';
    for (const curve_control_point& p : world) {
        for (const vector3* v : {&p.position, &p.ease_in, &p.ease_out})
            input << (*v)[0] << ' ' << (*v)[1] << ' ' << (*v)[2] << ' ';
        input << '\n';
    }
    const std::vector<double> xs = {0.0, 0.07, 0.2, 0.33, 0.5, 0.61, 0.8, 0.95};
    for (double x : xs)
        input << x << '\n';
    const auto rows = test::numpy_reference("curve", input.str());
    ASSERT_EQ(rows.size(), xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        vector3 point{};
        matrix3x3 frame;
        int32_t segment = 0;
        evaluate_curve(*curve, xs[i], point, frame, segment);
        // Twenty chords per segment against a dense sampling: a few millimetres over a path of about 25.
        expect_near(point, vector3{{number(rows[i][0]), number(rows[i][1]), number(rows[i][2])}}, 0.03,
                    "point at " + std::to_string(xs[i]));
        const vector3 tangent{{number(rows[i][3]), number(rows[i][4]), number(rows[i][5])}};
        EXPECT_GT(column(frame, 0).dot(tangent), 0.995) << xs[i];
        EXPECT_NEAR(column(frame, 1).dot(column(frame, 2)), 0.0, 1e-12) << xs[i];
    }
}

TEST(curve_primitive, a_new_control_point_lands_on_the_path_in_the_curves_frame)
{
    // The curve hangs below a moved parent: the new point's translation is in the curve's own frame.
    auto parent = std::make_shared<null_primitive>("Stage");
    parent->set_translation_abs(vector3{{100, 0, 0}}, false);

    auto empty = make_curve({});
    parent->add_child(empty);
    empty->add_control_point(empty->current_position, 12, 11, 10);
    ASSERT_EQ(empty->get_children().size(), 1u);
    const primitive* first = empty->get_children()[0];
    EXPECT_EQ(first->get_name(), "control point0");
    EXPECT_EQ(first->id, 12);
    EXPECT_EQ(first->get_translation_abs(), (vector3{{0, 0, 0}}));
    ASSERT_EQ(first->get_children().size(), 2u);
    EXPECT_EQ(first->get_children()[0]->get_name(), "ease in");
    EXPECT_EQ(first->get_children()[0]->id, 11);
    EXPECT_EQ(first->get_children()[1]->get_name(), "ease out");
    EXPECT_EQ(first->get_children()[1]->id, 10);
    EXPECT_TRUE(parent->changed);

    empty->add_control_point(0.0, 15, 14, 13);
    ASSERT_EQ(empty->get_children().size(), 2u);
    EXPECT_EQ(empty->get_children()[1]->id, 15);
    EXPECT_EQ(empty->get_children()[1]->get_translation_abs(), (vector3{{0, 0, 0}}));

    auto three = make_curve({vector3{{0, 0, 0}}, vector3{{4, 0, 0}}, vector3{{4, 6, 0}}});
    parent->add_child(three);
    three->current_position = 0.5; // 5 of 10: inside the second segment
    three->add_control_point(three->current_position, 3, 2, 1);
    const std::vector<primitive*> children = three->get_children();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[2]->get_name(), "control point1");
    EXPECT_EQ(children[3]->get_name(), "control point2");
    // On the second leg, a tenth of the way up (within the chord table's error on a handle-less segment).
    expect_near(children[2]->get_translation_abs(), vector3{{4, 1, 0}}, 0.01, "new point");
    EXPECT_EQ(children[2]->get_translation_abs()[0], 4.0);
    for (const primitive* child : children)
        EXPECT_FALSE(child->ipt);
    // The handles sit on the point: the path through the new point is unchanged.
    vector3 point{};
    matrix3x3 frame;
    int32_t segment = 0;
    evaluate_curve(*three, 0.5, point, frame, segment);
    expect_near(point, vector3{{104, 1, 0}}, 0.01, "path after the insertion");
    EXPECT_EQ(segment, 2);
}

TEST(curve_primitive, the_drawn_strips_follow_segment_length_and_density)
{
    const auto curve = make_curve({vector3{{0, 0, 0}}, vector3{{0.1, 0, 0}}, vector3{{1.1, 0, 0}}});
    const std::vector<curve_control_point> points = get_curve_control_points(*curve);
    const auto strips = get_curve_strips(points, 20.0);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].size(), 4u);            // 0.1 long: the least, 4 sub-steps
    EXPECT_EQ(strips[1].size(), 1u + 20u + 1u); // joined to the last vertex, 20 sub-steps, the end point
    EXPECT_EQ(strips[1].front(), strips[0].back());
    EXPECT_EQ(strips[1].back(), (vector3{{1.1, 0, 0}}));
    EXPECT_TRUE(get_curve_strips({points[0]}, 20.0).empty());

    // A point with one child has no handles; held interpolation keeps the point's height.
    auto lonely = make_curve({vector3{{0, 0, 0}}, vector3{{2, 2, 0}}}, {{vector3{{0, 5, 0}}, vector3{{0, 5, 0}}}});
    lonely->get_children()[0]->remove_descendant(lonely->get_children()[0]->get_children()[1]);
    std::vector<curve_control_point> held = get_curve_control_points(*lonely);
    EXPECT_EQ(held[0].ease_out, held[0].position);
    held[0].interpolation = 2;
    const auto held_strips = get_curve_strips(held, 20.0);
    ASSERT_EQ(held_strips[0].size(), 56u + 1u);
    for (size_t i = 0; i + 1 < held_strips[0].size(); ++i)
        EXPECT_EQ(held_strips[0][i][1], 0.0) << i;
    EXPECT_EQ(held_strips[0].back(), (vector3{{2, 2, 0}}));
}

} // namespace
} // namespace vesk::sg
