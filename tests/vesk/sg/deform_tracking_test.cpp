// Tracked deformation of a mesh by its rigid points, against a numpy reference of the same steps, and the
// rigid-point operations that feed it.

#include "vesk/sg/deformation.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vesk::sg {
namespace {

const std::string python = "/usr/bin/python3";

std::string reference_script()
{
    const char* root = std::getenv("VESK_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/vesk/sg/deform_reference.py";
}

// A library model of loose vertices, removed with the fixture.
class tracked_model {
public:
    tracked_model(const std::string& name, const std::vector<vector3>& vertices) : name_(name)
    {
        auto m = std::make_shared<model_3d>();
        for (const vector3& v : vertices)
            m->add_vertex(v);
        model_library::instance()->name_model(*m, name);
        model_library::instance()->add_model(m);
    }
    ~tracked_model() { model_library::instance()->remove_model(name_); }
    tracked_model(const tracked_model&) = delete;
    tracked_model& operator=(const tracked_model&) = delete;

private:
    std::string name_;
};

std::string number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string triple(const vector3& v)
{
    return number(v[0]) + " " + number(v[1]) + " " + number(v[2]);
}

struct deformation_case {
    const char* name;
    double sigma;
    double radius;
    double gauss_norm;
    int max_track;
    double fade_s;
    // Each step: the time and the trackers seen (world positions).
    std::vector<std::pair<int64_t, std::vector<corvax_tracker>>> steps;
};

TEST(deform_tracking, vertices_follow_their_trackers_as_numpy_computes)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    const std::vector<vector3> vertices = {{{-0.6, 0, 0}},  {{-0.3, 0, 0}}, {{-0.1, 0.05, 0}}, {{0, 0, 0}},
                                           {{0.2, 0, 0.1}}, {{0.3, 0, 0}},  {{2.5, 0, 0}}};
    const std::vector<ps_item> points = {{1, {{-0.3, 0, 0}}, 0, 0}, {2, {{0.3, 0, 0}}, 0, 0}, {3, {{0, 0, 0.5}}, 0, 0}};
    const vector3 offset{{1.0, 0.0, 0.0}};
    const corvax_tracker t1{1, {{0.8, 0.05, 0.0}}};
    const corvax_tracker t2{2, {{1.3, 0.2, 0.0}}};
    const corvax_tracker t2_moved{2, {{1.4, 0.25, 0.0}}};
    const corvax_tracker t3{3, {{1.0, 0.1, 0.6}}};
    const deformation_case cases[] = {
        // Normalised weights: a vertex moves by the weighted mean of its points' displacements.
        {"normalised", 0.2, 0.5, 1.0, 3, 0.0, {{1000, {t1, t2}}}},
        // Plain sums of Gaussian-weighted displacements.
        {"summed", 0.2, 0.5, 0.0, 3, 0.0, {{1000, {t1, t2}}}},
        // No point may move a vertex.
        {"no_points", 0.2, 0.5, 1.0, 0, 0.0, {{1000, {t1, t2}}}},
        // A point whose tracker is away follows the mean motion of the seen ones; the far vertex stays.
        {"lost_point_follows",
         0.3,
         0.8,
         0.5,
         3,
         0.0,
         {{1000, {t1, t2, t3}}, {1100, {t1, t2_moved}}, {1200, {t1, t2_moved}}}},
        // With a fade time the displacement blends in by the smooth step.
        {"fading_in", 0.2, 0.5, 1.0, 3, 1.0, {{1000, {t1}}, {1400, {t1, t2}}, {1700, {t1, t2}}}},
    };

    test::temp_dir dir;
    const std::string path = dir.file("cases.txt");
    std::ofstream out(path);
    std::vector<std::vector<vector3>> results;
    for (const deformation_case& c : cases) {
        tracked_model model(std::string("deform ") + c.name, vertices);
        object o(std::string("deform ") + c.name);
        o.set_translation_abs(offset, false);
        o.get_own_points() = points;
        o.set_v_sigma(c.sigma);
        o.set_v_radius(c.radius);
        o.set_v_gauss_norm(c.gauss_norm);
        o.set_v_max_track(c.max_track);
        o.set_v_fade_time(c.fade_s);
        o.set_v_tracking(true);
        std::vector<rigid_point_state> states;
        out << "case " << c.name << ' ' << number(c.sigma) << ' ' << number(c.radius) << ' ' << number(c.gauss_norm)
            << ' ' << c.max_track << ' ' << number(c.fade_s * 1000.0) << '\n';
        for (const vector3& v : vertices)
            out << "vertex " << triple(v) << '\n';
        for (const ps_item& p : points)
            out << "point " << p.id << ' ' << triple(p.position) << '\n';
        out << "offset " << triple(offset) << '\n';
        for (const auto& [now, trackers] : c.steps) {
            out << "step " << now << '\n';
            for (const corvax_tracker& t : trackers)
                out << "tracker " << t.id << ' ' << triple(t.position) << '\n';
            corvax_snapshot device;
            device.trackers = trackers;
            EXPECT_TRUE(update_tracked_vertices(o, states, device, now)) << c.name;
        }
        results.push_back(o.get_vertex_info_positions());
    }
    out.close();

    std::istringstream expected(test::command_output(python + " " + reference_script() + " " + path));
    for (size_t k = 0; k < std::size(cases); ++k) {
        std::string word, name;
        expected >> word >> name;
        ASSERT_EQ(name, cases[k].name);
        ASSERT_EQ(results[k].size(), vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            vector3 e;
            expected >> e[0] >> e[1] >> e[2];
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(results[k][i][a], e[a], 1e-9) << cases[k].name << " vertex " << i << " axis " << a;
        }
    }
    // The far vertex and the case without points never move.
    EXPECT_EQ(results[3][6], vertices[6]);
    EXPECT_EQ(results[2], vertices);
}

TEST(deform_tracking, weights_beyond_the_rigid_points_are_clamped_and_skipped)
{
    // A weight list read for three points while one remains (points removed since): the second vertex names
    // points 1 and 2, which no longer exist. Only point 0 may move it, and nothing beyond the list is read.
    const std::vector<vector3> vertices = {{{0, 0, 0}}, {{0.1, 0, 0}}};
    tracked_model model("deform stale weights", vertices);
    object o("deform stale weights");
    o.get_own_points() = {{5, {{0, 0, 0}}, 0, 0}};
    o.set_v_sigma(0.2);
    o.set_v_radius(1.0);
    o.set_v_gauss_norm(0.0);
    o.set_v_max_track(3);
    o.set_v_fade_time(0.0);
    o.set_v_tracking(true);
    std::vector<vertex_info> list(2);
    list[0] = vertex_info{vertices[0], {vertex_weight{0, 0.0, 5}}};
    list[1] = vertex_info{vertices[1], {vertex_weight{0, 0.1, 5}, vertex_weight{1, 0.2, 6}, vertex_weight{2, 0.3, 7}}};
    o.set_vertex_info(list, 0);

    corvax_snapshot device;
    device.trackers = {{5, {{0, 0.5, 0}}}, {6, {{9, 9, 9}}}, {7, {{9, 9, 9}}}};
    std::vector<rigid_point_state> states;
    ASSERT_TRUE(update_tracked_vertices(o, states, device, 1000));
    EXPECT_EQ(states.size(), 1u);
    const std::vector<vector3> moved = o.get_vertex_info_positions();
    const double g = std::exp(-0.01 / (2 * 0.04));
    EXPECT_NEAR(moved[1][1], 0.5 * g, 1e-12);
    EXPECT_NEAR(moved[1][0], 0.1, 1e-12);
}

TEST(deform_tracking, nothing_moves_without_a_running_corvax_device)
{
    tracked_model model("deform no device", {{{0, 0, 0}}});
    object o("deform no device");
    o.get_own_points() = {{5, {{0, 0, 0}}, 0, 0}};
    o.set_v_tracking(true);
    std::vector<rigid_point_state> states;
    corvax_snapshot stopped;
    stopped.running = false;
    stopped.trackers = {{5, {{0, 1, 0}}}};
    for (const std::optional<corvax_snapshot>& device : {std::optional<corvax_snapshot>(), std::optional(stopped)}) {
        EXPECT_FALSE(update_tracked_vertices(o, states, device, 1000));
        EXPECT_EQ(o.get_vertex_info_positions(), (std::vector<vector3>{{{0, 0, 0}}}));
    }
}

TEST(deform_tracking, the_frame_step_deforms_every_tracked_primitive_of_the_tree_from_the_hub)
{
    tracked_model model("deform tree", {{{0, 0, 0}}, {{0.05, 0, 0}}});
    object root("no model");
    auto tracked = std::make_shared<object>("deform tree");
    auto still = std::make_shared<object>("deform tree");
    root.add_child(tracked);
    tracked->add_child(still);
    for (object* o : {tracked.get(), still.get()}) {
        o->get_own_points() = {{4, {{0, 0, 0}}, 0, 0}};
        o->set_v_fade_time(1.0);
        o->set_v_sigma(0.1);
    }
    tracked->set_v_tracking(true);

    // Without a device nothing moves.
    update_tracked_deformation(root, 1000);
    EXPECT_EQ(tracked->get_vertex_info_positions()[0], (vector3{{0, 0, 0}}));

    auto device = std::make_shared<varnix_corvax_device>();
    device->set_running(true);
    device->set_trackers({{4, {{0, 1, 0}}}});
    varnix_interface::instance().set_active_device(device);
    // The displacement fades in over a second by the smooth step, the state kept from frame to frame.
    const double expected[] = {0.0, smooth_step(0.5), 1.0};
    const int64_t times[] = {2000, 2500, 3000};
    for (int i = 0; i < 3; ++i) {
        update_tracked_deformation(root, times[i]);
        EXPECT_NEAR(tracked->get_vertex_info_positions()[0][1], expected[i], 1e-12) << times[i];
    }
    EXPECT_FALSE(still->get_has_vertex_info());
    varnix_interface::instance().set_active_device(nullptr);
}

TEST(deform_tracking, rigid_point_operations)
{
    tracked_model model("deform points", {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}});
    object o("deform points");
    o.set_translation_abs(vector3{{0, 0, 2}}, false);

    // A point within 0.01 takes the id; otherwise a new one is added; the last set is selected.
    set_rigid_point(o, vector3{{1, 0, 0}}, 4);
    set_rigid_point(o, vector3{{1.005, 0, 0}}, 9);
    set_rigid_point(o, vector3{{0, 1, 0}}, 3);
    ASSERT_EQ(o.get_own_points().size(), 2u);
    EXPECT_EQ(o.get_own_points()[0].id, 9);
    EXPECT_EQ(o.get_selected_point(), 1);

    // Trackers move the points with their id (the last tracker of an id wins), in the object's space.
    corvax_snapshot device;
    device.trackers = {{9, {{5, 5, 5}}}, {9, {{2, 0, 2}}}, {8, {{7, 7, 7}}}};
    update_rigid_points_from_trackers(o, device);
    EXPECT_EQ(o.get_own_points()[0].position, (vector3{{2, 0, 0}}));
    EXPECT_EQ(o.get_own_points()[1].position, (vector3{{0, 1, 0}}));

    // Ids from another primitive: the nearest vertex within the precision.
    tracked_model other_model("deform reference", {});
    object reference("deform reference");
    reference.get_own_points() = {{21, {{0.1, 0, 2}}, 0, 0}, {22, {{5, 5, 5}}, 0, 0}, {23, {{0, 0.9, 2.1}}, 0, 0}};
    update_rigid_point_ids(o, reference, 0.3);
    ASSERT_EQ(o.get_own_points().size(), 2u);
    EXPECT_EQ(o.get_own_points()[0].id, 21);
    EXPECT_EQ(o.get_own_points()[0].position, (vector3{{0, 0, 0}}));
    EXPECT_EQ(o.get_own_points()[1].id, 23);
    EXPECT_EQ(o.get_own_points()[1].position, (vector3{{0, 1, 0}}));

    clear_rigid_points(o);
    EXPECT_TRUE(o.get_own_points().empty());
}

TEST(deform_tracking, a_dragged_vertex_moves_its_neighbours_by_the_gaussian_of_their_distance)
{
    tracked_model model("deform drag", {{{0, 0, 0}}, {{0.1, 0, 0}}, {{2, 0, 0}}});
    object o("deform drag");
    o.set_v_sigma(0.1);
    o.set_v_radius(0.5);
    move_vertex(o, 0, vector3{{0, 1, 0}});
    const std::vector<vector3> moved = o.get_vertex_info_positions();
    EXPECT_NEAR(moved[0][1], 1.0, 1e-12);
    EXPECT_NEAR(moved[1][1], std::exp(-0.01 / 0.02), 1e-12);
    EXPECT_EQ(moved[2], (vector3{{2, 0, 0}}));
    move_vertex(o, 7, vector3{{0, 5, 0}}); // outside the list: nothing
    EXPECT_EQ(o.get_vertex_info_positions(), moved);
}

} // namespace
} // namespace vesk::sg
