// The Corvax coverage grid against a numpy reference of the same cameras, its once-a-second worker with the
// resolution cap, the cell colours and positions of its drawing, and the tracking automation data sizes.

#include "vesk/sg/corvax_grid.h"
#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive_render.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vesk::sg {
namespace {

const std::string python = "/usr/bin/python3";

std::string reference_script()
{
    const char* root = std::getenv("VESK_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/vesk/sg/corvax_reference.py";
}

// A pinhole camera at `centre` looking at the origin (x right, y down, z forward).
calibration::projection_model camera_at(const vector3& centre, double focal)
{
    vector3 forward = vector3{} - centre;
    forward = forward * (1.0 / std::sqrt(forward.dot(forward)));
    const vector3 world_up{{0, 1, 0}};
    vector3 right = forward.cross(world_up);
    right = right * (1.0 / std::sqrt(right.dot(right)));
    const vector3 down = forward.cross(right);
    calibration::matrix3 r;
    for (int c = 0; c < 3; ++c) {
        r(0, c) = right[c];
        r(1, c) = down[c];
        r(2, c) = forward[c];
    }
    vector3 t;
    for (int i = 0; i < 3; ++i)
        t[i] = -(r(i, 0) * centre[0] + r(i, 1) * centre[1] + r(i, 2) * centre[2]);
    return calibration::projection_model(1.0, focal, 0.0, calibration::vector2{}, calibration::vector2{}, r, t);
}

corvax_snapshot three_cameras()
{
    corvax_snapshot device;
    device.cameras = {camera_at(vector3{{0, 0.5, 5}}, 0.9), camera_at(vector3{{4, 1, 3}}, 0.8),
                      camera_at(vector3{{-3, 0.2, 4.5}}, 1.1)};
    return device;
}

std::string numbers(const double* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, " %.17g", values[i]);
        text += buffer;
    }
    return text;
}

TEST(corvax_grid, coverage_counts_match_numpy)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    struct grid_case {
        const char* name;
        double min_angle;
        double min_ray;
        double max_ray;
        uint32_t resolution;
    };
    const grid_case cases[] = {
        {"every ray pair", 0.0, -1.0, -1.0, 6},
        {"angle and lengths", 40.0, 4.5, 6.0, 7},
    };
    test::temp_dir dir;
    for (const grid_case& c : cases) {
        corvax_snapshot device = three_cameras();
        device.settings.rec_min_angle = c.min_angle;
        device.settings.rec_min_ray_length = c.min_ray;
        device.settings.rec_max_ray_length = c.max_ray;
        device.settings.rec_bb_min_x = -1.5;
        device.settings.rec_bb_max_x = 1.5;
        device.settings.rec_bb_min_y = -1.0;
        device.settings.rec_bb_max_y = 2.0;
        device.settings.rec_bb_min_z = -1.0;
        device.settings.rec_bb_max_z = 1.0;
        const std::string path = dir.file("grid.txt");
        {
            std::ofstream out(path);
            for (const auto& camera : device.cameras) {
                const double intrinsics[5] = {camera.get_focal(), camera.get_aspect(), camera.get_skew(),
                                              camera.get_principal_point()[0], camera.get_principal_point()[1]};
                double rotation[9];
                for (int i = 0; i < 9; ++i)
                    rotation[i] = camera.get_rotation()(i / 3, i % 3);
                out << "camera" << numbers(intrinsics, 5) << numbers(rotation, 9)
                    << numbers(camera.get_translation().data(), 3) << '\n';
            }
            const auto& s = device.settings;
            const double settings[9] = {s.rec_min_angle, s.rec_min_ray_length, s.rec_max_ray_length,
                                        s.rec_bb_min_x,  s.rec_bb_max_x,       s.rec_bb_min_y,
                                        s.rec_bb_max_y,  s.rec_bb_min_z,       s.rec_bb_max_z};
            out << "settings" << numbers(settings, 9) << "\nresolution " << c.resolution << '\n';
        }
        std::ostringstream computed;
        const coverage_map grid = compute_coverage_grid(device, c.resolution);
        for (const auto& [cell, count] : grid)
            computed << cell << ' ' << count << '\n';
        EXPECT_EQ(computed.str(), test::command_output(python + " " + reference_script() + " " + path)) << c.name;
        EXPECT_GT(grid.size(), 5u) << c.name; // the case sees something
    }

    // Fewer than two cameras: no pair, no cell.
    corvax_snapshot one = three_cameras();
    one.cameras.resize(1);
    EXPECT_TRUE(compute_coverage_grid(one, 8).empty());
}

TEST(corvax_grid, the_grid_is_computed_on_the_worker_once_a_second_and_capped_at_64)
{
    coverage_grid_updater& updater = coverage_grid_updater::instance();
    corvax_snapshot device;
    device.cameras = {};
    updater.request(device, 1000, 50000);
    updater.wait_idle();
    uint32_t resolution = 0;
    updater.get(resolution);
    EXPECT_EQ(resolution, max_grid_resolution);
    EXPECT_EQ(updater.last_computed_on(), updater.worker_id());
    EXPECT_NE(updater.last_computed_on(), std::this_thread::get_id());

    // Within the second nothing is computed again; a device of another kind never asks.
    updater.request(device, 3, 50999);
    updater.wait_idle();
    updater.get(resolution);
    EXPECT_EQ(resolution, max_grid_resolution);
    corvax_snapshot other = device;
    other.device_type = 2;
    updater.request(other, 5, 52000);
    updater.wait_idle();
    updater.get(resolution);
    EXPECT_EQ(resolution, max_grid_resolution);
    updater.request(device, 5, 52000);
    updater.wait_idle();
    updater.get(resolution);
    EXPECT_EQ(resolution, 5u);
}

TEST(corvax_grid, cell_colours_and_positions)
{
    struct colour_case {
        int32_t count;
        int32_t min_rays;
        bool drawn;
        double red;
        double green;
    };
    // d = n(n-1)/2 pairs, c = m(m-1)/2 with m = 5 below 5 rays, else n + 2.
    const colour_case cases[] = {
        {3, 3, true, 1.0, 0.0},                                  // d = 3: red
        {10, 3, true, 0.0, 1.0},                                 // c = 10: green
        {2, 3, false, 0.0, 0.0},                                 // below d
        {6, 3, true, 4.0 / 7, 3.0 / 7}, {15, 6, true, 1.0, 0.0}, // n = 6: d = 15, m = 8, c = 28
        {28, 6, true, 0.0, 1.0},
    };
    for (const colour_case& c : cases) {
        double rgb[3] = {-1, -1, -1};
        EXPECT_EQ(coverage_cell_colour(c.count, c.min_rays, rgb), c.drawn) << c.count << "/" << c.min_rays;
        if (c.drawn) {
            EXPECT_NEAR(rgb[0], c.red, 1e-12);
            EXPECT_NEAR(rgb[1], c.green, 1e-12);
            EXPECT_EQ(rgb[2], 0.0);
        }
    }
    corvax_settings s;
    s.rec_bb_min_x = 0;
    s.rec_bb_max_x = 4;
    s.rec_bb_min_y = -2;
    s.rec_bb_max_y = 2;
    s.rec_bb_min_z = 1;
    s.rec_bb_max_z = 9;
    // Cell index a + n (b + c n) of a 4-grid: (1, 2, 3).
    EXPECT_EQ(coverage_cell_position(1 + 4 * (2 + 3 * 4), 4, s), (vector3{{1, 0, 7}}));
}

TEST(corvax_grid, automation_data_follows_the_protocol_and_the_model_the_rigid_points)
{
    object o("no model");
    o.get_own_points() = {{7, {{0, 0, 0}}, 0, 0}, {8, {{1, 0, 0}}, 0, 0}, {9, {{0, 1, 0}}, 0, 0}};
    struct protocol_case {
        int32_t protocol;
        std::vector<int32_t> ids;
    };
    const protocol_case cases[] = {{5, {7, 8, 9}}, {1, {0}}, {2, {0, 0, 0, 0}}, {3, {}}};
    for (const protocol_case& c : cases) {
        o.get_varnix_automation_data() = varnix_automation_data{};
        o.get_varnix_automation_data().protocol = c.protocol;
        resize_automation_data(o);
        const varnix_automation_data& data = o.get_varnix_automation_data();
        EXPECT_EQ(data.light_tracker_ids, c.ids) << c.protocol;
        ASSERT_EQ(data.rigid_points.size(), c.ids.size());
        for (const vector3& p : data.rigid_points)
            EXPECT_EQ(p, (vector3{{-999999999.0, -999999999.0, -999999999.0}}));
    }

    auto model = std::make_shared<model_3d>();
    model->add_vertex(vector3{{5, 5, 5}});
    model->add_face(0, 0, 0);
    model_library::instance()->name_model(*model, "corvax points");
    model_library::instance()->add_model(model);
    corvax_primitive corvax("corvax points");
    corvax.get_own_points() = o.get_own_points();
    rebuild_corvax_model(corvax);
    EXPECT_EQ(model->get_positions(), (std::vector<vector3>{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}));
    EXPECT_EQ(model->get_face_count(), 0);
    model_library::instance()->remove_model("corvax points");
}

} // namespace
} // namespace vesk::sg
