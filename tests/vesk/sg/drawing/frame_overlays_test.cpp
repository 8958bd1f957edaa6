// The frame's editor drawings after the primitives, read back from a whole frame: the silhouette lines (which
// primitives get them, in which colour), the selected primitive's gizmo, and a display's calibration points and
// overlay at the pixels where the view sees the points.

#include "vesk/sg/calibration_overlay.h"
#include "vesk/sg/object.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_renderer_frame.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vesk::sg {
namespace {

constexpr int side = 64;

bool near_rgb(test::rgba8 a, test::rgba8 b)
{
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// A plane facing a view 2 units away along +z, a display whose current view has the plane as its reference,
// and the frame's inputs for a wireframe editor view on black.
class frame_overlays : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "fixed-function drawing needs the compatibility profile";
        plane = std::make_shared<object>("Surface");
        ASSERT_TRUE(plane->set_model_name("Plane", false));
        ASSERT_TRUE(scene.add_primitive(plane, false));
        display = std::make_shared<projector>("Projector");
        ASSERT_TRUE(scene.add_primitive(display, false));
        plane->sel = false;
        display->sel = false;
        display->get_view_control().set_prim_ref_id(plane->id);
        view.set_position(vector3{{0, 0, 2}});
        view.view_fovy = 30;
        view.view_aspect_ratio = 1.0;
        list = {plane.get()};
        in.primitives = &list;
        in.view = &view;
        in.settings.aspect_ratio = 1.0;
        in.settings.selection_color = {1.0, 0.0, 1.0, 1.0};
    }
    // Draws one frame into a fresh target and reads it back.
    std::vector<uint8_t> frame()
    {
        target.reset();
        target = std::make_unique<test::gl_test_target>(side, side);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        render_primitives(scene.get_renderer(), in, &projection);
        EXPECT_EQ(test::take_gl_errors(), "");
        return test::read_pixels(0, 0, side, side);
    }
    // The window pixel at which the view sees a point of the plane (the plane sits at the world's origin and
    // the view looks down -z from z = 2).
    std::array<int, 2> pixel_of(const vector3& p) const
    {
        const double q[4] = {p[0], p[1], p[2] - 2.0, 1.0};
        double clip[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                clip[r] += projection(r, c) * q[c];
        return {int(std::floor((clip[0] / clip[3] + 1.0) * 0.5 * side)),
                int(std::floor((clip[1] / clip[3] + 1.0) * 0.5 * side))};
    }
    // Gives the display's view three calibration points on the plane: 0 active, 1 inactive, 2 active and current.
    void set_calibration_points()
    {
        auto& calibration = display->get_view_control().get_calibration();
        calibration.set_correspondences(points, std::vector<vector3>(3, vector3{{0.5, 0.5, 1.0}}), {true, false, true},
                                        false, false, false);
        calibration.set_current_point(2);
    }
    static test::rgba8 at(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t i = (static_cast<size_t>(y) * side + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    static int count(const std::vector<uint8_t>& pixels, test::rgba8 colour)
    {
        int n = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                n += near_rgb(at(pixels, x, y), colour) ? 1 : 0;
        return n;
    }

    scene_graph scene;
    std::shared_ptr<object> plane;
    std::shared_ptr<projector> display;
    view_control view;
    std::vector<primitive*> list;
    frame_inputs in;
    math::matrix<4, 4, double> projection = math::matrix<4, 4, double>::identity();
    std::unique_ptr<test::gl_test_target> target;
    const std::vector<vector3> points{vector3{{-0.2, -0.15, 0}}, vector3{{0.2, -0.15, 0}}, vector3{{0.0, 0.2, 0}}};
};

TEST_F(frame_overlays, silhouette_lines_go_to_the_view_owner_the_reference_and_primitives_with_an_opacity)
{
    struct silhouette_case {
        const char* name;
        double size;
        double opacity;
        bool owner;
        bool reference;
        bool projector_output;
        int alpha; // -1: no silhouette pixels
    };
    for (const silhouette_case& c : {
             silhouette_case{"no size", 0.0, 0.5, true, false, false, -1},
             silhouette_case{"no opacity, neither owner nor reference", 6.0, 0.0, false, false, false, -1},
             silhouette_case{"its own opacity", 6.0, 0.5, false, false, false, 128},
             silhouette_case{"the view owner is opaque", 6.0, 0.0, true, false, false, 255},
             silhouette_case{"the reference object is opaque", 6.0, 0.25, false, true, false, 255},
             silhouette_case{"not in a projector's output", 6.0, 0.5, false, false, true, -1},
         }) {
        SCOPED_TRACE(c.name);
        plane->set_silhouette_pj_size(c.size);
        plane->set_silhouette_opacity(c.opacity);
        in.view_owner = c.owner ? plane.get() : nullptr;
        in.selected = c.reference ? display.get() : nullptr;
        in.settings.projector_output = c.projector_output;
        in.settings.rendering_mode = c.projector_output ? 3 : 0;
        const auto pixels = frame();
        // The plane's own lines are grey; only the silhouette is in the selection colour.
        const test::rgba8 magenta{255, 0, 255, 255};
        // Smoothed lines lose alpha at their edges: the strongest pixel carries the line's alpha.
        int found = 0;
        int strongest = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (near_rgb(at(pixels, x, y), magenta)) {
                    ++found;
                    strongest = std::max<int>(strongest, at(pixels, x, y).a);
                }
        if (c.alpha < 0)
            EXPECT_EQ(found, 0);
        else {
            EXPECT_GT(found, 40);
            EXPECT_NEAR(strongest, c.alpha, 2);
        }
        // Fill, no offset and width 1 afterwards.
        GLint mode[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, mode);
        EXPECT_EQ(mode[0], GL_FILL);
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    }
}

TEST_F(frame_overlays, the_gizmo_is_drawn_only_with_show_gizmo_and_a_manipulator)
{
    object_manipulator manipulator;
    plane->sel = true;
    in.selected = plane.get();
    struct gizmo_case {
        bool show_gizmo;
        bool with_manipulator;
        int rendering_mode;
        bool drawn;
    };
    // The y axis of the move gizmo is the only green in the frame.
    for (const gizmo_case& c : {gizmo_case{false, true, 0, false}, gizmo_case{true, false, 0, false},
                                gizmo_case{true, true, 0, true}, gizmo_case{true, true, 3, true}}) {
        SCOPED_TRACE(testing::Message() << c.show_gizmo << " " << c.with_manipulator << " " << c.rendering_mode);
        in.settings.show_gizmo = c.show_gizmo;
        in.settings.rendering_mode = c.rendering_mode;
        in.manipulator = c.with_manipulator ? &manipulator : nullptr;
        const auto pixels = frame();
        int green = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const test::rgba8 p = at(pixels, x, y);
                green += p.g > 200 && p.r < 60 && p.b < 60 ? 1 : 0;
            }
        if (c.drawn)
            EXPECT_GT(green, 5);
        else
            EXPECT_EQ(green, 0);
    }
}

TEST_F(frame_overlays, calibration_points_show_current_active_and_inactive_where_the_view_sees_them)
{
    set_calibration_points();
    in.view_owner = display.get();
    in.settings.point_size = 4;
    const test::rgba8 white{255, 255, 255, 255};
    const test::rgba8 blue{0, 0, 255, 255};
    const test::rgba8 green{0, 255, 0, 255};
    struct points_case {
        const char* name;
        bool show;
        int sg_tm;
        bool show_reference;
        bool drawn;
    };
    for (const points_case& c :
         {points_case{"shown", true, 0, false, true}, points_case{"not asked for", false, 0, false, false},
          points_case{"tracking-point editing", true, 5, false, false},
          points_case{"with the reference in red", true, 0, true, true}}) {
        SCOPED_TRACE(c.name);
        calibration_context context;
        context.show_reference = c.show_reference;
        in.calibration = &context;
        in.settings.show_calibration_points = c.show;
        in.settings.sg_tm = c.sg_tm;
        const auto pixels = frame();
        EXPECT_EQ(context.stored, c.drawn);
        const std::array<test::rgba8, 3> expected{blue, green, white};
        for (size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = pixel_of(points[i]);
            const test::rgba8 got = at(pixels, x, y);
            if (!c.drawn)
                EXPECT_FALSE(near_rgb(got, expected[i])) << i << ": " << got;
            else if (c.show_reference)
                // Red added over the points.
                EXPECT_TRUE(near_rgb(got, test::rgba8{255, expected[i].g, expected[i].b, 255})) << i << ": " << got;
            else
                EXPECT_TRUE(near_rgb(got, expected[i])) << i << ": " << got;
        }
        // The middle of the plane, away from the points: red only when the reference is redrawn.
        EXPECT_EQ(at(pixels, side / 2, side / 2 - 4).r > 200, c.show_reference) << at(pixels, side / 2, side / 2 - 4);
        if (c.drawn) {
            // The stored matrices place the points where they were drawn.
            const auto [x, y] = pixel_of(points[2]);
            double clip[4] = {0, 0, 0, 0};
            const double p[4] = {points[2][0], points[2][1], points[2][2], 1.0};
            double eye[4] = {0, 0, 0, 0};
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    eye[r] += context.model_view[size_t(k * 4 + r)] * p[k];
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    clip[r] += context.projection[size_t(k * 4 + r)] * eye[k];
            EXPECT_NEAR((clip[0] / clip[3] + 1.0) * 0.5 * context.viewport[2], x + 0.5, 1.0);
            EXPECT_NEAR((clip[1] / clip[3] + 1.0) * 0.5 * context.viewport[3], y + 0.5, 1.0);
        }
    }
}

TEST_F(frame_overlays, the_calibration_overlay_crosses_the_active_points_in_the_calibration_colours)
{
    set_calibration_points();
    in.view_owner = display.get();
    in.settings.marker_size = 9;
    in.settings.marker_width = 1;
    in.settings.calibration_color_a = {1.0, 1.0, 0.0, 1.0};
    in.settings.calibration_color_b = {0.0, 1.0, 1.0, 1.0};
    const test::rgba8 yellow{255, 255, 0, 255};
    const test::rgba8 cyan{0, 255, 255, 255};
    struct overlay_case {
        const char* name;
        bool show;
        bool content_in_calibration;
        bool asked;
        bool drawn;
    };
    for (const overlay_case& c :
         {overlay_case{"shown", true, false, false, true}, overlay_case{"not asked for", false, false, false, false},
          overlay_case{"content in calibration", true, true, false, false},
          overlay_case{"content, but the display asks for it", true, true, true, true}}) {
        SCOPED_TRACE(c.name);
        in.settings.show_calibration = c.show;
        in.settings.show_content_in_calibration = c.content_in_calibration;
        display->calibration_selected = c.asked;
        const auto pixels = frame();
        // A cross: its arms 3 pixels from the point in the point's colour; none at the inactive point.
        const auto arms = [&](size_t i, test::rgba8 colour) {
            const auto [x, y] = pixel_of(points[i]);
            int n = 0;
            for (const auto& [dx, dy] : {std::array{3, 0}, std::array{-3, 0}, std::array{0, 3}, std::array{0, -3}})
                for (int s = -1; s <= 1; ++s)
                    n += near_rgb(at(pixels, x + dx + (dy != 0 ? s : 0), y + dy + (dx != 0 ? s : 0)), colour) ? 1 : 0;
            return n;
        };
        EXPECT_EQ(arms(0, yellow) >= 4, c.drawn);
        EXPECT_EQ(arms(2, cyan) >= 4, c.drawn);
        EXPECT_EQ(arms(1, yellow) + arms(1, cyan), 0);
        EXPECT_EQ(count(pixels, yellow) > 0, c.drawn);
    }
}

TEST_F(frame_overlays, a_computed_calibration_draws_each_point_s_error_toward_its_reprojection)
{
    // Six points off the plane's surface (the solve needs them off one plane), all active, point 0 current.
    const std::vector<vector3> spread{vector3{{-0.3, -0.2, 0}},  vector3{{0.3, -0.2, 0}},   vector3{{0, 0.3, 0}},
                                      vector3{{-0.2, 0.1, 0.3}}, vector3{{0.2, 0.2, -0.3}}, vector3{{0.1, -0.3, 0.2}}};
    in.view_owner = display.get();
    in.settings.marker_size = 5;
    in.settings.calibration_color_a = {1.0, 1.0, 0.0, 1.0};
    in.settings.calibration_color_b = {0.0, 1.0, 1.0, 1.0};
    frame(); // the view's projection
    const test::rgba8 yellow{255, 255, 0, 255};
    struct error_case {
        const char* name;
        double dx; // added to the pixels the calibration is solved from (normalised, y down)
        double dy;
        std::array<int, 2> toward; // window pixels from a cross to a pixel on its error line (y up)
    };
    for (const error_case& c :
         {error_case{"to the right", 0.1, 0.0, {5, 0}}, error_case{"downward", 0.0, 0.1, {0, -5}}}) {
        SCOPED_TRACE(c.name);
        std::vector<vector3> pixels;
        for (const vector3& p : spread) {
            const auto [x, y] = pixel_of(p);
            pixels.push_back(vector3{{(x + 0.5) / side + c.dx, 1.0 - (y + 0.5) / side + c.dy, 1.0}});
        }
        auto& calibration = display->get_view_control().get_calibration();
        calibration.set_correspondences(spread, pixels, std::vector<bool>(spread.size(), true), false, true, false);
        calibration.set_current_point(0);
        ASSERT_TRUE(calibration.has_projection_calibration());
        in.settings.show_calibration = true;
        const auto drawn = frame();
        in.settings.show_calibration = false;
        for (size_t i = 1; i < spread.size(); ++i) {
            const auto [x, y] = pixel_of(spread[i]);
            EXPECT_TRUE(near_rgb(at(drawn, x + c.toward[0], y + c.toward[1]), yellow)) << i;
            EXPECT_FALSE(near_rgb(at(drawn, x - c.toward[0], y - c.toward[1]), yellow)) << i;
        }
    }
}

} // namespace
} // namespace vesk::sg
