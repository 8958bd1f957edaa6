// The pure parts of an output's drawing: the render settings each view gets, which primitives a projector
// view draws and which of them as blockers, the identification hues, the orientation and output adjustment
// matrices, and the per-output snapshot of the editor state (which the drawing never writes back).

#include "vesk/sg/display_view.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::sg {
namespace {

struct settings_case {
    const char* name;
    bool in_output;
    int task_mode;
    bool enable;
    bool silent;
    bool display_grid;
    bool is_calibration_display;
    // expected
    int rendering_mode;
    int task_mode_out;
    bool show_grid;
    bool show_calibration;
    render_color background;
    render_color selection;
};

TEST(output_settings, each_view_takes_the_column_of_its_case)
{
    const rgb_color bg{0.1, 0.2, 0.3};
    const rgb_color mesh{0.4, 0.5, 0.6};
    const settings_case cases[] = {
        // An output outside calibration: textured, black background, white selection, task 0 without "Enable".
        {"output, show", true, 0, false, false, false, false, 3, 0, false, false, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {"output, calibration task without Enable",
         true,
         1,
         false,
         false,
         false,
         true,
         3,
         0,
         false,
         false,
         {0, 0, 0, 1},
         {1, 1, 1, 1}},
        // The calibration case: wireframe unless the grid or silent calibration asks for texture.
        {"output, calibrating, selected display",
         true,
         1,
         true,
         false,
         false,
         true,
         0,
         1,
         false,
         true,
         {0.1, 0.2, 0.3, 0.5},
         {0.4, 0.5, 0.6, 0.5}},
        {"output, calibrating, another display",
         true,
         1,
         true,
         false,
         false,
         false,
         0,
         1,
         false,
         true,
         {0, 0, 0, 1},
         {0.4, 0.5, 0.6, 0.5}},
        {"output, calibrating with the grid",
         true,
         1,
         true,
         false,
         true,
         true,
         3,
         1,
         false,
         true,
         {0.1, 0.2, 0.3, 0.5},
         {0.4, 0.5, 0.6, 0.5}},
        {"output, silent calibration",
         true,
         1,
         true,
         true,
         false,
         true,
         3,
         1,
         false,
         true,
         {0, 0, 0, 1},
         {0.4, 0.5, 0.6, 0.5}},
        // The editor's view through a display.
        {"editor, show", false, 0, false, false, false, true, 3, 0, true, true, {0.2, 0.2, 0.2, 1}, {0.5, 0.5, 0.5, 1}},
        {"editor, calibration task",
         false,
         1,
         false,
         false,
         false,
         true,
         0,
         1,
         false,
         true,
         {0.1, 0.2, 0.3, 0.5},
         {0.4, 0.5, 0.6, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        output_settings s;
        s.in_output = c.in_output;
        s.task_mode = c.task_mode;
        s.display_options.enable = c.enable;
        s.display_options.silent_calibration = c.silent;
        s.display_options.display_grid = c.display_grid;
        s.display_options.bg_color = bg;
        s.display_options.mesh_color = mesh;
        s.is_calibration_display = c.is_calibration_display;
        s.rendering_mode = 3;
        s.show_grid = true;
        s.intensity = 0.5;
        display_view_case view;
        const sg_render_settings r = display_view_settings(s, view);
        EXPECT_EQ(r.rendering_mode, c.rendering_mode);
        EXPECT_EQ(r.task_mode, c.task_mode_out);
        EXPECT_EQ(r.show_grid, c.show_grid);
        EXPECT_EQ(r.show_calibration, c.show_calibration);
        EXPECT_EQ(r.background_color, c.background);
        EXPECT_EQ(r.selection_color, c.selection);
        EXPECT_TRUE(r.projector_output);
        EXPECT_FALSE(r.show_gizmo);
        EXPECT_EQ(r.opacity, 0.5);
    }
}

TEST(output_settings, flip_rotation_and_zoom_reach_only_the_editor_view_and_not_through_an_active_warp)
{
    output_settings s;
    s.output_flip = 4;
    s.output_rotation = 2;
    s.display_options.window_zoom = 2.0;
    s.task_mode = 1;
    display_view_case view;
    s.in_output = false;
    auto r = display_view_settings(s, view);
    EXPECT_EQ(r.output_flip, 4);
    EXPECT_EQ(r.output_rotation, 2);
    EXPECT_EQ(r.zoom, 2.0);
    view.warp_active = true;
    r = display_view_settings(s, view);
    EXPECT_EQ(r.output_flip, 0);
    EXPECT_EQ(r.output_rotation, 0);
    EXPECT_EQ(r.zoom, 1.0);
    view.warp_active = false;
    s.in_output = true;
    s.display_options.enable = true;
    r = display_view_settings(s, view);
    EXPECT_EQ(r.zoom, 1.0);

    // A virtual camera never gets projector output from the table alone, and keeps the editor's tones.
    display_view_case camera;
    camera.kind = display_view_kind::virtual_camera;
    camera.linked_image_drawn = true;
    r = display_view_settings(s, camera);
    EXPECT_FALSE(r.projector_output);
    EXPECT_FALSE(r.use_blending);
    EXPECT_FALSE(r.show_background);
    EXPECT_EQ(r.use_stock_pattern, 1);
}

TEST(output_settings, orientation_and_output_adjustment_follow_flip_rotation_and_zoom)
{
    auto m = sg_ui::get_output_orientation(0, 2, 2.0);
    EXPECT_NEAR(m(0, 0), -2.0, 1e-12);
    EXPECT_NEAR(m(1, 1), -2.0, 1e-12);
    EXPECT_EQ(m(2, 2), 1.0);
    EXPECT_EQ(m(3, 3), 1.0);
    EXPECT_NEAR(m(0, 1), 0.0, 1e-12);
    m = sg_ui::get_output_orientation(5, 0, 1.0);
    math::matrix<4, 4, double> expected = math::matrix<4, 4, double>::identity();
    expected(1, 1) = -1.0;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;

    sg_render_settings s;
    EXPECT_EQ(output_adjustment(s)[0], 1.0); // zoom 1: unchanged
    s.output_rotation = 2;
    s.output_flip = 4;
    auto a = output_adjustment(s); // not projector output: neither applies
    EXPECT_EQ(a(0, 0), 1.0);
    EXPECT_EQ(a(1, 1), 1.0);
    s.projector_output = true;
    a = output_adjustment(s); // a half turn, then x mirrored
    EXPECT_NEAR(a(0, 0), 1.0, 1e-12);
    EXPECT_NEAR(a(1, 1), -1.0, 1e-12);
}

class view_lists : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& o : objects) {
            o = std::make_shared<object>("Surface");
            ASSERT_TRUE(scene.add_primitive(o, false));
        }
        pj = std::make_shared<projector>("Projector");
        ASSERT_TRUE(scene.add_primitive(pj, false));
        key = get_current_projector_key(*pj);
        ASSERT_NE(key, nullptr);
    }
    std::vector<int32_t> ids(const std::vector<primitive*>& list)
    {
        std::vector<int32_t> out;
        for (const primitive* p : list)
            out.push_back(p->id);
        return out;
    }

    scene_graph scene;
    std::array<std::shared_ptr<object>, 3> objects;
    std::shared_ptr<projector> pj;
    projector_animation_key* key = nullptr;
};

TEST_F(view_lists, a_view_without_entries_draws_every_object_and_blocker_entries_are_per_view)
{
    view_primitives chosen = select_view_primitives(scene, *key, 0, false);
    EXPECT_EQ(ids(chosen.list), (std::vector<int32_t>{objects[0]->id, objects[1]->id, objects[2]->id}));
    EXPECT_TRUE(chosen.blocker_ids.empty());

    // The view's own entries, in entry order, the blocker among them; an unknown id is skipped.
    auto& items = key->view_controls[0].get_fixture_preset().items;
    items = {{objects[2]->id, false}, {objects[0]->id, true}, {999, false}};
    chosen = select_view_primitives(scene, *key, 0, false);
    EXPECT_EQ(ids(chosen.list), (std::vector<int32_t>{objects[2]->id, objects[0]->id}));
    EXPECT_EQ(chosen.blocker_ids, (std::set<int32_t>{objects[0]->id}));
    // The object itself is not touched: its blend and display modes stay.
    EXPECT_EQ(objects[0]->blend_mode, 0);
    EXPECT_EQ(objects[0]->display_mode, 0);

    // A current fixture preset replaces the view's entries.
    fixture_preset* preset = key->add_fixture_preset();
    ASSERT_NE(preset, nullptr);
    key->cur_fd = key->get_fixture_preset_count() - 1;
    key->get_current_fixture_preset()->items = {{objects[1]->id, true}};
    chosen = select_view_primitives(scene, *key, 0, false);
    EXPECT_EQ(ids(chosen.list), (std::vector<int32_t>{objects[1]->id}));
    EXPECT_EQ(chosen.blocker_ids, (std::set<int32_t>{objects[1]->id}));
}

TEST_F(view_lists, the_static_pass_leaves_out_what_automation_moves)
{
    objects[1]->get_varnix_automation_data().active = true;
    objects[2]->get_automation_data_list()[0].axis = 3; // the default entry, now bound
    EXPECT_EQ(ids(select_view_primitives(scene, *key, 0, true).list), (std::vector<int32_t>{objects[0]->id}));
    EXPECT_EQ(select_view_primitives(scene, *key, 0, false).list.size(), 3u);
    objects[2]->get_automation_data_list()[0].active = false; // switched off: not moved
    EXPECT_EQ(select_view_primitives(scene, *key, 0, true).list.size(), 2u);
}

TEST(output_identification, hues_follow_the_led_processors_and_projectors_in_list_order)
{
    scene_graph scene;
    auto p1 = std::make_shared<projector>("P1");
    auto led = std::make_shared<led_processor>("L");
    auto p2 = std::make_shared<projector>("P2");
    auto p3 = std::make_shared<projector>("P3");
    auto camera = std::make_shared<projector>("C");
    camera->set_type(camera_type);
    for (const auto& p : std::vector<std::shared_ptr<primitive>>{p1, led, camera, p2, p3})
        ASSERT_TRUE(scene.add_primitive(p, false));
    const sg_ui& ui = scene.get_editor();
    EXPECT_EQ(ui.identification_hue(p1.get()), 0.0);
    EXPECT_EQ(ui.identification_hue(led.get()), 0.25);
    EXPECT_EQ(ui.identification_hue(p2.get()), 0.5);
    EXPECT_EQ(ui.identification_hue(p3.get()), 0.75);
    EXPECT_EQ(ui.identification_hue(camera.get()), 0.0);
    EXPECT_DOUBLE_EQ(sg_ui::center_mark_alpha(0), 1.0);
    EXPECT_NEAR(sg_ui::center_mark_alpha(1000), 0.0, 1e-12);
    EXPECT_NEAR(sg_ui::center_mark_alpha(2000), 1.0, 1e-12);
}

TEST(output_snapshot, an_output_takes_its_own_calibration_colour_unless_it_is_the_selected_display)
{
    scene_graph scene;
    sg_ui& ui = scene.get_editor();
    ui.selected_calibration_display_id = 7;
    ui.calibration_color = {0.1, 0.2, 0.3};
    auto own = ui.output_settings_for(7, 1.0, {1, 0, 0}, "A", 64, 32);
    EXPECT_TRUE(own.is_calibration_display);
    EXPECT_EQ(own.calibration_color, (rgb_color{0.1, 0.2, 0.3}));
    auto other = ui.output_settings_for(8, 1.0, {1, 0, 0}, "B", 64, 32);
    EXPECT_FALSE(other.is_calibration_display);
    EXPECT_EQ(other.selected_calibration_display_id, 8);
    EXPECT_EQ(other.calibration_color, (rgb_color{1, 0, 0}));
    // The editor keeps its own.
    EXPECT_EQ(ui.selected_calibration_display_id, 7);
    EXPECT_EQ(ui.calibration_color, (rgb_color{0.1, 0.2, 0.3}));
}

} // namespace
} // namespace vesk::sg
