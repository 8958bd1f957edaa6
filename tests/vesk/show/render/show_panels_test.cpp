// The show's panels in the real UI toolkit: found by the shared base item id, in front when drawn last,
// shown and hidden by their modules; the accessors the commands read.

#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_module_panels.h"

#include "tests/support/gl_test_support.h"

#include <gtest/gtest.h>

namespace vesk::show {
namespace {

constexpr int32_t base = 5000000;

struct show_panels_test : test::gl_test {
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        ui = vglui::vglui_interface::instance();
        ui->set_shown(true);
        show = std::make_unique<show_interface>();
        show->base_item_id = base;
        auto& modules = show->controller();
        for (show_controller_module* module : std::initializer_list<show_controller_module*>{
                 &modules.layer_interface, &modules.fx_graph_interface, &modules.time_code_interface,
                 &modules.rendering_interface, &modules.preview_window_manager, &modules.keyframe_editor,
                 &modules.media_file_interface, &modules.time_line})
            module->base_item_id = base;
    }
    void TearDown() override
    {
        if (ui) {
            for (vglui::container* made : built)
                ui->remove_container(made, true);
        }
        show.reset();
        test::gl_test::TearDown();
    }
    // A top-level panel, visible or not, added last (so in front).
    vglui::widget* build(int32_t id, bool visible)
    {
        auto* panel = new vglui::widget("panel " + std::to_string(id), id, visible, true, false);
        ui->add_container(panel);
        built.push_back(panel);
        return panel;
    }

    vglui::vglui_interface* ui = nullptr;
    std::unique_ptr<show_interface> show;
    std::vector<vglui::container*> built;
};

TEST_F(show_panels_test, a_panel_is_in_front_when_shown_last_and_its_module_shows_and_hides_it)
{
    auto& clip_editor_module = show->controller().layer_interface;
    auto* clip_editor = build(base + panel_offset_clip_editor, false);
    auto* timeline = build(base + panel_offset_timeline, true);
    EXPECT_FALSE(clip_editor_module.is_panel_in_front());
    EXPECT_TRUE(show->is_timeline_panel_in_front());

    clip_editor_module.set_panel_visible(true);
    EXPECT_TRUE(clip_editor->visible());
    EXPECT_TRUE(clip_editor_module.is_panel_in_front()) << "showing a panel brings it to the front";
    EXPECT_FALSE(show->is_timeline_panel_in_front());

    timeline->set_visible(true);
    EXPECT_FALSE(clip_editor_module.is_panel_in_front()) << "visible, but behind the time line";
    EXPECT_TRUE(clip_editor->visible());

    clip_editor_module.set_panel_visible(false);
    EXPECT_FALSE(clip_editor->visible());

    // The other modules' panels, each at its own offset.
    const struct {
        const char* name;
        int32_t offset;
        std::function<bool()> in_front;
    } panels[] = {
        {"FX Graph", panel_offset_fx_graph, [&] { return show->controller().fx_graph_interface.is_panel_in_front(); }},
        {"Time Code", panel_offset_time_code,
         [&] { return show->controller().time_code_interface.is_panel_in_front(); }},
        {"Rendering", panel_offset_rendering,
         [&] { return show->controller().rendering_interface.is_panel_in_front(); }},
        {"Screen Mixer", panel_offset_screen_mixer, [&] { return show->is_screen_mixer_panel_in_front(); }},
        {"preview 1", panel_offset_preview_window + 1,
         [&] { return show->controller().preview_window_manager.is_window_panel_in_front(1); }},
    };
    for (const auto& panel : panels) {
        EXPECT_FALSE(panel.in_front()) << panel.name << " before it is built";
        build(base + panel.offset, true);
        EXPECT_TRUE(panel.in_front()) << panel.name;
        timeline->set_visible(true);
        EXPECT_FALSE(panel.in_front()) << panel.name << " behind the time line";
    }
    EXPECT_TRUE(show->is_screen_mixer_panel_visible());
}

TEST_F(show_panels_test, panels_never_built_are_neither_in_front_nor_shown)
{
    auto& modules = show->controller();
    modules.fx_graph_interface.set_panel_visible(true);
    EXPECT_FALSE(modules.fx_graph_interface.is_panel_in_front());
    EXPECT_FALSE(show->is_screen_mixer_panel_visible());
    EXPECT_FALSE(modules.media_file_interface.is_panel_in_front());

    auto& keyframes = modules.keyframe_editor;
    keyframes.views.resize(2);
    auto* view_panel = build(base + 777, false);
    keyframes.views[1].panel = view_panel;
    for (const int32_t index : {-1, 0, 2}) {
        keyframes.set_view_panel_visible(true, index);
        EXPECT_FALSE(keyframes.is_view_panel_in_front(index)) << index;
    }
    EXPECT_FALSE(view_panel->visible_flag());
    keyframes.set_view_panel_visible(true, 1);
    EXPECT_TRUE(view_panel->visible_flag());
    EXPECT_TRUE(keyframes.is_view_panel_in_front(1));
}

TEST_F(show_panels_test, the_accessors_the_commands_read)
{
    auto& modules = show->controller();
    auto& previews = modules.preview_window_manager;
    previews.windows.resize(1);
    previews.windows[0].preview_mode = 2;
    EXPECT_EQ(previews.get_window_mode(0), 2);
    EXPECT_EQ(previews.get_window_mode(-1), -1);
    EXPECT_EQ(previews.get_window_mode(1), -1);

    EXPECT_FALSE(modules.rendering_interface.is_rendering());
    modules.rendering_interface.rendering = true;
    EXPECT_TRUE(modules.rendering_interface.is_rendering());

    EXPECT_EQ(modules.time_line.get_play_speed(), 0.0);
    modules.time_line.set_play_speed(1.0);
    EXPECT_EQ(modules.time_line.get_play_speed(), 1.0);

    show->add_timeline_drag_source(71000); // before the time line has its widget: nothing to add to
    auto* timeline_widget = build(base + 900, true);
    modules.time_line.main_widget = timeline_widget;
    for (const int32_t id : {10152010, -1, 71000, 71000})
        show->add_timeline_drag_source(id);
    EXPECT_EQ(timeline_widget->accepted_drop_ids(), (std::vector<int32_t>{10152010, 71000, 71000}));
}

TEST_F(show_panels_test, place_right_of_item_is_the_right_edge_of_the_named_panel)
{
    auto* editor = build(base + 4, true);
    editor->set_position({100, 40});
    auto* inner = new vglui::widget("inner", 42, true, false, false, {10, 20});
    inner->set_size(150, 30);
    editor->insert_item(inner);
    // Where the editor's layout put it, relative to the editor.
    const vglui::point inside = inner->position();
    const vglui::point right = place_right_of_item(*editor, 42);
    EXPECT_EQ(right.x, 100 + inside.x + 150);
    EXPECT_EQ(right.y, 40 + inside.y);
    const vglui::point none = place_right_of_item(*editor, 43);
    EXPECT_EQ(none.x, 100);
    EXPECT_EQ(none.y, 40);
}

} // namespace
} // namespace vesk::show
