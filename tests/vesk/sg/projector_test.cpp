#include "vesk/sg/projector.h"

#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/display_frustum.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/virtual_camera.h"

#include "tests/support/log_mark.h"
#include "tests/support/stream_rest.h"
#include "tests/support/test_support.h"
#include "tests/support/well_known_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::sg {
namespace {

// Projectors read the display device database in the assets folder, registered as start-up registers it.
[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using vesk::test::log_mark;
using vesk::test::rest_of;

constexpr int64_t T = 5'000'000;

std::string saved(const primitive& p)
{
    std::ostringstream out;
    p.save(out, true);
    return out.str();
}

TEST(projector, a_new_projector_is_a_green_display_with_one_projector_key)
{
    projector p("Projector");
    EXPECT_EQ(p.type(), projector_type);
    EXPECT_TRUE(p.is_type_of(projector_type));
    EXPECT_TRUE(p.is_type_of(virtual_camera_type));
    EXPECT_FALSE(p.is_type_of(camera_type));
    ASSERT_EQ(p.get_keys().size(), 1);
    ASSERT_NE(get_current_projector_key(p), nullptr);
    EXPECT_EQ(get_current_projector_key(p)->get_view_control_count(), 1);
    EXPECT_EQ(&p.get_view_control(), get_current_projector_key(p)->get_current_view_control());
    EXPECT_EQ(p.projection_color[0], 0.2);
    EXPECT_EQ(p.projection_color[1], 1.0);
    EXPECT_EQ(p.projection_color[2], 0.2);
    EXPECT_EQ(p.device_model, (device_model{4, "Empty", "projector.obj"}));
    EXPECT_EQ(p.get_resolution()[0], 1920);
    EXPECT_EQ(p.get_resolution()[1], 1080);
    EXPECT_TRUE(p.static_blend_dirty);
    EXPECT_EQ(p.get_translation_abs()[2], 2.0); // the eye of the reset view

    virtual_camera camera("Virtual Camera");
    EXPECT_EQ(camera.type(), virtual_camera_type);
    EXPECT_FALSE(camera.is_type_of(projector_type));
    EXPECT_EQ(camera.projection_color[0], 1.0);
    EXPECT_EQ(camera.projection_color[1], 1.0);
    EXPECT_EQ(camera.projection_color[2], 1.0);
    EXPECT_EQ(camera.get_silhouette_opacity(), 0.1);
    EXPECT_EQ(camera.linked_camera_data_id, -1);
}

TEST(projector, the_kind_sets_its_defaults_and_a_wrong_kind_changes_nothing)
{
    struct kind_case {
        int kind;
        double blue;
        double aspect;
        double fovy;
        int width;
    };
    const kind_case cases[] = {{camera_type, 1.0, 1.25, 46.0, 1280},
                               {moving_light_type, 0.2, 1.0, 5.0, 1},
                               {projector_type, 0.2, 16.0 / 9.0, 30.0, 1920}};
    for (const kind_case& c : cases) {
        projector p("Projector");
        p.set_type(c.kind);
        EXPECT_EQ(p.type(), c.kind);
        EXPECT_TRUE(p.is_type_of(virtual_camera_type));
        EXPECT_EQ(p.projection_color[2], c.blue);
        EXPECT_EQ(p.get_view_control().view_aspect_ratio, c.aspect);
        EXPECT_EQ(p.get_view_control().view_fovy, c.fovy);
        EXPECT_EQ(p.projector_resolution[0], c.width);
    }
    projector p("Projector");
    log_mark mark;
    p.set_type(7);
    EXPECT_EQ(p.type(), projector_type);
    EXPECT_TRUE(mark.any_containing("t == projector_type || t == camera_type || t == moving_light_type"));
}

TEST(projector, without_a_current_projector_key_the_own_view_is_used)
{
    projector p("Projector");
    p.get_keys().current_id = 999;
    EXPECT_EQ(get_current_projector_key(p), nullptr);
    EXPECT_EQ(&p.get_view_control(), &p.get_own_view());
    EXPECT_FALSE(p.shows_primitive(&p, true));
}

// A stand-in for the DMX manager's fixture data with fixed ranges and positions.
class fixed_fixture : public calibration_tools::fixture_data_source {
public:
    fixed_fixture(double pan_min, double pan_max, double tilt_min, double tilt_max, double pan, double tilt)
        : range_{pan_min, pan_max, tilt_min, tilt_max}, pan_(pan), tilt_(tilt)
    {
    }
    void get_fixture_pan_tilt_range(int32_t, double& pan_min, double& pan_max, double& tilt_min,
                                    double& tilt_max) override
    {
        pan_min = range_[0];
        pan_max = range_[1];
        tilt_min = range_[2];
        tilt_max = range_[3];
    }
    double get_fixture_pan(int32_t) override { return pan_; }
    double get_fixture_tilt(int32_t) override { return tilt_; }
    bool is_fixture_pan_inverted(int32_t) override { return false; }
    bool is_fixture_tilt_inverted(int32_t) override { return false; }
    bool is_fixture_pan_reversed(int32_t) override { return false; }

private:
    double range_[4];
    double pan_;
    double tilt_;
};

TEST(projector, fixture_pan_and_tilt_are_normalised_by_their_ranges_even_when_a_range_is_empty)
{
    struct range_case {
        double pan_min, pan_max, tilt_min, tilt_max, pan, tilt;
        double expected_pan, expected_tilt;
    };
    const range_case cases[] = {
        {0, 540, -135, 135, 135, 0, 0.25, 0.5},
        {90, 90, 0, 270, 90, 27, 0.0, 0.1},  // a pan range with equal ends
        {0, 540, 45, 45, 270, 45, 0.5, 0.0}, // a tilt range with equal ends
    };
    projector p("Moving Light");
    for (const range_case& c : cases) {
        calibration_tools::fixture_data_source::set_instance(
            std::make_shared<fixed_fixture>(c.pan_min, c.pan_max, c.tilt_min, c.tilt_max, c.pan, c.tilt));
        const vector2 pt = get_fixture_pan_tilt(p);
        EXPECT_TRUE(std::isfinite(pt[0]) && std::isfinite(pt[1]));
        EXPECT_DOUBLE_EQ(pt[0], c.expected_pan);
        EXPECT_DOUBLE_EQ(pt[1], c.expected_tilt);
    }
    calibration_tools::fixture_data_source::set_instance(nullptr);
    EXPECT_EQ(get_fixture_pan_tilt(p)[0], 0.0);
    virtual_camera camera("Virtual Camera");
    EXPECT_EQ(get_fixture_pan_tilt(camera)[1], 0.0);
}

TEST(projector, an_older_fixture_preset_tilt_is_shifted_by_the_fixtures_range)
{
    calibration_tools::fixture_data_source::set_instance(std::make_shared<fixed_fixture>(-270, 270, -135, 135, 0, 0));
    std::istringstream in("<fix_data> <id> 2 </id> <tilt> 100 </tilt> </fix_data>");
    fixture_preset preset;
    preset.read_xml(in);
    EXPECT_EQ(preset.tilt, 100.0 - 270.0);
    calibration_tools::fixture_data_source::set_instance(nullptr);
    std::istringstream again("<fix_data> <tilt> 100 </tilt> </fix_data>");
    preset.read_xml(again);
    EXPECT_EQ(preset.tilt, 100.0); // no fixture data: read as it is, logged once
}

TEST(projector, tracking_status_names_each_fade_as_the_fixture_tracking_logs_it)
{
    projector p("Moving Light");
    get_current_projector_key(p)->fix_st_enable = false;
    EXPECT_EQ(p.get_tracking_status_text(T), "Tracking Disabled");
    get_current_projector_key(p)->fix_st_enable = true;
    EXPECT_EQ(p.get_tracking_factor(T), 1.0);
    EXPECT_EQ(p.get_tracking_status_text(T), "Ok - 100%");

    struct fade_case {
        const char* what;
        void (*set)(projector&);
        int64_t at_ms;
        const char* text;
        double factor;
    };
    const fade_case cases[] = {
        {"blocker at 0", [](projector& q) { q.blocker_fade.start(0.0, 0.0, 0.0, T); }, 0, "Blocker : 0%'\n'", 0.0},
        {"tracker half way out", [](projector& q) { q.tracker_fade.start(0.0, 2.0, 0.0, T); }, 1000,
         "Tracker out - fading-out :0.5\n", 0.5},
        {"flip coming back",
         [](projector& q) {
             q.flip_fade.start(0.0, 0.0, 0.0, T - 10);
             q.flip_fade.start(1.0, 4.0, 0.0, T);
         },
         1000, "Flipping - fading-in :0.25\n", 0.25},
        {"blocker leaving while the tracker is out",
         [](projector& q) {
             q.blocker_fade.start(0.0, 0.0, 0.0, T - 10);
             q.blocker_fade.start(1.0, 1.0, 0.0, T);
             q.tracker_fade.start(0.0, 0.0, 0.0, T);
         },
         500, "No blocker - fading-in :0.5\nTracker out : 0%\n", 0.0},
    };
    for (const fade_case& c : cases) {
        projector q("Moving Light");
        get_current_projector_key(q)->fix_st_enable = true;
        c.set(q);
        EXPECT_EQ(q.get_tracking_status_text(T + c.at_ms), c.text) << c.what;
        EXPECT_DOUBLE_EQ(q.get_tracking_factor(T + c.at_ms), c.factor) << c.what;
    }
    projector q("Moving Light");
    q.blocker_fade.start(0.0, 0.0, 0.0, T - 10);
    q.blocker_fade.start(1.0, 1.0, 0.0, T);
    EXPECT_TRUE(q.is_blocker_fading_in(T + 100));
    EXPECT_FALSE(q.is_blocker_fading_in(T + 1000));
    EXPECT_FALSE(q.is_tracker_fading_in(T + 100));
}

projector edited_projector()
{
    projector p("Projector");
    p.set_type(camera_type);
    p.set_name("Cam <left> & \"front\"");
    p.get_view_control().fix_data.name = "Key </fix_data> & <b>\nnext";
    view_control& view = p.get_view_control();
    view.set_position(vector3{{1.0, 2.5, -4.0}});
    view.set_pan_tilt(0.25, -0.5);
    view.view_fovy = 37.5;
    view.add_visibility_id(3);
    p.get_own_view().gl_far = 99.0;
    p.linked_camera_data_id = 6;
    p.enable_shading = true;
    p.projection_color = virtual_camera::vector4{{0.1, 0.3, 0.7, 1.0}};
    p.texture_projection_mix = 0.4;
    p.texture_colorize = 0.3;
    p.enable_shadow_map = false;
    p.shadow_map_resolution = math::vector<2, int32_t>{{256, 128}};
    p.shadow_map_z_offset = 0.005;
    p.beam_opacity = 0.5;
    p.beam_noise_scale = 2.5;
    p.portal_density = 0.75;
    p.portal_intensity = 1.5;
    p.projector_power = 12.0;
    p.projector_resolution = math::vector<2, int32_t>{{3840, 2160}};
    p.blend_channel = 2;
    p.light_channel = 3;
    p.view_flip = 4;
    p.view_rotation = 2;
    p.calib_view = false;
    p.brightness = 0.1;
    p.contrast = 0.9;
    p.mlvi = 0.6;
    p.mlf = 0.2;
    p.mlgi = 7;
    p.mlgs = 0.3;
    p.ml_iris = 0.8;
    p.pda.aw = 3;
    p.pda.ah = 2;
    return p;
}

TEST(projector, every_field_survives_write_read_write)
{
    const projector original = edited_projector();
    const std::string first = saved(original);
    std::istringstream in(first);
    projector back("Projector");
    log_mark mark;
    back.load(in);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT")) << first;
    EXPECT_EQ(saved(back), first);
    EXPECT_EQ(back.type(), camera_type);
    EXPECT_EQ(back.get_name(), original.get_name());
    EXPECT_FALSE(back.get_view_control() != original.get_view_control());
    EXPECT_EQ(back.get_view_control().get_visibility_ids(true), std::vector<int32_t>{3});
    EXPECT_EQ(back.get_own_view().gl_far, 99.0);
    EXPECT_EQ(back.projection_color[2], 0.7);
    EXPECT_EQ(back.shadow_map_resolution[1], 128);
    EXPECT_EQ(back.projector_resolution[0], 3840);
    EXPECT_EQ(back.light_channel, 3u);
    EXPECT_EQ(back.view_flip, 4);
    EXPECT_EQ(back.mlgi, 7);
    EXPECT_EQ(back.ml_iris, 0.8);
    EXPECT_EQ(back.pda, original.pda);
    EXPECT_FALSE(back.ipt); // version 3: taken as it is

    // A fresh projector's device model ("Empty") has no .bmi record here: its name survives all the same.
    const projector fresh("Projector");
    std::istringstream fresh_in(saved(fresh));
    projector fresh_back("x");
    fresh_back.load(fresh_in);
    EXPECT_EQ(fresh_back.device_model.model_name, "Empty");
    EXPECT_EQ(saved(fresh_back), saved(fresh));

    virtual_camera camera("Virtual Camera");
    camera.projector_power = 3.0;
    camera.get_own_view().view_fovy = 70.0;
    const std::string camera_text = saved(camera);
    std::istringstream camera_in(camera_text);
    virtual_camera camera_back("x");
    camera_back.load(camera_in);
    EXPECT_EQ(saved(camera_back), camera_text);
    EXPECT_EQ(camera_back.get_own_view().view_fovy, 70.0);
}

TEST(projector, the_written_element_is_well_formed_xml_whatever_the_names_hold)
{
    VESK_REQUIRE_TOOL(test::missing_program("xmllint", "libxml2-utils"));
    const projector p = edited_projector(); // its name and its view's preset name hold "<", "&" and a tag
    test::temp_dir dir;
    test::write_file(dir.file("projector.xml"), saved(p));
    EXPECT_EQ(test::run_command("xmllint --noout " + dir.file("projector.xml") + " 2>&1"), 0);
}

TEST(projector, a_non_finite_projection_colour_is_written_as_zero)
{
    projector p("Projector");
    p.projection_color[1] = std::nan("");
    const std::string text = saved(p);
    EXPECT_NE(text.find("<projection_color>\n0.2 0 0.2\n</projection_color>\n"), std::string::npos) << text;
}

TEST(projector, older_elements_are_upgraded_and_others_left_alone)
{
    // Without <version>: the ipt flag is set; <cam_mode> 1 makes a camera keeping the projector's defaults.
    {
        std::istringstream in("<projector>\n<cam_mode>\n1\n</cam_mode>\n<contrast>\n0.5\n</contrast>\n</projector>\n");
        projector p("Projector");
        p.load(in);
        EXPECT_TRUE(p.ipt);
        EXPECT_EQ(p.type(), camera_type);
        EXPECT_EQ(p.contrast, 0.5);
        EXPECT_EQ(p.projection_color[1], 1.0); // still the projector's green
    }
    // An empty model line keeps the device model.
    {
        std::istringstream in("<projector>\n<bmn>\n\n</bmn>\n<version>\n3</version>\n</projector>\n");
        projector p("Projector");
        p.load(in);
        EXPECT_EQ(p.device_model.model_name, "Empty");
        EXPECT_FALSE(p.ipt);
    }
    // Another element: nothing read, the stream where it was.
    {
        std::istringstream in("<virtual_camera>\n</virtual_camera>\n");
        projector p("Projector");
        const std::string before = saved(p);
        p.load(in);
        EXPECT_EQ(saved(p), before);
        EXPECT_EQ(rest_of(in), "<virtual_camera>\n</virtual_camera>\n");
    }
}

TEST(display_frustum, perspective_corners_lie_at_the_bounded_pyramid_length)
{
    for (const double max_length : {0.0, 4.0}) {
        virtual_camera camera("Virtual Camera");
        view_control& view = camera.get_view_control();
        view.set_rotation_degrees(0.0, 30.0, 0.0);
        view.set_position(vector3{{1.0, 2.0, 3.0}});
        view.set_pan_tilt(0.2, 0.1);
        view.pyramid_length = 10.0;
        view.max_plength = max_length;
        display_frustum f;
        ASSERT_TRUE(display_frustum_points(camera, f));
        const double expected = max_length > 0.0 ? 4.0 : 10.0;
        const vector3 forward = view.get_forward();
        for (const vector3& c : f.c) {
            const vector3 d{{c[0] - f.eye[0], c[1] - f.eye[1], c[2] - f.eye[2]}};
            EXPECT_NEAR(d.dot(forward), expected, 1e-9);
        }
        // Opposite corners are symmetric about the axis.
        EXPECT_NEAR((f.c[0][0] + f.c[2][0]) / 2.0, f.eye[0] + expected * forward[0], 1e-9);
    }
}

TEST(display_frustum, meshes_follow_the_projection_and_the_calibration_state)
{
    struct mesh_case {
        const char* what;
        int mode;
        double fovy;
        int active_points;
        int vertices;
        int faces;
        bool computed;
    };
    const mesh_case cases[] = {
        {"perspective", 0, 40.0, 0, 5, 4, true},
        {"orthographic", 1, 40.0, 0, 8, 2, true},
        {"half a turn of opening", 0, 180.0, 0, 0, 0, true},
        {"points but no calibration", 0, 40.0, 4, 0, 0, false},
    };
    for (const mesh_case& c : cases) {
        virtual_camera camera("Virtual Camera");
        view_control& view = camera.get_view_control();
        view.projection_mode = c.mode;
        view.view_fovy = c.fovy;
        if (c.active_points > 0) {
            std::vector<vector3> points, pixels;
            for (int i = 0; i < c.active_points; ++i) {
                points.push_back(vector3{{double(i), double(i % 2), 1.0}});
                pixels.push_back(vector3{{0.1 * i, 0.2, 1.0}});
            }
            // Correspondences without a computed calibration.
            view.calib_interface.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), false,
                                                     false, false);
        }
        display_frustum f;
        EXPECT_EQ(display_frustum_points(camera, f), c.computed) << c.what;
        model_3d mesh;
        display_frustum_mesh(camera, mesh);
        EXPECT_EQ(mesh.get_vertex_count(), c.vertices) << c.what;
        EXPECT_EQ(mesh.get_face_count(), c.faces) << c.what;
    }
}

TEST(display_frustum, matrix_and_curve_helpers)
{
    const matrix3x4 a{{0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3}};
    matrix3x4 left = a;
    affine_compose(left, matrix3x4::identity());
    EXPECT_EQ(left, a);
    matrix3x4 right = matrix3x4::identity();
    affine_compose(right, a);
    EXPECT_EQ(right, a);
    EXPECT_EQ(matrix4_upper_rows(matrix4x4::identity(), 0, 0), matrix3x4::identity());

    const vector3 p0{{0, 0, 0}}, p1{{1, 2, 0}}, p2{{3, 2, 1}}, p3{{4, 0, 2}};
    EXPECT_EQ(bezier_point(p0, p1, p2, p3, 0.0), p0);
    EXPECT_EQ(bezier_point(p0, p1, p2, p3, 1.0), p3);
    const vector3 mid = bezier_point(p0, p1, p2, p3, 0.5);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(mid[i], (p0[i] + 3 * p1[i] + 3 * p2[i] + p3[i]) / 8.0);

    virtual_camera portrait("Virtual Camera");
    portrait.get_view_control().portrait_mode = true;
    const matrix3x4 m = display_frame_matrix(portrait);
    // The view frame times Rz(pi/2) times Ry(pi).
    EXPECT_NEAR(m(0, 1), -1.0, 1e-15);
    EXPECT_NEAR(m(1, 0), -1.0, 1e-15);
    EXPECT_NEAR(m(2, 2), -1.0, 1e-15);
    EXPECT_EQ(m(2, 3), 2.0);
}

} // namespace
} // namespace vesk::sg
