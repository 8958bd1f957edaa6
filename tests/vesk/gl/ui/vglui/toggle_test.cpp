#include "vesk/gl/ui/vglui/check_box.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"
#include "vesk/gl/ui/vglui/toggle.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::vglui {
namespace {

class toggle_test : public test::vglui_fixture {
protected:
    static constexpr int size = 64;
    std::vector<event> events_of(int32_t kind)
    {
        std::vector<event> out;
        for (event& e : host_.deliver())
            if (e.event_type == kind)
                out.push_back(std::move(e));
        return out;
    }
    void click(item& it, point local)
    {
        it.mouse_event(mouse(mouse_state::press, local, local));
        it.mouse_event(mouse(mouse_state::release, local, local));
    }
    ::vesk::test::rgba8 at(::vesk::test::gl_test_target& target, int x, int y) { return target.pixel(x, size - 1 - y); }
};

TEST_F(toggle_test, click_switches_on_release_and_raises_value_changed)
{
    toggle t("Mute", 4, false);
    t.set_size(80, 20);
    EXPECT_EQ(t.type(), type_toggle);
    EXPECT_EQ(t.style(), style_button_clip);
    click(t, {10, 10});
    EXPECT_TRUE(t.value());
    auto events = events_of(event_value_changed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 4);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_EQ(events[0].undo_event, nullptr);

    // Dragged out: no switch; dragged back: the release switches.
    t.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}));
    t.mouse_event(mouse(mouse_state::drag, {200, 5}, {200, 5}));
    EXPECT_FALSE(t.pressed());
    t.mouse_event(mouse(mouse_state::release, {200, 5}, {200, 5}));
    EXPECT_TRUE(t.value());
    t.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}));
    t.mouse_event(mouse(mouse_state::drag, {200, 5}, {200, 5}));
    t.mouse_event(mouse(mouse_state::drag, {6, 5}, {6, 5}));
    t.mouse_event(mouse(mouse_state::release, {200, 5}, {200, 5}));
    EXPECT_FALSE(t.value());

    host_.deliver();
    // With undo: the event carries undo (old value) and redo (new value).
    t.set_undo_flags(toggle::undo_value);
    click(t, {10, 10});
    events = events_of(event_value_changed);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_NE(events[0].undo_event, nullptr);
    EXPECT_FALSE(events[0].undo_event->b_value);
    EXPECT_TRUE(events[0].redo_event->b_value);

    EXPECT_FALSE(t.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}, mouse_button::right)));
}

TEST_F(toggle_test, action_on_mouse_down_and_process_event)
{
    toggle t("Mute", 4, false);
    t.set_size(80, 20);
    t.set_action_on_mouse_down(true);
    t.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}));
    EXPECT_TRUE(t.value());
    EXPECT_EQ(events_of(event_value_changed).size(), 1u);
    t.mouse_event(mouse(mouse_state::release, {5, 5}, {5, 5}));
    EXPECT_TRUE(t.value());
    EXPECT_TRUE(host_.deliver().empty());

    event undo(type_toggle, 4, false);
    undo.event_type = event_value_changed;
    t.process_event(undo);
    EXPECT_FALSE(t.value());
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(toggle_test, secondary_icon_answers_clicks_without_switching)
{
    toggle t("Cue", 2, true);
    t.set_size(100, 20);
    t.set_icon(true, 150, 12, 12);
    click(t, {90, 10});
    EXPECT_TRUE(t.value());
    auto events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_button_pressed);
    EXPECT_TRUE(events[0].b_value);

    t.mouse_event(mouse(mouse_state::press, {90, 10}, {90, 10}));
    t.mouse_event(mouse(mouse_state::drag, {40, 10}, {40, 10}));
    EXPECT_FALSE(t.icon_hot());
    t.mouse_event(mouse(mouse_state::release, {40, 10}, {40, 10}));
    EXPECT_TRUE(host_.deliver().empty());
    EXPECT_TRUE(t.value());
}

TEST_F(toggle_test, label_editor_renames_or_cancels)
{
    toggle t("Old", 7, false);
    t.set_size(100, 20);
    // Not editable: F2 does nothing.
    EXPECT_FALSE(t.key_event(key_f2, key_state::pressed));
    EXPECT_EQ(t.label_editor(), nullptr);
    t.set_editable(true);
    host_.modifiers_.shift = true;
    t.key_event(key_f2, key_state::pressed);
    EXPECT_EQ(t.label_editor(), nullptr);
    host_.modifiers_ = {};

    t.mouse_event(mouse(mouse_state::double_click, {5, 5}, {5, 5}));
    ASSERT_NE(t.label_editor(), nullptr);
    EXPECT_TRUE(t.editing());
    EXPECT_EQ(host_.pop_up_, t.label_editor());
    EXPECT_NE(dynamic_cast<label*>(host_.focused_), nullptr);
    // A second start is refused while the editor is open.
    pop_up_widget* first = t.label_editor();
    t.start_label_editing();
    EXPECT_EQ(t.label_editor(), first);

    event renamed(type_label, invalid_id);
    renamed.event_type = event_rename;
    renamed.s_value = "New";
    t.on_label_editor_event(renamed);
    EXPECT_EQ(t.label_editor(), nullptr);
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(t.label(), "New");
    auto events = events_of(event_rename);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].s_value, "New");
    EXPECT_EQ(events[0].s_data, "Old");

    // Hide cancels.
    host_.focused_ = nullptr;
    t.key_event(key_f2, key_state::pressed);
    ASSERT_NE(t.label_editor(), nullptr);
    event hide(type_pop_up_widget, invalid_id);
    hide.event_type = event_hide;
    t.on_label_editor_event(hide);
    EXPECT_EQ(t.label_editor(), nullptr);
    EXPECT_EQ(t.label(), "New");
    EXPECT_TRUE(events_of(event_rename).empty());
}

TEST_F(toggle_test, picture_scale_is_clamped_and_text_form_round_trips)
{
    toggle t("Pic", 1, false);
    t.set_texture(gl::texture_rectangle(true), 2.5);
    EXPECT_EQ(t.picture_scale(), 1.0);
    t.set_texture(gl::texture_rectangle(true), -1);
    EXPECT_EQ(t.picture_scale(), 0.0);

    t.set_value(true);
    t.set_editable(true);
    std::stringstream text;
    t.save(text);
    toggle copy("", 0, false);
    copy.load(text);
    EXPECT_TRUE(copy.value());
    EXPECT_TRUE(copy.editable());
    EXPECT_FALSE(copy.action_on_mouse_down());
    EXPECT_EQ(copy.id(), 1);
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(toggle_test, check_box_sizes_flips_and_reports)
{
    check_box c("Loop", 9, false);
    c.set_min_size(0, 16);
    c.set_max_size(1000, 16);
    c.set_auto_size(true);
    c.compute_size();
    EXPECT_EQ(c.width(), c.height() + text_width("Loop") + 4);
    EXPECT_EQ(c.type(), type_check_box);
    click(c, {3, 3});
    EXPECT_TRUE(c.value());
    auto events = events_of(event_value_changed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_check_box);
    EXPECT_TRUE(events[0].b_value);
    event set(type_check_box, 9, false);
    set.event_type = event_value_changed;
    c.process_event(set);
    EXPECT_FALSE(c.value());
}

TEST_F(toggle_test, framed_look_follows_the_value)
{
    toggle t("", 1, false);
    t.set_size(40, 20);
    t.set_auto_color(false);
    t.set_colors({1, 0, 0, 1}, {0, 1, 0, 1});
    for (bool on : {false, true}) {
        t.set_value(on);
        ::vesk::test::gl_test_target target(size, size);
        begin_ui_drawing(size, size);
        t.draw({10, 10}, 1.0f);
        end_ui_drawing();
        EXPECT_EQ(at(target, 30, 20),
                  on ? (::vesk::test::rgba8{0, 255, 0, 255}) : (::vesk::test::rgba8{255, 0, 0, 255}));
        // The frame: grey 0.1 when off; when on a gradient from the widget colour (white factors) on the
        // left to the secondary colour (black) on the right.
        if (on) {
            EXPECT_GT(at(target, 10, 10).r, 240);
            EXPECT_LT(at(target, 49, 10).r, 15);
        } else {
            EXPECT_EQ(at(target, 10, 10).r, 26);
        }
        EXPECT_EQ(at(target, 5, 5), (::vesk::test::rgba8{0, 0, 0, 255}));
    }
}

TEST_F(toggle_test, rounded_and_flat_shapes)
{
    toggle t("", 1, false);
    t.set_size(40, 20);
    t.set_auto_color(false);
    t.set_colors({0, 0, 1, 1}, {0, 0, 1, 1});
    t.apply_style(176);
    ::vesk::test::gl_test_target target(size, size);
    begin_ui_drawing(size, size);
    t.draw({10, 10}, 0.5f);
    end_ui_drawing();
    EXPECT_NEAR(at(target, 30, 20).b, 134, 2);                          // half of blue over half of the outer grey 0.1
    EXPECT_EQ(at(target, 11, 11), (::vesk::test::rgba8{0, 0, 0, 255})); // outside the rounded end
    EXPECT_GT(at(target, 14, 20).b, 100);                               // inside the half disc

    EXPECT_EQ(toggle::family_of(46, 1), toggle::family_framed);
    EXPECT_EQ(toggle::family_of(46, 2), toggle::family_flat);
    EXPECT_EQ(toggle::family_of(1, 3), toggle::family_mirrored_rounded);
    EXPECT_EQ(toggle::family_of(123, 0), toggle::family_framed);
}

} // namespace
} // namespace vesk::vglui
