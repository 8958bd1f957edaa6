#include "vesk/gl/ui/vglui/slider_2d.h"

#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::vglui::test {
namespace {

using pv = slider_2d::point_value;

class slider_2d_test : public vglui_fixture {
protected:
    static vglui::mouse_event gesture(mouse_state state, point press, point position, bool ctrl = false,
                                      bool alt = false, bool shift = false)
    {
        vglui::mouse_event record = mouse(state, position, position);
        record.press_position = press;
        record.ctrl = ctrl;
        record.alt = alt;
        record.shift = shift;
        return record;
    }
    std::vector<event> value_events()
    {
        std::vector<event> result;
        for (event& e : host_.deliver())
            if (e.event_type == event_value_changed)
                result.push_back(std::move(e));
        return result;
    }
    // Press at (50, 20), drag by (dx, dy) in pixels.
    static void drag(slider_2d& pad, int32_t dx, int32_t dy, bool ctrl = false, bool shift = false)
    {
        const point press{50, 20};
        ASSERT_TRUE(pad.mouse_event(gesture(mouse_state::press, press, press)));
        ASSERT_TRUE(
            pad.mouse_event(gesture(mouse_state::drag, press, {press.x + dx, press.y + dy}, ctrl, false, shift)));
    }
};

TEST_F(slider_2d_test, text_size_and_crosshair_centre)
{
    slider_2d pad("", 3, {0.5, 0.5}, {0, 0}, {1, 1});
    EXPECT_EQ(pad.type(), type_slider_2d);
    EXPECT_EQ(pad.size(), point(120, 40));
    EXPECT_EQ(pad.value_text(), "0.50 0.50");
    EXPECT_EQ(pad.label_text(), "");
    pad.set_label("Pos");
    pad.update_text();
    EXPECT_EQ(pad.label_text(), "Pos : ");
    double cx = 0;
    double cy = 0;
    pad.crosshair_centre({10, 20}, true, cx, cy);
    EXPECT_DOUBLE_EQ(cx, 10 + 59.5);
    EXPECT_DOUBLE_EQ(cy, 20 + 19.5);
    // An empty range puts the crosshair in the middle of that axis instead of dividing by zero.
    slider_2d flat("", 4, {2, 0.25}, {2, 0}, {2, 1});
    flat.crosshair_centre({0, 0}, true, cx, cy);
    EXPECT_DOUBLE_EQ(cx, 1 + 117 * 0.5);
    EXPECT_DOUBLE_EQ(cy, 1 + 37 * 0.75);
}

TEST_F(slider_2d_test, drags_scale_invert_and_lock_axes)
{
    struct drag_case {
        int32_t dx;
        int32_t dy;
        bool ctrl;
        bool shift;
        bool y_inverted;
        pv expected;
    };
    // 12 pixels up on a pad 40 high over 0..1 is 0.3; 12 pixels right on 120 wide is 0.1.
    const drag_case cases[] = {
        {0, -12, false, false, false, {0.5, 0.8}},
        {0, -12, false, true, false, {0.5, 0.53}},
        {0, -12, false, false, true, {0.5, 0.2}},
        {12, 8, true, false, false, {0.6, 0.6}},   // dx 0.1, dy -0.2: both move by the larger, +0.1
        {0, -40, false, false, false, {0.5, 1.0}}, // clamped
    };
    for (const drag_case& c : cases) {
        slider_2d pad("", 1, {0.5, 0.5}, {0, 0}, {1, 1});
        pad.set_y_inverted(c.y_inverted);
        drag(pad, c.dx, c.dy, c.ctrl, c.shift);
        EXPECT_NEAR(pad.value().x, c.expected.x, 1e-12) << c.dx << "," << c.dy;
        EXPECT_NEAR(pad.value().y, c.expected.y, 1e-12) << c.dx << "," << c.dy;
    }
    // Near the top of a range the common Ctrl amount shrinks so neither coordinate leaves its range.
    slider_2d near_top("", 1, {0.5, 0.95}, {0, 0}, {1, 1});
    drag(near_top, 12, 0, true);
    EXPECT_NEAR(near_top.value().x, 0.55, 1e-12);
    EXPECT_NEAR(near_top.value().y, 1.0, 1e-12);
    // A pad without pixels does not move (and does not divide by zero).
    slider_2d empty("", 1, {0.5, 0.5}, {0, 0}, {1, 1});
    empty.set_size(0, 0);
    drag(empty, 12, 12);
    EXPECT_EQ(empty.value(), (pv{0.5, 0.5}));
}

TEST_F(slider_2d_test, events_of_a_gesture_and_other_buttons)
{
    slider_2d pad("", 9, {0.5, 0.5}, {0, 0}, {1, 1});
    pad.undoable = true;
    const point press{50, 20};
    ASSERT_TRUE(pad.mouse_event(gesture(mouse_state::press, press, press)));
    EXPECT_TRUE(value_events().empty());
    ASSERT_TRUE(pad.mouse_event(gesture(mouse_state::drag, press, {62, 20})));
    auto moves = value_events();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(moves[0].b_value);
    EXPECT_NEAR(moves[0].a_data, 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(moves[0].b_data, 0.5);
    EXPECT_DOUBLE_EQ(moves[0].d_value, 0.0);
    ASSERT_TRUE(pad.mouse_event(gesture(mouse_state::release, press, press)));
    auto release = value_events();
    ASSERT_EQ(release.size(), 1u);
    EXPECT_FALSE(release[0].b_value);
    EXPECT_TRUE(release[0].need_remote_update);
    ASSERT_NE(release[0].undo_event, nullptr);
    EXPECT_DOUBLE_EQ(release[0].undo_event->a_data, 0.5);
    EXPECT_NEAR(release[0].redo_event->a_data, 0.6, 1e-12);

    EXPECT_FALSE(pad.mouse_event(mouse(mouse_state::press, press, press, mouse_button::right)));
    pad.set_accept_scroll_event(true);
    EXPECT_FALSE(pad.mouse_event(mouse(mouse_state::wheel_forward, press, press, mouse_button::middle)));

    // Ctrl + Alt + press resets at once.
    ASSERT_TRUE(pad.mouse_event(gesture(mouse_state::press, press, press, true, true)));
    auto reset = value_events();
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_TRUE(reset[0].b_value);
    EXPECT_EQ(pad.value(), (pv{0.5, 0.5}));
}

TEST_F(slider_2d_test, gesture_state_belongs_to_each_pad)
{
    slider_2d first("", 1, {0.5, 0.5}, {0, 0}, {1, 1});
    slider_2d second("", 2, {0.5, 0.5}, {0, 0}, {1, 1});
    const point press{50, 20};
    ASSERT_TRUE(first.mouse_event(gesture(mouse_state::press, press, press)));
    EXPECT_FALSE(second.mouse_event(gesture(mouse_state::drag, press, {62, 20})));
    EXPECT_FALSE(second.mouse_event(gesture(mouse_state::release, press, press)));
    EXPECT_EQ(second.value(), (pv{0.5, 0.5}));
    ASSERT_TRUE(first.mouse_event(gesture(mouse_state::drag, press, {62, 20})));
    EXPECT_TRUE(first.moved());
    EXPECT_FALSE(second.moved());
}

TEST_F(slider_2d_test, typed_pairs_commit_and_other_text_is_refused)
{
    slider_2d pad("", 1, {0.25, 0.75}, {0, 0}, {1, 1});
    event typed(type_label, invalid_id);
    typed.event_type = event_rename;
    for (const char* bad : {"abc", "", "0.5 x", "x 0.5"}) {
        typed.s_value = bad;
        pad.on_value_editor_event(typed);
        EXPECT_EQ(pad.value(), (pv{0.25, 0.75})) << "'" << bad << "'";
        EXPECT_TRUE(value_events().empty()) << "'" << bad << "'";
    }
    typed.s_value = "3";
    pad.on_value_editor_event(typed);
    EXPECT_EQ(pad.value(), (pv{3, 3})) << "one number for both, unclamped by default";
    auto commit = value_events();
    ASSERT_EQ(commit.size(), 1u);
    EXPECT_TRUE(commit[0].b_value);

    pad.unclamped_entry = false;
    typed.s_value = "0.5 7";
    pad.on_value_editor_event(typed);
    EXPECT_EQ(pad.value(), (pv{0.5, 1}));
    value_events();
    pad.on_value_editor_event(typed);
    auto same = value_events();
    ASSERT_EQ(same.size(), 1u);
    EXPECT_FALSE(same[0].b_value);
}

TEST_F(slider_2d_test, value_editor_takes_a_number_pair)
{
    slider_2d pad("", 1, {0.25, 0.75}, {0, 0}, {1, 1});
    pad.set_edit_precision(2);
    ASSERT_TRUE(pad.mouse_event(mouse(mouse_state::double_click, {5, 5}, {5, 5})));
    ASSERT_TRUE(pad.editing());
    EXPECT_EQ(host_.pop_up(), static_cast<container*>(pad.value_editor()));
    auto* editor = dynamic_cast<vglui::label*>(host_.focused_item());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "0.25 0.75");
    EXPECT_EQ(editor->text_mode(), text_number_pair);
    editor->set_text("0.5 0.125");
    editor->set_editing(false);
    host_.deliver();
    EXPECT_FALSE(pad.editing());
    EXPECT_EQ(pad.value_editor(), nullptr);
    EXPECT_EQ(pad.value(), (pv{0.5, 0.125}));
}

TEST_F(slider_2d_test, out_of_range_point_draws_only_the_arms_on_its_side)
{
    slider_2d pad("", 1, {3, 3}, {0, 0}, {1, 1});
    pad.show_value = false;
    pad.set_value({3, 3}, true);
    ::vesk::test::gl_test_target target(120, 40);
    begin_ui_drawing(120, 40);
    pad.draw({0, 0}, 1.0f);
    end_ui_drawing();
    // Clamped centre at (118, 1): the lower arm runs down x = 118, the left arm along y = 1.
    const auto inside = target.pixel(60, 20);
    const auto lower_arm = target.pixel(118, 40 - 1 - 20);
    const auto left_arm = target.pixel(60, 40 - 1 - 1);
    EXPECT_GT(lower_arm.r, inside.r);
    EXPECT_GT(left_arm.r, inside.r);
    EXPECT_EQ(inside.r, 51) << "white at intensity 0.2";
}

TEST_F(slider_2d_test, text_form_reads_back)
{
    slider_2d pad("Pos", 5, {0.25, -2}, {-1, -3}, {1, 3});
    pad.set_precision(1);
    pad.editable = false;
    std::stringstream text;
    pad.save(text);
    slider_2d back("", 0, {}, {}, {1, 1});
    back.load(text);
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(back.label(), "Pos");
    EXPECT_EQ(back.value(), (pv{0.25, -2}));
    EXPECT_EQ(back.minimum(), (pv{-1, -3}));
    EXPECT_EQ(back.maximum(), (pv{1, 3}));
    EXPECT_FALSE(back.editable);
    EXPECT_EQ(back.value_text(), "0.2 -2.0");

    std::stringstream other("<slider> </slider>");
    back.load(other);
    std::string first;
    other >> first;
    EXPECT_EQ(first, "<slider>");
    std::unique_ptr<item> made(create_item_for_tag("<slider_2d>"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), type_slider_2d);
}

} // namespace
} // namespace vesk::vglui::test
