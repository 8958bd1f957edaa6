#include "vesk/sg/view_control.h"

#include "vesk/sg/null_primitive.h"

#include "tests/support/log_mark.h"
#include "tests/support/stream_rest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::sg {
namespace {

using vesk::test::log_mark;
using vesk::test::rest_of;

std::string written(const view_control& view)
{
    std::ostringstream out;
    view.write_xml(out);
    return out.str();
}

view_control read_view(const std::string& text)
{
    std::istringstream in(text);
    view_control view;
    view.read_xml(in);
    return view;
}

void expect_near(const vector3& a, const vector3& b, double tolerance = 1e-12)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// A view away from every default: turned frame, orbit, lens, visibility and a calibration kind.
view_control edited_view()
{
    view_control view;
    view.set_rotation_degrees(10.0, -25.0, 3.0);
    view.set_position(vector3{{1.5, -2.0, 7.25}});
    view.set_pan_tilt(0.3, -0.2);
    view.distance = 4.5;
    view.c_offset = vector2{{0.125, -0.0625}};
    view.overscan = 0.2;
    view.view_fovy = 41.0;
    view.view_aspect_ratio = 1.6;
    view.ortho_width = 7.0;
    view.ortho_height = 3.0;
    view.pyramid_length = 3.3;
    view.max_plength = 1.25;
    view.portrait_mode = true;
    view.projection_mode = 3;
    view.fmin = 0.5;
    view.fmax = 9.0;
    view.gl_near = 0.05;
    view.gl_far = 250.0;
    view.prim_ref_id = 17;
    view.add_visibility_id(4);
    view.add_visibility_id(9);
    view.fix_data.items[1].blocker = true;
    view.fix_data.name = "Left <wing> & \"rear\"\nsecond line </fix_data>";
    view.fix_data.id = 3;
    view.fix_data.pan = 0.4;
    view.fix_data.tilt = 0.7;
    view.fix_data.pee = 0.01;
    view.fix_data.pose(0, 3) = 2.5;
    view.fix_data.bpd.alpha_contrast = 1.75;
    view.calib_interface.set_calibration_mode(1);
    return view;
}

TEST(view_control, a_default_view_writes_its_pose_and_reads_back_equal)
{
    const view_control original;
    const std::string text = written(original);
    EXPECT_NE(text.find("<frame> 1 0 0 0\n0 1 0 0\n0 0 1 2 </frame>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<view_look_at> 0 0 0 </view_look_at>\n"), std::string::npos);
    EXPECT_NE(text.find("<view_up_vector> 0 1 0 </view_up_vector>\n<up_vector_locked> 1 </up_vector_locked>\n"),
              std::string::npos);
    log_mark mark;
    const view_control back = read_view(text);
    EXPECT_FALSE(back != original);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT"));
}

TEST(view_control, every_saved_field_survives_write_read_write)
{
    const view_control original = edited_view();
    const std::string first = written(original);
    log_mark mark;
    const view_control back = read_view(first);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT")) << first;
    EXPECT_FALSE(back != original);
    EXPECT_EQ(back.max_plength, original.max_plength);
    EXPECT_EQ(back.portrait_mode, original.portrait_mode);
    EXPECT_EQ(back.fmin, original.fmin);
    EXPECT_EQ(back.fmax, original.fmax);
    EXPECT_EQ(back.gl_near, original.gl_near);
    EXPECT_EQ(back.gl_far, original.gl_far);
    EXPECT_EQ(back.prim_ref_id, 17);
    EXPECT_EQ(back.fix_data, original.fix_data);
    EXPECT_EQ(back.calib_interface.get_calibration_mode(), 1);
    EXPECT_EQ(written(back), first);
}

TEST(view_control, an_element_without_frame_rebuilds_it_from_eye_look_at_and_up)
{
    struct older_case {
        const char* body;
        vector3 eye;
        double distance;
        double pan;
        double tilt;
    };
    const older_case cases[] = {
        {"<view_eye> 0 0 5 </view_eye> <view_look_at> 0 0 0 </view_look_at> <view_up_vector> 0 1 0 </view_up_vector>",
         {{0, 0, 5}},
         5.0,
         0.0,
         0.0},
        // The oldest form: origin and dolly are the eye, the centre the look-at point.
        {"<view_origin_x> 3 </view_origin_x> <view_origin_y> 0 </view_origin_y> <view_dolly> 0 </view_dolly>"
         " <view_center_x> 0 </view_center_x> <view_center_y> 0 </view_center_y> <view_center_z> 0 </view_center_z>"
         " <view_up_vector> 0 1 0 </view_up_vector>",
         {{3, 0, 0}},
         3.0,
         std::atan2(3.0, 0.0),
         0.0},
        // Up pointing down: half a turn about no axis, so the rotation stays the identity.
        {"<view_eye> 0 0 5 </view_eye> <view_look_at> 0 0 0 </view_look_at> <view_up_vector> 0 -1 0 </view_up_vector>",
         {{0, 0, 5}},
         5.0,
         0.0,
         0.0},
    };
    for (const older_case& c : cases) {
        const view_control view = read_view(std::string("<view_control> ") + c.body + " </view_control>");
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(view.frame(r, k), r == k ? 1.0 : 0.0) << c.body;
        expect_near(view.get_position(), c.eye);
        EXPECT_DOUBLE_EQ(view.distance, c.distance) << c.body;
        EXPECT_NEAR(view.pan, c.pan, 1e-15) << c.body;
        EXPECT_NEAR(view.tilt, c.tilt, 1e-15) << c.body;
        expect_near(view.get_look_at(), vector3{{0, 0, 0}}, 1e-12);
    }
}

TEST(view_control, another_element_leaves_view_and_stream_as_they_were)
{
    std::istringstream in("<fix_data> <id> 4 </id> </fix_data>");
    view_control view = edited_view();
    const std::string before = written(view);
    view.read_xml(in);
    EXPECT_EQ(written(view), before);
    EXPECT_EQ(rest_of(in), "<fix_data> <id> 4 </id> </fix_data>");
}

TEST(view_control, a_damaged_element_reports_the_tag_and_reads_the_rest)
{
    log_mark mark;
    const view_control view = read_view("<view_control> <pan> 0.5 </tilt> <view_fovy> 33 </view_fovy>"
                                        " <mystery> 1 2 3 </mystery> <gl_far> 90 </gl_far> </view_control>");
    EXPECT_TRUE(mark.any_containing("token == ::std::string( \"</pan>\" )"));
    EXPECT_TRUE(mark.any_containing("view_control.cpp"));
    EXPECT_EQ(view.pan, 0.5);
    EXPECT_EQ(view.view_fovy, 33.0);
    EXPECT_EQ(view.gl_far, 90.0);
}

TEST(view_control, navigation_keeps_the_look_at_point_where_it_should)
{
    view_control zoomed;
    zoomed.zoom(10.0);
    EXPECT_NEAR(zoomed.distance, 2.0 * std::exp(-1.0), 1e-15);
    expect_near(zoomed.get_look_at(), vector3{{0, 0, 0}});
    for (int i = 0; i < 200; ++i)
        zoomed.zoom(10.0);
    EXPECT_EQ(zoomed.distance, 0.01);

    view_control orbited = edited_view();
    const vector3 target = orbited.get_look_at();
    EXPECT_DOUBLE_EQ(orbited.orbit(0.4, -0.1), 0.3 - 0.4);
    EXPECT_DOUBLE_EQ(orbited.tilt, -0.2 + 0.1);
    expect_near(orbited.get_look_at(), target, 1e-12);

    view_control trucked;
    trucked.truck(1.0, 0.0);
    expect_near(trucked.get_position(), vector3{{-0.2, 0, 2}});

    view_control dollied;
    dollied.dolly(10.0);
    expect_near(dollied.get_position(), vector3{{0, 0, 0}});
    EXPECT_EQ(dollied.distance, 2.0);

    view_control ortho;
    ortho.view_fovy = 0.0;
    ortho.zoom(10.0);
    EXPECT_NEAR(ortho.ortho_width, 20.0 * std::exp(-1.0), 1e-12);
    EXPECT_NEAR(ortho.ortho_height, ortho.ortho_width / (16.0 / 9.0), 1e-12);
}

TEST(view_control, aiming_at_the_eye_scales_the_pyramid_to_nothing_and_keeps_the_angles)
{
    view_control view;
    view.set_pan_tilt(0.2, 0.1);
    view.look_at_point(view.get_position());
    EXPECT_EQ(view.distance, 0.0);
    EXPECT_EQ(view.pyramid_length, 0.0);
    EXPECT_EQ(view.pan, 0.2);
    EXPECT_EQ(view.tilt, 0.1);
    // The next aim treats the old distance as 1.
    view.pyramid_length = 3.0;
    view.look_at_point(vector3{{0, 4, 2}});
    EXPECT_DOUBLE_EQ(view.pyramid_length, 12.0);
    EXPECT_DOUBLE_EQ(view.tilt, std::asin(1.0));
}

TEST(view_control, lens_queries_and_clamps)
{
    view_control view;
    view.set_overscan(1.5);
    EXPECT_EQ(view.overscan, 1.0);
    view.set_overscan(-0.2);
    EXPECT_EQ(view.overscan, 0.0);
    EXPECT_NEAR(view.get_horizontal_fov(false),
                2.0 * std::atan(16.0 / 9.0 * std::tan(26.5 * M_PI / 180.0)) * 180.0 / M_PI, 1e-12);
    EXPECT_NEAR(view.get_horizontal_fov(false), 83.105, 1e-3);
    view.view_fovy = 0.0;
    EXPECT_EQ(view.get_horizontal_fov(false), 0.0);
    view.view_fovy = 40.0;
    view.overscan = 0.25;
    EXPECT_DOUBLE_EQ(view.get_fovy(true), 50.0);
}

TEST(view_control, visibility_ids_are_unique_and_blockers_filtered)
{
    view_control view;
    view.add_visibility_id(12);
    view.add_visibility_id(12);
    view.add_visibility_id(5);
    view.fix_data.find_item(5)->blocker = true;
    EXPECT_EQ(view.get_visibility_ids(true), (std::vector<int32_t>{12, 5}));
    EXPECT_EQ(view.get_visibility_ids(false), (std::vector<int32_t>{12}));
    view.remove_visibility_id(12);
    EXPECT_EQ(view.get_visibility_ids(true), (std::vector<int32_t>{5}));
}

TEST(view_control, a_reference_primitive_gives_the_calibration_its_pose_once)
{
    null_primitive reference("Null");
    reference.id = 5;
    reference.set_translation_abs(vector3{{1.0, -2.0, 3.0}}, false);
    view_control view;
    view.set_reference_primitive(nullptr, true);
    EXPECT_EQ(view.prim_ref_id, -1);
    view.set_reference_primitive(&reference, false);
    EXPECT_EQ(view.prim_ref_id, 5);
    EXPECT_EQ(view.calib_interface.get_pose_transform(), reference.get_local_matrix(false));
    // The same reference again changes nothing, even after it moved.
    reference.set_translation_abs(vector3{{0.0, 0.0, 0.0}}, false);
    view.set_reference_primitive(&reference, false);
    EXPECT_EQ(view.calib_interface.get_pose_transform()(1, 3), -2.0);
}

TEST(fixture_preset, older_and_partial_forms_read_as_their_writers_meant)
{
    struct form_case {
        const char* text;
        std::string name;
        std::vector<visibility_item> items;
    };
    const form_case cases[] = {
        {"<fix_data>\n<name>\n\n</name>\n</fix_data>", "no name", {}},
        {"<fix_data> <vis_iter> 12 </vis_iter> </fix_data>", "Fixture Preset", {{12, false}}},
        {"<fix_data> <vis_iter_v2> </vis_iter_v2> </fix_data>", "Fixture Preset", {{-1, false}}},
        {"<fix_data>\n<name>\n  two  words \n</name>\n<vis_iter_v2>\n<vs>\n<blocker>\n1\n</blocker>\n<id>\n8\n</id>\n"
         "</vs>\n</vis_iter_v2>\n</fix_data>",
         "  two  words ",
         {{8, true}}},
    };
    for (const form_case& c : cases) {
        std::istringstream in(c.text);
        fixture_preset preset;
        preset.items.push_back({99, true}); // emptied by the reader
        log_mark mark;
        preset.read_xml(in);
        EXPECT_EQ(preset.name, c.name) << c.text;
        EXPECT_EQ(preset.items, c.items) << c.text;
        EXPECT_FALSE(mark.any_containing("VESK_ASSERT")) << c.text;
    }
}

TEST(fixture_preset, the_pose_is_written_as_four_rows_and_read_back)
{
    fixture_preset preset;
    preset.pose = matrix3x4{{0, -1, 0, 1.5, 1, 0, 0, -2, 0, 0, 1, 0.25}};
    std::ostringstream out;
    preset.write_xml(out);
    EXPECT_NE(out.str().find("<pe>\n0 -1 0 1.5\n1 0 0 -2\n0 0 1 0.25\n0 0 0 1</pe>\n"), std::string::npos) << out.str();
    std::istringstream in(out.str());
    fixture_preset back;
    back.read_xml(in);
    EXPECT_EQ(back, preset);
}

} // namespace
} // namespace vesk::sg
