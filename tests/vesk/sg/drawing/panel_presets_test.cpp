// The preset panels on the real UI toolkit: events raised by the panel's own items (through the toolkit's
// event queue) or built as its lists build them, handed to the panel, and the result read back from the
// data and from the refreshed items.

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "tests/vesk/sg/edit_scene_support.h"

#include "vesk/calibration_tools/fixture_data_source.h"

#include "vesk/core/undo_manager.h"
#include "vesk/gl/clipboard.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/calibration_clipboard.h"
#include "vesk/sg/depth_sensor_primitive.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/tracking_hub.h"
#include "vesk/sg/ui/scene_preset_panel.h"
#include "vesk/sg/view_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {
namespace {

using offsets = scene_preset_panel;
constexpr int32_t base = 610000;

class PresetPanels : public vglui::test::vglui_fixture {
protected:
    void SetUp() override
    {
        vglui::test::vglui_fixture::SetUp();
        if (IsSkipped())
            return;
        // The interface keeps the shortcut lists the panels register with; the items still report to the
        // fixture's host, whose queue the tests read.
        vglui::vglui_interface::instance();
        vglui::item_host::install(&host_);
        undo_manager::instance()->clear();
        gl::clipboard::instance()->set_text_exchange(nullptr);
        ui = std::make_unique<scene_preset_panel>(scene.get_animation_key_interface(), base);
        ui->present_message_box = [this](vglui::message_box* box) { prompt = box; };
        root.reset(ui->build_panel());
    }
    void TearDown() override
    {
        root.reset();
        ui.reset();
        // The panels register their shortcuts with the interface: each test starts from an empty list.
        vglui::vglui_interface::destroy();
        undo_manager::instance()->clear();
        vglui::test::vglui_fixture::TearDown();
    }

    template <class T>
    T* item(int32_t offset, int32_t type)
    {
        return dynamic_cast<T*>(root->get_item(base + offset, type));
    }
    // Every event the toolkit queued, handed to the panel as the editor's dispatcher does.
    int dispatch()
    {
        int taken = 0;
        for (const vglui::event& e : host_.deliver())
            taken += ui->on_ui_event(e) ? 1 : 0;
        return taken;
    }
    // A list event in the form the toolkit's list sends.
    vglui::event list_event(int32_t offset, int32_t kind, int32_t caller, int32_t row = -1)
    {
        vglui::event e(vglui::type_list, base + offset);
        e.event_type = kind;
        e.caller_id = caller;
        e.i_value = row;
        e.string_id = scene.get_animation_key_interface().make_selection_text("", false);
        return e;
    }
    void select_only(primitive* p)
    {
        scene.clear_selection();
        p->sel = true;
        ui->refresh_panel();
    }
    std::vector<std::string> rows(int32_t offset)
    {
        std::vector<std::string> out;
        if (auto* l = item<vglui::list>(offset, vglui::type_list))
            for (int i = 0; i < l->row_count(); ++i)
                out.push_back(l->row_item(i)->label());
        return out;
    }

    scene_graph scene;
    std::unique_ptr<scene_preset_panel> ui;
    std::unique_ptr<vglui::widget> root;
    vglui::message_box* prompt = nullptr;
};

TEST_F(PresetPanels, PresetListEventsEditThePresetsAndTheRefreshShowsThem)
{
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    ui->set_undo_enabled(false);
    item<vglui::button>(offsets::add_preset_button, vglui::type_button)->activate();
    item<vglui::button>(offsets::add_preset_button, vglui::type_button)->activate();
    EXPECT_EQ(dispatch(), 2);
    ui->refresh_panel();
    EXPECT_EQ(rows(offsets::preset_list),
              (std::vector<std::string>{"Scene Preset 0", "Scene Preset 1", "Scene Preset 2"}));
    EXPECT_EQ(item<vglui::list>(offsets::preset_list, vglui::type_list)->get_selection(), std::vector<int32_t>{2});

    // Dragging the third preset to the top makes it first and current, without a recall.
    vglui::event drag = list_event(offsets::preset_list, vglui::event_selection_moved, 2, 2);
    drag.a_data = 0;
    drag.c_data = 0;
    EXPECT_TRUE(ui->on_ui_event(drag));
    EXPECT_EQ(presets.get_preset(0)->id, 2);
    EXPECT_EQ(presets.cur, 2);

    // Rename, then Delete pressed with a modifier deletes nothing; without one the current preset goes.
    vglui::event rename = list_event(offsets::preset_list, vglui::event_rename, 1);
    rename.s_value = "Finale";
    ui->on_ui_event(rename);
    vglui::event key = list_event(offsets::preset_list, vglui::event_shortcut_key, -1, 46);
    key.a_data = 1;
    key.b_data = key.c_data = 0;
    ui->on_ui_event(key);
    EXPECT_EQ(presets.get_preset_count(), 3);
    // Delete pressed on the list itself, through its shortcut.
    item<vglui::list>(offsets::preset_list, vglui::type_list)->key_event(46, vglui::key_state::pressed);
    EXPECT_EQ(dispatch(), 1);
    ASSERT_EQ(presets.get_preset_count(), 2);
    EXPECT_EQ(presets.find_preset(2), nullptr);

    // Selecting a row recalls it and the refresh follows.
    ui->on_ui_event(list_event(offsets::preset_list, vglui::event_selection_changed, 1));
    EXPECT_EQ(presets.cur, 1);
    EXPECT_EQ(rows(offsets::preset_list), (std::vector<std::string>{"Scene Preset 0", "Finale"}));
    EXPECT_EQ(item<vglui::list>(offsets::preset_list, vglui::type_list)->get_selection(), std::vector<int32_t>{1});

    // "Remove All Primitives" empties the current preset.
    primitive* thing = test_scene::add(scene, default_object_type, "thing");
    ASSERT_NE(presets.get_current_preset()->find_entry(thing->id), nullptr);
    ui->on_ui_event(vglui::event(vglui::type_menu_button, base + offsets::remove_all_primitives));
    EXPECT_TRUE(presets.get_current_preset()->entries.empty());
}

// The preset list's Delete and the add-preset window's Enter and Escape are in the interface's shortcut list,
// named and grouped as the shortcut editor shows them.
TEST_F(PresetPanels, DeleteEnterAndEscapeAreInTheInterfacesShortcutList)
{
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    ui->show_add_preset_window(true, presets.make_selection_text("", false));
    const auto& lists = vglui::vglui_interface::instance()->container_shortcuts();
    struct expected {
        int32_t container;
        const char* name;
        const char* group;
        int32_t key;
        int32_t event_id;
    };
    for (const expected& e :
         {expected{offsets::preset_list, "Delete Animation Key", "3D Scene", 46, vglui::invalid_id},
          expected{offsets::add_preset_window, "Apply", "Add Preset...", 13, base + offsets::add_preset_apply},
          expected{offsets::add_preset_window, "Cancel", "Add Preset...", 27, base + offsets::add_preset_cancel}}) {
        const auto list = lists.find(base + e.container);
        ASSERT_NE(list, lists.end()) << e.name;
        const auto found = std::find_if(list->second.begin(), list->second.end(),
                                        [&e](const vglui::key_shortcut& k) { return k.name == e.name; });
        ASSERT_NE(found, list->second.end()) << e.name;
        EXPECT_EQ(found->scope, e.group);
        EXPECT_EQ(found->key, e.key) << e.name;
        EXPECT_EQ(found->event_id, e.event_id) << e.name;
        EXPECT_FALSE(found->modifiers.ctrl || found->modifiers.alt || found->modifiers.shift) << e.name;
    }

    // A second build of the panel does not list Delete twice.
    root.reset(ui->build_panel());
    EXPECT_EQ(lists.at(base + offsets::preset_list).size(), 1u);
}

TEST_F(PresetPanels, PresetEditsCarryOneUndoRecordSlidersOnlyWhenReleased)
{
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    undo_manager& undo = *undo_manager::instance();
    auto* fade = item<vglui::slider>(offsets::fade_out_slider, vglui::type_slider);
    ASSERT_NE(fade, nullptr);
    for (double step : {1.0, 2.0, 3.0}) {
        fade->set_value(step);
        fade->send_value_event(false, false); // dragging
    }
    dispatch();
    EXPECT_EQ(presets.pfod, 3.0);
    EXPECT_EQ(undo.undo_count(), 0u);
    fade->set_value(4.0);
    fade->send_value_event(false, true); // released
    dispatch();
    ASSERT_EQ(undo.undo_count(), 1u);
    EXPECT_EQ(undo.next_undo_action()->name(), "scene_preset_undo");
    undo.undo();
    EXPECT_EQ(presets.pfod, 3.0) << "the record holds the state before the release";

    // Undoing "add animation key" removes the preset and makes the previous one current again.
    item<vglui::button>(offsets::add_preset_button, vglui::type_button)->activate();
    dispatch();
    ASSERT_EQ(presets.get_preset_count(), 2);
    EXPECT_EQ(presets.cur, 1);
    undo.undo();
    EXPECT_EQ(presets.get_preset_count(), 1);
    EXPECT_EQ(presets.cur, 0);
}

TEST_F(PresetPanels, PrimitivePanelShowsTheDisplayGroupsAndAppliesKeyAndBlendingEvents)
{
    primitive* thing = test_scene::add(scene, default_object_type, "thing");
    primitive* beamer = test_scene::add(scene, projector_type, "beamer");
    select_only(thing);
    EXPECT_EQ(root->get_item(base + offsets::primitive_presets_widget, 0)->label(), "Primitive Preset - thing");
    EXPECT_TRUE(root->get_item(base + offsets::state_key_group, 0)->visible_flag());
    EXPECT_FALSE(root->get_item(base + offsets::display_group, 0)->visible_flag());
    EXPECT_FALSE(root->get_item(base + offsets::blending_group, 0)->visible_flag()) << "an object has no blending";

    // A typed opacity on the state key list's key, one primitive undo record.
    auto* opacity = item<vglui::slider>(offsets::opacity_slider, vglui::type_slider);
    opacity->set_value(0.25);
    opacity->send_value_event(false, true);
    dispatch();
    EXPECT_EQ(thing->get_keys().get_current_key()->opacity, 0.25);
    ASSERT_EQ(undo_manager::instance()->undo_count(), 1u);
    EXPECT_EQ(undo_manager::instance()->next_undo_action()->name(), "primitive_undo_action");
    undo_manager::instance()->undo();
    EXPECT_EQ(thing->get_keys().get_current_key()->opacity, 1.0);

    select_only(beamer);
    EXPECT_FALSE(root->get_item(base + offsets::state_key_group, 0)->visible_flag());
    EXPECT_TRUE(root->get_item(base + offsets::display_group, 0)->visible_flag());
    projector_animation_key* key = get_current_projector_key(*beamer);
    ASSERT_NE(key, nullptr);
    key->add_fixture_preset();
    key->add_fixture_preset();
    ui->refresh_panel();
    const std::vector<std::string> fixture_rows = rows(offsets::fixture_preset_list);
    ASSERT_EQ(fixture_rows.size(), 3u);
    EXPECT_EQ(fixture_rows[0], "Reference Visibility");
    for (const auto& [row, index] : std::vector<std::pair<int, int>>{{0, -1}, {2, 1}, {1, 0}}) {
        ui->on_ui_event(list_event(offsets::fixture_preset_list, vglui::event_selection_changed, row - 1, row));
        EXPECT_EQ(key->cur_fd, index) << "row " << row;
    }

    // Blending parameters of the current fixture preset, through the sliders' own events.
    struct row {
        int32_t offset;
        double shown;
        double blending::blending_parameters_data::*field;
        double stored;
    };
    for (const row& r :
         {row{offsets::contrast_slider, 250, &blending::blending_parameters_data::alpha_contrast, 2.5},
          row{offsets::contrast_slider, -50, &blending::blending_parameters_data::alpha_contrast, 0.0},
          row{offsets::black_level_slider, 20, &blending::blending_parameters_data::black_level, 0.02},
          row{offsets::max_projector_slider, 3, &blending::blending_parameters_data::black_level_gamma, 3}}) {
        auto* s = item<vglui::slider>(r.offset, vglui::type_slider);
        s->set_value(r.shown, true);
        s->send_value_event(false, true);
        EXPECT_EQ(dispatch(), 1);
        EXPECT_DOUBLE_EQ(key->get_current_fixture_preset()->bpd.*r.field, r.stored) << r.offset << " " << r.shown;
    }
    ui->refresh_panel();
    EXPECT_TRUE(root->get_item(base + offsets::blending_group, 0)->enabled());
    EXPECT_DOUBLE_EQ(item<vglui::slider>(offsets::black_level_slider, vglui::type_slider)->value(), 20.0);
}

TEST_F(PresetPanels, PerPrimitiveEventsEditKeysVisibilityQuadsAndAlignment)
{
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    primitive* thing = test_scene::add(scene, default_object_type, "thing");
    primitive* beamer = test_scene::add(scene, projector_type, "beamer");
    const auto send = [this](int32_t offset, auto value, int32_t type = vglui::type_button) {
        vglui::event e(type, base + offset, value);
        e.string_id = scene.get_animation_key_interface().make_selection_text("", false);
        return ui->on_ui_event(e);
    };

    // Deleting the only key of a primitive leaves one new key.
    select_only(thing);
    ASSERT_EQ(thing->get_keys().size(), 1);
    ui->on_ui_event(list_event(offsets::state_key_list, vglui::event_button_pressed, thing->get_keys().current_id));
    EXPECT_EQ(thing->get_keys().size(), 1);
    EXPECT_NE(thing->get_keys().get_current_key(), nullptr);

    // A second display key, chosen in the key list, is stored by the current preset (auto save).
    select_only(beamer);
    EXPECT_TRUE(send(offsets::add_display_key_button, 0));
    ASSERT_EQ(beamer->get_keys().size(), 2);
    const int32_t second = beamer->get_keys().get_key(1)->id;
    ui->on_ui_event(list_event(offsets::display_key_list, vglui::event_selection_changed, second));
    EXPECT_EQ(beamer->get_keys().current_id, second);
    EXPECT_EQ(presets.get_current_preset()->find_entry(beamer->id)->primitive_animation_key_id, second);
    ui->refresh_panel();
    EXPECT_EQ(rows(offsets::display_key_list).size(), 2u);
    EXPECT_EQ(rows(offsets::reference_list), std::vector<std::string>{"Manual"}) << "a view without a reference";

    // The "Add Preset..." window names the next key.
    EXPECT_TRUE(send(offsets::add_select_preset_button, 0));
    ASSERT_NE(ui->get_add_preset_window(), nullptr);
    EXPECT_TRUE(ui->get_add_preset_window()->visible_flag());
    vglui::event name(vglui::type_label, base + offsets::add_preset_name);
    name.s_value = "Wide";
    name.string_id = presets.make_selection_text("", false);
    ui->on_ui_event(name);
    ui->get_add_preset_window()->key_event(13, vglui::key_state::pressed); // Enter: "Apply"
    EXPECT_EQ(dispatch(), 1);
    ASSERT_EQ(beamer->get_keys().size(), 3);
    EXPECT_EQ(beamer->get_keys().get_key(2)->name, "Wide");
    EXPECT_FALSE(ui->get_add_preset_window()->visible_flag());

    // Visibility: a primitive chosen in "Model Selection" is listed with its "b" toggle, which marks it a blocker.
    EXPECT_TRUE(send(offsets::visibility_model_combo, static_cast<int>(thing->id), vglui::type_combo));
    const fixture_preset* shown = get_current_projector_key(*beamer)->get_current_fixture_preset();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->items.size(), 1u);
    ui->refresh_panel();
    EXPECT_EQ(rows(offsets::visibility_list), std::vector<std::string>{"thing"});
    auto* b = item<vglui::toggle>(offsets::blocker_toggle, vglui::type_toggle);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->value());
    b->set_value(true);
    b->raise_value_changed();
    EXPECT_EQ(dispatch(), 1);
    EXPECT_TRUE(shown->items[0].blocker);

    // LED quads and output, depth-sensor alignment.
    primitive* wall = test_scene::add(scene, led_processor_type, "wall");
    primitive* sensor = test_scene::add(scene, depth_sensor_type, "sensor");
    select_only(wall);
    auto* led_key = dynamic_cast<led_processor_animation_key*>(wall->get_keys().get_current_key());
    ASSERT_NE(led_key, nullptr);
    if (led_key->quads.empty())
        led_key->add_quad(nullptr);
    ASSERT_EQ(led_key->quads.size(), 1u);
    vglui::event rename = list_event(offsets::led_quad_list, vglui::event_rename, -1, 0);
    rename.s_value = "";
    EXPECT_FALSE(ui->on_ui_event(rename)) << "an empty name is refused";
    vglui::event erase = list_event(offsets::led_quad_list, vglui::event_button_pressed, -1, 0);
    EXPECT_TRUE(ui->on_ui_event(erase));
    EXPECT_EQ(led_key->quads.size(), 1u) << "the only quad is replaced by a default one";
    EXPECT_TRUE(send(offsets::led_width, 3840.0, vglui::type_slider));
    EXPECT_EQ(dynamic_cast<led_processor*>(wall)->out_w, 3840.0);
    EXPECT_TRUE(send(offsets::led_view_combo, 0, vglui::type_combo));
    EXPECT_FALSE(dynamic_cast<led_processor*>(wall)->calib_view);

    select_only(sensor);
    EXPECT_TRUE(root->get_item(base + offsets::alignment_tools, 0)->visible_flag());
    EXPECT_TRUE(send(offsets::alignment_type_combo, 2, vglui::type_combo));
    EXPECT_TRUE(send(offsets::alignment_iterations, 50.7, vglui::type_slider));
    auto* depth = dynamic_cast<depth_sensor_primitive*>(sensor);
    EXPECT_EQ(depth->alignment_method, 2);
    EXPECT_EQ(depth->alignment_iterations, 50);
    select_only(thing);
    EXPECT_FALSE(root->get_item(base + offsets::alignment_tools, 0)->visible_flag());
}

// Stands in for the DMX output: every fixture reports the same pan and tilt.
class fixed_fixture : public calibration_tools::fixture_data_source {
public:
    fixed_fixture(double pan, double tilt) : pan_(pan), tilt_(tilt) {}
    void get_fixture_pan_tilt_range(int32_t, double& pan_min, double& pan_max, double& tilt_min,
                                    double& tilt_max) override
    {
        pan_min = tilt_min = 0.0;
        pan_max = tilt_max = 540.0;
    }
    double get_fixture_pan(int32_t) override { return pan_; }
    double get_fixture_tilt(int32_t) override { return tilt_; }
    bool is_fixture_pan_inverted(int32_t) override { return false; }
    bool is_fixture_tilt_inverted(int32_t) override { return false; }
    bool is_fixture_pan_reversed(int32_t) override { return false; }

private:
    double pan_;
    double tilt_;
};

TEST_F(PresetPanels, FixturePresetsKeepPanTiltWithThePoseAndResetSavedPoseBringsThePoseBack)
{
    primitive* beamer = test_scene::add(scene, projector_type, "beamer");
    select_only(beamer);
    projector_animation_key* key = get_current_projector_key(*beamer);
    ASSERT_NE(key, nullptr);
    auto& calibration = key->get_current_view_control()->get_calibration();
    matrix3x4 saved = matrix3x4::identity();
    saved(0, 3) = 1.5;
    saved(2, 3) = -2.0;
    calibration.set_pose(saved);
    calibration.set_p_err(0.25);
    const auto press = [this](int32_t offset) {
        item<vglui::button>(offset, vglui::type_button)->activate();
        return dispatch();
    };

    // Without a DMX service the preset gets the pose and keeps pan and tilt 0.
    calibration_tools::fixture_data_source::set_instance(nullptr);
    EXPECT_EQ(press(offsets::add_fixture_preset_button), 1);
    ASSERT_EQ(key->fixture_presets.size(), 1u);
    EXPECT_EQ(key->fixture_presets[0].pose, saved);
    EXPECT_EQ(key->fixture_presets[0].pan, 0.0);
    EXPECT_EQ(key->fixture_presets[0].tilt, 0.0);

    // With one, "Save" and "Add Fixture Preset" store the fixture's present pan and tilt.
    calibration_tools::fixture_data_source::set_instance(std::make_shared<fixed_fixture>(120.0, 45.0));
    key->cur_fd = 0;
    EXPECT_EQ(press(offsets::save_fixture_preset_button), 1);
    EXPECT_EQ(key->fixture_presets[0].pan, 120.0);
    EXPECT_EQ(key->fixture_presets[0].tilt, 45.0);
    EXPECT_EQ(press(offsets::add_fixture_preset_button), 1);
    ASSERT_EQ(key->fixture_presets.size(), 2u);
    EXPECT_EQ(key->fixture_presets[1].pan, 120.0);
    EXPECT_EQ(key->fixture_presets[1].tilt, 45.0);
    calibration_tools::fixture_data_source::set_instance(nullptr);

    // "Reset Saved Pose" hands the current preset's pose back to the calibration; the preset keeps it.
    key->cur_fd = 0;
    calibration.set_pose(matrix3x4::identity());
    calibration.set_p_err(3.0);
    vglui::event reset(vglui::type_menu_button, base + offsets::reset_saved_pose_menu);
    reset.string_id = scene.get_animation_key_interface().make_selection_text("", false);
    EXPECT_TRUE(ui->on_ui_event(reset));
    EXPECT_EQ(calibration.get_pose_transform(), saved);
    EXPECT_EQ(calibration.get_p_err(), 0.25);
    EXPECT_EQ(key->fixture_presets[0].pose, saved);
    EXPECT_EQ(key->fixture_presets[0].pee, 0.25);
}

TEST_F(PresetPanels, BlendingWidgetListsTheMethodsAndHidesWhatMethodSevenDoesNotUse)
{
    blending::blending_options& options = scene.get_animation_key_interface().get_blending_interface().options;
    options.blending_types = {8, 7};
    root.reset(ui->build_panel());
    auto* method = item<vglui::combo>(offsets::blending_type_combo, vglui::type_combo);
    ASSERT_EQ(method->item_count(), 2);
    EXPECT_EQ(method->get_item(0)->text, "Real-Time Blending");
    EXPECT_EQ(method->get_item(1)->value, 8);
    for (const auto& [type, compute_shown] : std::vector<std::pair<int, bool>>{{7, false}, {8, true}}) {
        ui->on_ui_event(vglui::event(vglui::type_combo, base + offsets::blending_type_combo, type));
        EXPECT_EQ(options.blending_type, type);
        ui->refresh_panel();
        EXPECT_FALSE(root->get_item(base + offsets::blending_options, 0)->visible_flag()) << type;
        EXPECT_EQ(root->get_item(base + offsets::compute_mask_button, 0)->visible_flag(), compute_shown) << type;
    }

    // "Reset Blending Masks" asks first; only the confirmed answer resets the masks.
    primitive* beamer = test_scene::add(scene, projector_type, "beamer");
    (void)beamer;
    auto mask = std::make_shared<gl::texture_rectangle>();
    mask->allocate(4, 4, GL_R32F);
    scene.get_animation_key_interface().get_current_preset()->entries.front().mask = mask;
    std::vector<vglui::confirmation_request> asked;
    vglui::button::set_confirmation_presenter([&asked](const vglui::confirmation_request& r) { asked.push_back(r); });
    item<vglui::button>(offsets::reset_masks_button, vglui::type_button)->activate();
    vglui::button::set_confirmation_presenter(nullptr);
    EXPECT_EQ(dispatch(), 0) << "nothing is sent before the answer";
    EXPECT_TRUE(mask->is_allocated());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Are you sure you want to reset all blending masks?");
    EXPECT_TRUE(ui->on_ui_event(asked[0].ok_event));
    EXPECT_FALSE(mask->is_allocated());
}

TEST_F(PresetPanels, CalibrationCopyAndPasteComeOnlyFromLocalDisplayKeyListEvents)
{
    primitive* source = test_scene::add(scene, projector_type, "source");
    primitive* target = test_scene::add(scene, projector_type, "target");
    view_control* from = get_current_projector_key(*source)->get_current_view_control();
    from->get_calibration().set_correspondences({{{1.0, 2.0, 3.0}}}, {{{0.5, 0.5, 1.0}}}, {true}, false, false, false);
    select_only(source);
    gl::clipboard* board = gl::clipboard::instance();
    const gl::clipboard_data before = gl::clipboard_data::from_text("unrelated");
    board->set_content(before);

    struct row {
        const char* what;
        int32_t list;
        bool network;
        bool copies;
    };
    for (const row& r : {row{"network copy", offsets::display_key_list, true, false},
                         row{"state key list", offsets::state_key_list, false, false},
                         row{"local display key list", offsets::display_key_list, false, true}}) {
        vglui::event copy = list_event(r.list, vglui::event_copy, -1);
        copy.network_event = r.network;
        ui->on_ui_event(copy);
        EXPECT_EQ(board->get_content().type_name() == calibration_preset_type, r.copies) << r.what;
    }

    select_only(target);
    vglui::event paste = list_event(offsets::display_key_list, vglui::event_paste, -1);
    paste.network_event = true;
    ui->on_ui_event(paste);
    EXPECT_EQ(prompt, nullptr) << "a network paste shows no prompt";
    paste.network_event = false;
    ui->on_ui_event(paste);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title(), "Paste Calibration Options");
    const vglui::button_definition* merge = prompt->definition(2);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->caption, "Merge Points");
    EXPECT_EQ(merge->event.id, base + offsets::paste_calibration);

    // The answer replayed from the network changes nothing; the local one merges.
    vglui::event answer = merge->event;
    answer.network_event = true;
    ui->on_ui_event(answer);
    const auto& points = get_current_projector_key(*target)->get_current_view_control()->get_calibration();
    EXPECT_TRUE(points.get_points_3d(false).empty());
    answer.network_event = false;
    ui->on_ui_event(answer);
    EXPECT_EQ(points.get_points_3d(false).size(), 1u);
}

TEST_F(PresetPanels, AddPointChangesNothingWithoutABeaconAndAddsThePanTiltPixelWithOne)
{
    test_scene::add(scene, corvax_primitive_type, "tracking");
    primitive* light = test_scene::add(scene, moving_light_type, "spot");
    select_only(light);
    EXPECT_TRUE(root->get_item(base + offsets::dmx_group, 0)->visible_flag());
    auto* beacon = item<vglui::slider>(offsets::beacon_slider, vglui::type_slider);
    beacon->set_value(7);
    beacon->send_value_event(false, true);
    dispatch();
    EXPECT_EQ(scene.get_animation_key_interface().caci, 7u);
    ui->refresh_panel();
    const auto& calibration = get_current_projector_key(*light)->get_current_view_control()->get_calibration();

    // The tracking hub of this build has no device: nothing changes.
    varnix_interface::instance().set_active_device(nullptr);
    item<vglui::button>(offsets::add_point_button, vglui::type_button)->activate();
    dispatch();
    EXPECT_TRUE(calibration.get_points_3d(false).empty());

    auto device = std::make_shared<varnix_corvax_device>();
    device->set_trackers({corvax_tracker{3, {{1.0, 2.0, 3.0}}}});
    varnix_interface::instance().set_active_device(device);
    item<vglui::button>(offsets::add_point_button, vglui::type_button)->activate();
    dispatch();
    EXPECT_TRUE(calibration.get_points_3d(false).empty()) << "beacon 7 is unknown to the device";
    device->set_trackers({corvax_tracker{7, {{1.0, 2.0, 3.0}}}});
    item<vglui::button>(offsets::add_point_button, vglui::type_button)->activate();
    dispatch();
    ASSERT_EQ(calibration.get_points_3d(false).size(), 1u);
    EXPECT_EQ(calibration.get_points_3d(false)[0], (math::vector<3, double>{{1.0, 2.0, 3.0}}));
    // Without DMX data the fixture reports pan 0 and tilt 0: pixel (0, 1).
    EXPECT_EQ(calibration.get_pixels()[0][0], 0.0);
    EXPECT_EQ(calibration.get_pixels()[0][1], 1.0);

    item<vglui::button>(offsets::reset_points_button, vglui::type_button)->activate();
    dispatch();
    EXPECT_TRUE(calibration.get_points_3d(false).empty());
    varnix_interface::instance().set_active_device(nullptr);
}

} // namespace
} // namespace vesk::sg
