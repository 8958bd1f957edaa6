// An output's drawing on a compatibility-profile context, read back: the identification pattern (hue, border,
// intensity), a missing pattern effect reported once, a projector's view with its content unattenuated and a
// view's blocker black in that projector only, the calibration filter, the preview of a plain object, two
// overlapping projectors adding up through the mask curve with static blending matching real-time blending,
// and two output threads drawing one scene side by side as they draw one after the other.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/font/font_manager.h"
#include "vesk/sg/display_view.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/mask_blending.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"
#include "vesk/sg/virtual_camera.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/vesk/gl/texture_gl_worker.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace vesk::sg {
namespace {

constexpr int width = 64;
constexpr int height = 36;
// What the window held before the output drew: the grey that "nothing drawn" leaves.
constexpr uint8_t untouched = 64;
const test::rgba8 content_color{200, 120, 40, 255};

struct pixel_image {
    std::vector<uint8_t> bytes;
    test::rgba8 at(int x, int y) const // y counted from the bottom, as GL reads
    {
        const size_t i = (size_t(y) * width + size_t(x)) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

bool near(const test::rgba8& a, const test::rgba8& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Draws one output as the output window does.
pixel_image draw_output(sg_ui& ui, const output_settings& settings)
{
    return {test_support::draw_output_pixels(ui, settings, width, height, untouched)};
}

class output_render : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the scene's outputs draw with fixed-function state: compatibility profile";
        std::vector<uint8_t> texels;
        for (int i = 0; i < 4 * 4; ++i)
            texels.insert(texels.end(), {content_color.r, content_color.g, content_color.b, 255});
        content.put_data(4, 4, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        surface = std::make_shared<object>("Screen");
        ASSERT_TRUE(surface->set_model_name("Plane", false));
        ASSERT_TRUE(scene.add_primitive(surface, false));
        surface->set_scale_abs(vector3{{4.0, 2.25, 1.0}}, false);
        surface->texture = content.get_id();
        scene.get_animation_key_interface().get_blending_interface().options.enable_blending = false;
    }

    // A projector 3 units in front of the screen at x, looking at it with a 30 degree vertical field.
    std::shared_ptr<projector> add_projector(const char* name, double x)
    {
        auto pj = std::make_shared<projector>(name);
        EXPECT_TRUE(scene.add_primitive(pj, false));
        view_control& view = *get_current_projector_key(*pj)->get_current_view_control();
        view.set_position(vector3{{x, 0.0, 3.0}});
        view.set_pan_tilt(0.0, 0.0);
        view.view_fovy = 30.0;
        view.view_aspect_ratio = double(width) / double(height);
        return pj;
    }

    output_settings settings_for(const primitive& display, double intensity = 1.0)
    {
        return scene.get_editor().output_settings_for(display.id, intensity, {1, 1, 1}, display.get_name(), width,
                                                      height);
    }

    scene_graph scene;
    gl::texture_rectangle content;
    std::shared_ptr<object> surface;
};

TEST_F(output_render, the_identification_pattern_fills_the_hue_with_a_complementary_border_scaled_by_intensity)
{
    auto p1 = add_projector("P1", 0.0);
    auto led = std::make_shared<led_processor>("L");
    ASSERT_TRUE(scene.add_primitive(led, false));
    auto p2 = add_projector("P2", 0.0);
    scene.get_editor().display_options.display_ident = true;

    struct ident_case {
        const char* name;
        int display_id;
        double intensity;
        test::rgba8 centre;
        test::rgba8 border;
    };
    // Hues in list order of the projectors and LED processors: P1 0, L 1/3, P2 2/3 (blue).
    const ident_case cases[] = {
        {"P2 full", p2->id, 1.0, {0, 0, 255, 255}, {255, 255, 0, 255}},
        {"P1 half", p1->id, 0.5, {128, 0, 0, 255}, {0, 128, 128, 255}},
        {"P1 dark", p1->id, 0.0, {0, 0, 0, 255}, {0, 0, 0, 255}},
        {"no display", -1, 1.0, {untouched, untouched, untouched, 255}, {untouched, untouched, untouched, 255}},
    };
    for (const ident_case& c : cases) {
        SCOPED_TRACE(c.name);
        output_settings s =
            scene.get_editor().output_settings_for(c.display_id, c.intensity, {1, 1, 1}, "", width, height);
        const pixel_image image = draw_output(scene.get_editor(), s);
        EXPECT_PRED3(near, image.at(width / 2, height / 2), c.centre, 1);
        // The border is 10 pixels wide on every side.
        for (const auto& [x, y] : {std::pair{9, height / 2}, std::pair{width - 10, height / 2}, std::pair{width / 2, 9},
                                   std::pair{width / 2, height - 10}})
            EXPECT_PRED3(near, image.at(x, y), c.border, 1) << x << "," << y;
        for (const auto& [x, y] : {std::pair{10, height / 2}, std::pair{width - 11, height / 2},
                                   std::pair{width / 2, 10}, std::pair{width / 2, height - 11}})
            EXPECT_PRED3(near, image.at(x, y), c.centre, 1) << x << "," << y;
    }
}

TEST_F(output_render, the_ident_text_writes_the_label_over_the_pattern_top_left)
{
    // The server makes its font manager at start-up, over the fonts folder; here Debian's DejaVu folder.
    font::font_manager::instance()->set_font_directory("/usr/share/fonts/truetype/dejavu/");
    auto p1 = add_projector("P1", 0.0);
    sg_ui& ui = scene.get_editor();
    ui.display_options.display_ident = true;
    constexpr int big_width = 320;
    constexpr int big_height = 180;
    const auto draw = [&] {
        output_settings s = ui.output_settings_for(p1->id, 1.0, {1, 1, 1}, "OUT 01", big_width, big_height);
        test::gl_test_target target(big_width, big_height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        test_support::load_output_projection();
        ui.render_output(s);
        return target.pixels();
    };
    // White text pixels in the label's area (top left), nowhere else; the pattern is red (hue 0).
    const auto count_white = [&](const std::vector<uint8_t>& pixels, int x0, int x1, int y0, int y1) {
        int white = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &pixels[(size_t(y) * big_width + size_t(x)) * 4];
                white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return white;
    };
    EXPECT_EQ(count_white(draw(), 0, big_width, 0, big_height), 0);
    ui.ident.display_text = true;
    const auto with_text = draw();
    EXPECT_GT(count_white(with_text, 20, 200, big_height - 80, big_height - 15), 20); // rows bottom first
    EXPECT_EQ(count_white(with_text, 0, big_width, 0, big_height / 2), 0);
}

TEST_F(output_render, a_pattern_effect_the_factory_cannot_make_is_reported_once_and_draws_nothing)
{
    auto p1 = add_projector("P1", 0.0);
    sg_ui& ui = scene.get_editor();
    ui.display_options.display_ident = true;
    struct missing_case {
        int output_type;
        int gradient_type;
        const char* expression;
    };
    for (const missing_case& c :
         {missing_case{ident_solid_color, 0, "cs != 0"}, missing_case{ident_test_pattern, 0, "tp != 0"},
          missing_case{ident_gradient, 0, "gfx != 0"}}) {
        SCOPED_TRACE(c.expression);
        ui.ident.output_type = c.output_type;
        ui.ident.gradient_type = c.gradient_type;
        test::log_mark mark;
        pixel_image image;
        for (int frame = 0; frame < 3; ++frame)
            image = draw_output(ui, settings_for(*p1));
        EXPECT_EQ(mark.count_containing(c.expression), 1u);
        EXPECT_PRED3(near, image.at(width / 2, height / 2), (test::rgba8{untouched, untouched, untouched, 255}), 0);
    }
}

TEST_F(output_render, a_blocker_entry_is_black_in_its_projector_only_and_no_object_is_written)
{
    auto blocker = std::make_shared<object>("Blocker");
    ASSERT_TRUE(blocker->set_model_name("Plane", false));
    ASSERT_TRUE(scene.add_primitive(blocker, false));
    blocker->set_scale_abs(vector3{{0.4, 0.4, 1.0}}, false);
    blocker->set_translation_abs(vector3{{0.0, 0.0, 0.5}}, false);
    blocker->texture = content.get_id();
    auto a = add_projector("A", 0.0);
    auto b = add_projector("B", 0.0);
    get_current_projector_key(*a)->get_current_view_control()->get_fixture_preset().items = {{surface->id, false},
                                                                                             {blocker->id, true}};
    get_current_projector_key(*b)->get_current_view_control()->get_fixture_preset().items = {{surface->id, false}};

    const pixel_image in_a = draw_output(scene.get_editor(), settings_for(*a));
    const pixel_image in_b = draw_output(scene.get_editor(), settings_for(*b));
    // Content unattenuated around the blocker, black and opaque over it, in A; B lights the screen whole.
    EXPECT_PRED3(near, in_a.at(4, 4), content_color, 1);
    EXPECT_PRED3(near, in_a.at(width / 2, height / 2), (test::rgba8{0, 0, 0, 255}), 0);
    EXPECT_PRED3(near, in_b.at(width / 2, height / 2), content_color, 1);
    EXPECT_PRED3(near, in_b.at(4, 4), content_color, 1);
    EXPECT_EQ(blocker->blend_mode, 0);
    EXPECT_EQ(blocker->display_mode, 0);
    // A primitive at opacity 0 is never drawn, blocker or not.
    blocker->set_opacity(0.0, false);
    EXPECT_PRED3(near, draw_output(scene.get_editor(), settings_for(*a)).at(width / 2, height / 2), content_color, 1);

    // The calibration filter: with "Enable" in the calibration task an output shows only the solo display, or
    // without one the projectors whose calibration view is on.
    sg_ui& ui = scene.get_editor();
    ui.task_mode = 1;
    ui.display_options.enable = true;
    ui.solo_display_id = b->id;
    EXPECT_PRED3(near, draw_output(ui, settings_for(*a)).at(width / 2, height / 2),
                 (test::rgba8{untouched, untouched, untouched, 255}), 0);
    EXPECT_FALSE(near(draw_output(ui, settings_for(*b)).at(4, 4), {untouched, untouched, untouched, 255}, 0));
    ui.solo_display_id = -1;
    a->calib_view = false;
    EXPECT_PRED3(near, draw_output(ui, settings_for(*a)).at(4, 4), (test::rgba8{untouched, untouched, untouched, 255}),
                 0);
    EXPECT_FALSE(near(draw_output(ui, settings_for(*b)).at(4, 4), {untouched, untouched, untouched, 255}, 0));
}

TEST_F(output_render, a_blocker_covers_through_the_lens_distortion_the_pixels_its_content_would_light)
{
    const test::rgba8 green{40, 220, 60, 255};
    std::vector<uint8_t> texels;
    for (int i = 0; i < 4 * 4; ++i)
        texels.insert(texels.end(), {green.r, green.g, green.b, 255});
    gl::texture_rectangle green_content;
    green_content.put_data(4, 4, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    auto blocker = std::make_shared<object>("Blocker");
    ASSERT_TRUE(blocker->set_model_name("Plane", false));
    ASSERT_TRUE(scene.add_primitive(blocker, false));
    blocker->set_scale_abs(vector3{{1.2, 0.9, 1.0}}, false);
    blocker->set_translation_abs(vector3{{0.5, 0.2, 0.5}}, false);
    blocker->texture = green_content.get_id();
    auto a = add_projector("A", 0.0);
    view_control& view = *get_current_projector_key(*a)->get_current_view_control();
    auto& items = view.get_fixture_preset().items;
    const auto pixels_of = [](const pixel_image& image, const test::rgba8& colour) {
        std::vector<int> found;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (near(image.at(x, y), colour, 2))
                    found.push_back(y * width + x);
        return found;
    };
    const auto lit = [&] {
        items = {{surface->id, false}, {blocker->id, false}};
        return pixels_of(draw_output(scene.get_editor(), settings_for(*a)), green);
    };
    const std::vector<int> undistorted = lit();
    view.calib_interface.set_distortion_k1(0.35);
    const std::vector<int> lit_pixels = lit();
    ASSERT_GT(lit_pixels.size(), 100u);
    ASSERT_NE(lit_pixels, undistorted) << "the distortion moves the content";
    items = {{surface->id, false}, {blocker->id, true}};
    const std::vector<int> black = pixels_of(draw_output(scene.get_editor(), settings_for(*a)), {0, 0, 0, 255});
    EXPECT_EQ(black, lit_pixels);
}

TEST_F(output_render, a_parent_surface_lights_its_hierarchy_children_with_its_content)
{
    // The screen shrinks to the left; its child sits on the right (world x 0.5 .. 0.9), outside every
    // visibility list. A wall behind both shows what a blocker covers.
    surface->set_scale_abs(vector3{{0.8, 0.8, 1.0}}, false);
    surface->set_translation_abs(vector3{{-0.6, 0.0, 0.0}}, false);
    auto child = std::make_shared<object>("Child");
    ASSERT_TRUE(child->set_model_name("Plane", false));
    child->id = 900;
    child->set_translation_abs(vector3{{1.625, 0.0, 0.0}}, false);
    child->set_scale_abs(vector3{{0.5, 0.5, 1.0}}, false);
    ASSERT_TRUE(surface->add_child(child));
    auto wall = std::make_shared<object>("Wall");
    ASSERT_TRUE(wall->set_model_name("Plane", false));
    ASSERT_TRUE(scene.add_primitive(wall, false));
    wall->set_scale_abs(vector3{{4.0, 2.25, 1.0}}, false);
    wall->set_translation_abs(vector3{{0.0, 0.0, -0.5}}, false);
    wall->texture = content.get_id();
    auto a = add_projector("A", 0.0);
    auto& items = get_current_projector_key(*a)->get_current_view_control()->get_fixture_preset().items;
    const int child_x = 47;  // world x 0.7
    const int parent_x = 18; // world x -0.6
    // The textured output pass (the child takes the parent's content over black) and a blocker's plain pass
    // (the child hides the wall like its parent).
    for (const bool blocker : {false, true}) {
        SCOPED_TRACE(blocker ? "blocker" : "content");
        surface->blend_mode = blocker ? 3 : 0;
        items = {{surface->id, false}};
        if (blocker)
            items.push_back({wall->id, false});
        const test::rgba8 drawn = blocker ? test::rgba8{0, 0, 0, 255} : content_color;
        const test::rgba8 behind = blocker ? content_color : test::rgba8{0, 0, 0, 255};
        surface->set_hierarchy_mode(0, false);
        const pixel_image alone = draw_output(scene.get_editor(), settings_for(*a));
        surface->set_hierarchy_mode(1, false);
        const pixel_image with_children = draw_output(scene.get_editor(), settings_for(*a));
        EXPECT_PRED3(near, alone.at(child_x, height / 2), behind, 1);
        EXPECT_PRED3(near, with_children.at(child_x, height / 2), drawn, 1);
        EXPECT_PRED3(near, with_children.at(parent_x, height / 2), drawn, 1);
    }
}

TEST_F(output_render, while_calibrating_an_output_shows_the_test_pattern_of_the_surfaces_resolution)
{
    auto pj = add_projector("P", 0.0);
    surface->set_pix_res(vector2{{400.0, 225.0}});
    sg_ui& ui = scene.get_editor();
    ui.task_mode = 1;
    ui.display_options.enable = true;
    ui.display_options.display_grid = true; // textured while calibrating
    const pixel_image calibrating = draw_output(ui, settings_for(*pj));
    // The pattern's cells (pale blue, cyan, green, ...) and black grid lines, not the content.
    std::set<uint32_t> colours;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3) {
            const auto p = calibrating.at(x, y);
            EXPECT_FALSE(near(p, content_color, 8)) << x << "," << y;
            colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
    EXPECT_GE(colours.size(), 3u);
    EXPECT_EQ(scene.get_renderer().get_test_patterns().objects_of({400, 225}), (std::set<int32_t>{surface->id}));
    // "Silent Calibration" keeps the content on the outputs.
    ui.display_options.silent_calibration = true;
    EXPECT_PRED3(near, draw_output(ui, settings_for(*pj)).at(width / 2, height / 2), content_color, 1);
}

TEST_F(output_render, shadow_boxes_beyond_the_programs_bound_are_left_out_with_one_report)
{
    // Five shadow-projection boxes for a program that holds four.
    for (int i = 0; i < 5; ++i) {
        auto box = std::make_shared<object>("Box");
        ASSERT_TRUE(box->set_model_name("Cube", false));
        ASSERT_TRUE(scene.add_primitive(box, false));
        box->blend_mode = 4;
        box->set_scale_abs(vector3{{0.01, 0.01, 0.01}}, false);
        box->set_translation_abs(vector3{{-1.5 + 0.1 * i, -1.0, 0.1}}, false);
    }
    auto pj = add_projector("P", 0.0);
    test::log_mark mark;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_PRED3(near, draw_output(scene.get_editor(), settings_for(*pj)).at(width / 2, height / 2), content_color,
                     1);
    EXPECT_EQ(mark.count_containing("beyond the shader's bound"), 1u);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(output_render, an_active_key_warp_redraws_the_finished_image_through_its_grid)
{
    // A content with a left-right ramp, so that the warp's resampling shows.
    std::vector<uint8_t> ramp;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.insert(ramp.end(), {uint8_t(x * 4), 100, uint8_t(255 - x * 4), 255});
    content.put_data(64, 4, ramp.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    auto pj = add_projector("P", 0.0);
    const pixel_image plain = draw_output(scene.get_editor(), settings_for(*pj));
    projector_animation_key& key = *get_current_projector_key(*pj);
    key.twister.is_active = true;
    // The identity grid gives the image back.
    const pixel_image identity = draw_output(scene.get_editor(), settings_for(*pj));
    int worst = 0;
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x) {
            const auto a = identity.at(x, y);
            const auto b = plain.at(x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, 6);
    // A grid point moved to the right drags the image with it; the key itself is not written by drawing.
    const std::string before = [&] {
        std::ostringstream out;
        key.twister.write_xml(out);
        return out.str();
    }();
    key.twister.select_point(0.4f, 0.5f, false);
    key.twister.drag_selected_relative(0.2f, 0.0f, scene.get_editor().twister_sigma);
    const pixel_image moved = draw_output(scene.get_editor(), settings_for(*pj));
    EXPECT_NE(moved.bytes, identity.bytes);
    std::ostringstream after;
    key.twister.write_xml(after);
    EXPECT_NE(after.str(), before); // the edit above, nothing else
    key.twister.is_active = false;
    EXPECT_EQ(draw_output(scene.get_editor(), settings_for(*pj)).bytes, plain.bytes);
}

TEST_F(output_render, a_plain_object_display_shows_its_texture_in_texture_preview_only)
{
    sg_ui& ui = scene.get_editor();
    EXPECT_PRED3(near, draw_output(ui, settings_for(*surface)).at(width / 3, height / 3), content_color, 1);
    ui.preview_mode = 1;
    surface->sel = false; // the UV preview lays out the selection, not the display's texture
    EXPECT_PRED3(near, draw_output(ui, settings_for(*surface)).at(width / 3, height / 3),
                 (test::rgba8{untouched, untouched, untouched, 255}), 0);
}

// Two projectors 0.6 apart light the middle of the screen together; the weight of each at a world point is its
// closeness to its own image border over the sum of both.
class blended_outputs : public output_render {
protected:
    void SetUp() override
    {
        output_render::SetUp();
        if (IsSkipped())
            return;
        left = add_projector("Left", -0.3);
        right = add_projector("Right", 0.3);
        for (auto* pj : {left.get(), right.get()})
            get_current_projector_key(*pj)->get_current_view_control()->add_visibility_id(surface->id);
        auto& options = scene.get_animation_key_interface().get_blending_interface().options;
        options.enable_blending = true;
        options.blending_type = blending::blending_real_time;
        scene.get_animation_key_interface().add_preset("Blend");
        mask_blending::prepare_gpu_cache(&scene, scene.get_animation_key_interface().get_current_preset());
    }

    std::shared_ptr<projector> left;
    std::shared_ptr<projector> right;
};

// The blend weight of the projector at eye_x for the screen point x (both projectors at the same height, y
// inside both images).
double weight_at(double x, double eye_x, double other_x)
{
    const double half_width = 3.0 * std::tan(15.0 * M_PI / 180.0) * double(width) / double(height);
    const auto closeness = [&](double eye) {
        const double ndc = (x - eye) / half_width;
        return std::abs(ndc) < 1.0 ? 1.0 - std::abs(ndc) : 0.0;
    };
    const double own = closeness(eye_x);
    const double sum = own + closeness(other_x);
    return sum > 0.0 ? own / sum : 0.0;
}

TEST_F(blended_outputs, the_outputs_add_up_through_the_mask_curve_and_static_blending_matches_real_time)
{
    sg_ui& ui = scene.get_editor();
    const pixel_image real_left = draw_output(ui, settings_for(*left));
    const pixel_image real_right = draw_output(ui, settings_for(*right));
    const double half_width = 3.0 * std::tan(15.0 * M_PI / 180.0) * double(width) / double(height);
    // Outside the overlap (left edge of Left's image) the content is unattenuated.
    EXPECT_PRED3(near, real_left.at(2, height / 2), content_color, 2);
    // Across the overlap each output is the content times w^(1/2.2); the two, back through the curve, add up.
    for (const double x : {-0.3, 0.0, 0.2}) {
        SCOPED_TRACE(x);
        const int column_left = int((x + 0.3) / half_width * width / 2 + width / 2);
        const int column_right = int((x - 0.3) / half_width * width / 2 + width / 2);
        const double wl = weight_at(x, -0.3, 0.3);
        const test::rgba8 shown_left = real_left.at(column_left, height / 2);
        const test::rgba8 shown_right = real_right.at(column_right, height / 2);
        EXPECT_NEAR(shown_left.r, content_color.r * std::pow(wl, 1.0 / 2.2), 3.0);
        const double sum = std::pow(shown_left.r / 200.0, 2.2) + std::pow(shown_right.r / 200.0, 2.2);
        EXPECT_NEAR(sum, 1.0, 0.04);
    }

    // Static blending: the pre-render stores the weights once, later frames read them back.
    auto& options = scene.get_animation_key_interface().get_blending_interface().options;
    options.blending_type = blending::blending_static;
    left->static_blend_dirty = true;
    const pixel_image static_left = draw_output(ui, settings_for(*left));
    EXPECT_FALSE(left->static_blend_dirty);
    EXPECT_TRUE(left->static_blend_texture.is_valid());
    int worst = 0;
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x) {
            const auto a = static_left.at(x, y);
            const auto b = real_left.at(x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, 2);
    // A second frame reads the stored weights without drawing them again; a new pre-render reuses the kept
    // framebuffer.
    const pixel_image again = draw_output(ui, settings_for(*left));
    EXPECT_EQ(again.bytes, static_left.bytes);
    const uint32_t framebuffer = ui.get_static_blend_framebuffer();
    EXPECT_NE(framebuffer, 0u);
    left->static_blend_dirty = true;
    EXPECT_EQ(draw_output(ui, settings_for(*left)).bytes, static_left.bytes);
    EXPECT_EQ(ui.get_static_blend_framebuffer(), framebuffer);

    // Blend inspection shows the stored weights as grey: 1 where Left lights alone, w in the overlap.
    options.show_blending_debug = true;
    const pixel_image weights = draw_output(ui, settings_for(*left));
    EXPECT_PRED3(near, weights.at(2, height / 2), (test::rgba8{255, 255, 255, 255}), 1);
    const int column = int((0.0 + 0.3) / half_width * width / 2 + width / 2);
    const int grey = int(std::lround(255.0 * weight_at(0.0, -0.3, 0.3)));
    EXPECT_NEAR(weights.at(column, height / 2).r, grey, 3);
    EXPECT_EQ(weights.at(column, height / 2).r, weights.at(column, height / 2).b);
    // Real-time blending shows the scene, not the weights.
    options.blending_type = blending::blending_real_time;
    EXPECT_EQ(draw_output(ui, settings_for(*left)).bytes, real_left.bytes);
}

TEST_F(blended_outputs, a_virtual_camera_in_the_projectors_place_gets_no_blend_mask)
{
    auto camera = std::make_shared<virtual_camera>("Camera");
    ASSERT_TRUE(scene.add_primitive(camera, false));
    view_control& view = camera->get_view_control();
    view = *get_current_projector_key(*left)->get_current_view_control();
    // Where Left's output is attenuated in the overlap, the camera shows the content as it is.
    const double half_width = 3.0 * std::tan(15.0 * M_PI / 180.0) * double(width) / double(height);
    const int column = int((0.0 + 0.3) / half_width * width / 2 + width / 2);
    const pixel_image projected = draw_output(scene.get_editor(), settings_for(*left));
    EXPECT_LT(projected.at(column, height / 2).r, content_color.r - 20);
    scene.get_editor().rendering_mode = 3;
    scene.get_editor().show_grid = false; // the ground grid would cross the view edge-on
    scene.get_editor().show_axis = false;
    left->set_opacity(0.0, false); // the projectors' own bodies out of the camera's picture
    right->set_opacity(0.0, false);
    const pixel_image seen = draw_output(scene.get_editor(), settings_for(*camera));
    // The overlap as bright as where Left lights alone: nothing attenuates the camera's view.
    EXPECT_PRED3(near, seen.at(column, height / 2), seen.at(4, height / 2), 2);
    EXPECT_GT(seen.at(column, height / 2).r, content_color.r - 8);
}

TEST_F(blended_outputs, kept_real_time_weights_give_the_per_fragment_pixels_and_follow_every_change)
{
    sg_ui& ui = scene.get_editor();
    const auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        output_settings computed = settings_for(*left);
        computed.keep_weights = false;
        const pixel_image per_fragment = draw_output(ui, computed);
        const pixel_image kept = draw_output(ui, settings_for(*left));
        int worst = 0;
        for (size_t i = 0; i < kept.bytes.size(); ++i)
            worst = std::max(worst, std::abs(int(kept.bytes[i]) - int(per_fragment.bytes[i])));
        EXPECT_LE(worst, 1);
        return kept;
    };
    const pixel_image first = compare("first frame");
    EXPECT_EQ(draw_output(ui, settings_for(*left)).bytes, first.bytes); // nothing changed: the kept weights
    // A projector moved, and a view's weight changed by dynamic blending: the weights follow.
    get_current_projector_key(*right)->get_current_view_control()->set_position(vector3{{0.5, 0.0, 3.0}});
    mask_blending::prepare_gpu_cache(&scene, scene.get_animation_key_interface().get_current_preset());
    const pixel_image moved = compare("right projector moved");
    EXPECT_NE(moved.bytes, first.bytes);
    auto& cache = scene.get_animation_key_interface().get_blending_interface().gpu_cache;
    for (auto& [channel, objects] : cache)
        for (auto& [id, entry] : objects)
            for (auto& quad : entry.blending_quads)
                if (quad.display_id == right->id)
                    quad.weight = 0.5;
    EXPECT_NE(compare("right weight halved").bytes, moved.bytes);
}

TEST_F(blended_outputs, two_output_threads_draw_one_scene_side_by_side_as_one_after_the_other)
{
    sg_ui& ui = scene.get_editor();
    const pixel_image serial_left = draw_output(ui, settings_for(*left));
    const pixel_image serial_right = draw_output(ui, settings_for(*right));
    const output_settings for_left = settings_for(*left);
    const output_settings for_right = settings_for(*right);
    glFinish();

    test::texture_gl_worker first;
    test::texture_gl_worker second;
    ASSERT_TRUE(first.has_context());
    ASSERT_TRUE(second.has_context());
    pixel_image threaded_left;
    pixel_image threaded_right;
    std::thread a([&] {
        first.run([&] {
            for (int i = 0; i < 4; ++i)
                threaded_left = draw_output(ui, for_left);
        });
    });
    std::thread b([&] {
        second.run([&] {
            for (int i = 0; i < 4; ++i)
                threaded_right = draw_output(ui, for_right);
        });
    });
    a.join();
    b.join();
    EXPECT_EQ(threaded_left.bytes, serial_left.bytes);
    EXPECT_EQ(threaded_right.bytes, serial_right.bytes);
}

} // namespace
} // namespace vesk::sg
