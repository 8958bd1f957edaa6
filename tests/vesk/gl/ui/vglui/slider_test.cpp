#include "vesk/gl/ui/vglui/slider.h"

#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/system/os_window_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::vglui::test {
namespace {

// A window layer that records where the pointer is put and whether it is shown.
class recording_window_system : public system::os_window_system {
public:
    bool get_cursor_position(int& x, int& y) override
    {
        x = cursor_x;
        y = cursor_y;
        return true;
    }
    bool set_cursor_position(int x, int y) override
    {
        cursor_x = x;
        cursor_y = y;
        ++moves;
        return true;
    }
    bool get_window_origin(void*, int& x, int& y) override
    {
        x = 0;
        y = 0;
        return true;
    }
    int set_cursor(int, bool) override { return 0; }
    bool is_cursor_shown() override { return shown; }
    void show_cursor(bool show) override { shown = show; }
    system::key_modifiers_state get_key_modifiers() override { return {}; }
    void set_key_modifiers(bool, bool, bool) override {}
    bool send_key(int, bool) override { return false; }
    std::vector<system::display_mode> attached_displays() override { return {}; }

    int cursor_x = -1;
    int cursor_y = -1;
    int moves = 0;
    bool shown = true;
};

class slider_test : public vglui_fixture {
protected:
    void SetUp() override
    {
        vglui_fixture::SetUp();
        if (IsSkipped())
            return;
        window_ = std::make_shared<recording_window_system>();
        system::os_window_system::install(window_);
    }
    void TearDown() override
    {
        system::os_window_system::install(nullptr);
        vglui_fixture::TearDown();
    }

    static vglui::mouse_event gesture(mouse_state state, point press, point position, point local, bool ctrl = false,
                                      bool alt = false, bool shift = false)
    {
        vglui::mouse_event record = mouse(state, position, local);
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
    // A press at the slider's left edge + 10, then a drag of dx (or dy when vertical), then nothing else.
    void drag(slider& s, int32_t delta, bool ctrl = false, bool shift = false)
    {
        const point press{10, 5};
        ASSERT_TRUE(s.mouse_event(gesture(mouse_state::press, press, press, press)));
        const point to = s.vertical() ? point(press.x, press.y + delta) : point(press.x + delta, press.y);
        ASSERT_TRUE(s.mouse_event(gesture(mouse_state::drag, press, to, to, ctrl, false, shift)));
    }

    std::shared_ptr<recording_window_system> window_;
};

TEST_F(slider_test, value_text_follows_precision_display_label_and_clamping)
{
    slider s("", 1, 5.0, 0.0, 10.0);
    EXPECT_EQ(s.type(), type_slider);
    EXPECT_EQ(s.size(), point(default_item_width, 14));
    EXPECT_EQ(s.value_text(), "5.00");
    s.set_label("Gain");
    EXPECT_EQ(s.value_text(), "Gain: 5.00");
    s.set_precision(0);
    EXPECT_EQ(s.value_text(), "Gain: 5");
    s.set_value(12);
    EXPECT_EQ(s.value(), 10.0);
    s.set_value(12, true);
    EXPECT_EQ(s.value(), 12.0);
    s.set_value(-3);
    EXPECT_EQ(s.value(), 0.0);
    EXPECT_TRUE(host_.deliver().empty()) << "set_value raises nothing";
    s.set_vertical(true);
    EXPECT_EQ(s.size(), point(14, default_item_width));
    EXPECT_EQ(s.tooltip(), "Gain\nvalue : 0\nmin : 0\nmax : 10");
}

TEST_F(slider_test, drag_scales_with_length_and_fine_modifiers)
{
    struct drag_case {
        bool ctrl;
        bool shift;
        double expected;
    };
    const drag_case cases[] = {{false, false, 5.0}, {false, true, 0.5}, {true, true, 0.005}, {true, false, 5.0}};
    for (const drag_case& c : cases) {
        slider s("", 1, 0.0, 0.0, 10.0);
        s.set_length(200);
        drag(s, 100, c.ctrl, c.shift);
        EXPECT_DOUBLE_EQ(s.value(), c.expected) << "ctrl " << c.ctrl << " shift " << c.shift;
    }
    // Ctrl alone lets a drag leave the range; without it the value stops at the maximum.
    slider free_drag("", 1, 5.0, 0.0, 10.0);
    free_drag.set_length(200);
    drag(free_drag, 200, true);
    EXPECT_DOUBLE_EQ(free_drag.value(), 15.0);
    slider clamped("", 1, 5.0, 0.0, 10.0);
    clamped.set_length(200);
    drag(clamped, 200);
    EXPECT_DOUBLE_EQ(clamped.value(), 10.0);
}

TEST_F(slider_test, drag_events_and_release_put_the_pointer_at_the_fill_end)
{
    slider s("", 7, 0.0, 0.0, 10.0);
    s.set_length(200);
    const point press{110, 50};
    const point local{10, 5};
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::press, press, press, local)));
    EXPECT_FALSE(window_->shown) << "the pointer hides at the press";
    EXPECT_TRUE(value_events().empty()) << "a press alone raises nothing";
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::drag, press, {150, 50}, {50, 5})));
    EXPECT_EQ(window_->cursor_x, 110) << "the pointer is held at the press position";
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::drag, press, {130, 50}, {30, 5})));
    auto moves = value_events();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_TRUE(moves[0].b_value) << "first move of the press";
    EXPECT_FALSE(moves[1].b_value);
    EXPECT_FALSE(moves[1].need_remote_update);
    EXPECT_DOUBLE_EQ(s.value(), 3.0);

    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::release, press, press, local)));
    EXPECT_TRUE(window_->shown);
    // Press origin (100, 50) plus trunc(3 / 10 * 200).
    EXPECT_EQ(window_->cursor_x, 160);
    EXPECT_EQ(window_->cursor_y, 50);
    auto release = value_events();
    ASSERT_EQ(release.size(), 1u);
    EXPECT_FALSE(release[0].b_value);
    EXPECT_TRUE(release[0].need_remote_update);
    EXPECT_EQ(release[0].id, 7);
    EXPECT_EQ(release[0].type, type_slider);
    EXPECT_DOUBLE_EQ(release[0].d_value, 3.0);
    EXPECT_EQ(release[0].undo_event, nullptr);
}

TEST_F(slider_test, click_reset_and_undoable_release)
{
    slider s("", 1, 4.0, 0.0, 10.0);
    const point p{5, 5};
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::press, p, p, p)));
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::release, p, p, p)));
    auto click = value_events();
    ASSERT_EQ(click.size(), 1u);
    EXPECT_TRUE(click[0].b_value);
    EXPECT_TRUE(click[0].need_remote_update);
    EXPECT_EQ(window_->moves, 0) << "a click does not move the pointer";

    s.set_value(9);
    s.set_undoable(true);
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::press, p, p, p, true, true)));
    auto reset = value_events();
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_DOUBLE_EQ(reset[0].d_value, 4.0);
    EXPECT_TRUE(reset[0].b_value);
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::release, p, p, p)));
    auto after_reset = value_events();
    ASSERT_EQ(after_reset.size(), 1u);
    EXPECT_EQ(after_reset[0].undo_event, nullptr) << "the press value is taken after the reset";

    // A drag that changes the value releases with undo (old value) and redo (new value).
    s.set_length(200);
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::press, p, p, p)));
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::drag, p, {p.x + 20, p.y}, p)));
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::release, p, p, p)));
    auto released = value_events();
    ASSERT_EQ(released.size(), 2u);
    ASSERT_NE(released[1].undo_event, nullptr);
    ASSERT_NE(released[1].redo_event, nullptr);
    EXPECT_DOUBLE_EQ(released[1].undo_event->d_value, 4.0);
    EXPECT_DOUBLE_EQ(released[1].redo_event->d_value, 5.0);
    EXPECT_FALSE(released[1].b_value) << "after a drag";

    // The right button does no gesture.
    EXPECT_FALSE(s.mouse_event(mouse(mouse_state::press, p, p, mouse_button::right)));
}

TEST_F(slider_test, wheel_needs_the_scroll_flag_and_runs_against_a_vertical_slider)
{
    slider s("", 1, 5.0, 0.0, 10.0);
    EXPECT_FALSE(s.mouse_event(mouse(mouse_state::wheel_forward, {}, {}, mouse_button::middle)));
    EXPECT_DOUBLE_EQ(s.value(), 5.0);
    s.set_accept_scroll_event(true);
    EXPECT_TRUE(s.mouse_event(mouse(mouse_state::wheel_forward, {}, {}, mouse_button::middle)));
    EXPECT_DOUBLE_EQ(s.value(), 5.5);
    vglui::mouse_event fine = mouse(mouse_state::wheel_backward, {}, {}, mouse_button::middle);
    fine.shift = true;
    EXPECT_TRUE(s.mouse_event(fine));
    EXPECT_DOUBLE_EQ(s.value(), 5.4);
    s.set_vertical(true);
    EXPECT_TRUE(s.mouse_event(mouse(mouse_state::wheel_forward, {}, {}, mouse_button::middle)));
    EXPECT_DOUBLE_EQ(s.value(), 4.9);
    auto events = value_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[0].b_value);
    EXPECT_FALSE(events[0].need_remote_update);
}

TEST_F(slider_test, typed_entry_commits_numbers_and_refuses_other_text)
{
    slider s("", 1, 2.0, 0.0, 5.0);
    s.set_undoable(true);
    event typed(type_label, invalid_id);
    typed.event_type = event_rename;

    // Text that does not start with a number keeps the old value and raises nothing.
    for (const char* bad : {"abc", "", " ", "-", "x12"}) {
        typed.s_value = bad;
        s.on_value_editor_event(typed);
        EXPECT_DOUBLE_EQ(s.value(), 2.0) << "'" << bad << "'";
        EXPECT_TRUE(value_events().empty()) << "'" << bad << "'";
        EXPECT_FALSE(s.editing());
    }

    typed.s_value = "6";
    s.on_value_editor_event(typed);
    EXPECT_DOUBLE_EQ(s.value(), 6.0) << "typed values are not clamped by default";
    auto commit = value_events();
    ASSERT_EQ(commit.size(), 1u);
    EXPECT_TRUE(commit[0].b_value);
    EXPECT_TRUE(commit[0].need_remote_update);
    ASSERT_NE(commit[0].undo_event, nullptr);
    EXPECT_DOUBLE_EQ(commit[0].undo_event->d_value, 2.0);

    typed.s_value = "6";
    s.on_value_editor_event(typed);
    auto same = value_events();
    ASSERT_EQ(same.size(), 1u);
    EXPECT_FALSE(same[0].b_value);
    EXPECT_EQ(same[0].undo_event, nullptr);

    s.set_unclamped_entry(false);
    typed.s_value = "7.5/";
    s.on_value_editor_event(typed);
    EXPECT_DOUBLE_EQ(s.value(), 5.0);
    EXPECT_EQ(value_events().size(), 1u);

    // A hide cancels: nothing changes, nothing is raised.
    event hide(type_pop_up_widget, invalid_id);
    hide.event_type = event_hide;
    s.on_value_editor_event(hide);
    EXPECT_DOUBLE_EQ(s.value(), 5.0);
    EXPECT_TRUE(value_events().empty());
}

TEST_F(slider_test, value_editor_opens_over_the_slider_and_commits_an_expression)
{
    slider s("", 1, 2.0, 0.0, 5.0);
    s.set_length(200);
    s.set_position(30, 40);
    const point p{5, 5};
    ASSERT_TRUE(s.mouse_event(gesture(mouse_state::double_click, p, p, p)));
    ASSERT_TRUE(s.editing());
    ASSERT_NE(s.value_editor(), nullptr);
    EXPECT_EQ(host_.pop_up(), static_cast<container*>(s.value_editor()));
    EXPECT_EQ(s.value_editor()->position().x, 30);
    auto* editor = dynamic_cast<vglui::label*>(host_.focused_item());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "2.000000");
    EXPECT_EQ(editor->text_mode(), text_expression);
    EXPECT_FALSE(s.open_value_editor()) << "a second editor is refused";

    editor->set_text("2*3");
    editor->set_editing(false);
    host_.deliver();
    EXPECT_FALSE(s.editing());
    EXPECT_EQ(s.value_editor(), nullptr);
    EXPECT_EQ(host_.pop_up(), nullptr);
    EXPECT_DOUBLE_EQ(s.value(), 6.0) << "unclamped entry";

    // F2 opens it too; a hide cancels.
    ASSERT_FALSE(s.key_event(113, key_state::pressed));
    ASSERT_TRUE(s.editing());
    event hide(type_pop_up_widget, invalid_id);
    hide.event_type = event_hide;
    s.on_value_editor_event(hide);
    EXPECT_FALSE(s.editing());
    EXPECT_EQ(s.value_editor(), nullptr);
    EXPECT_DOUBLE_EQ(s.value(), 6.0);
}

TEST_F(slider_test, empty_range_and_empty_track_change_nothing)
{
    slider flat("", 1, 3.0, 3.0, 3.0);
    flat.set_length(200);
    const point press{110, 50};
    ASSERT_TRUE(flat.mouse_event(gesture(mouse_state::press, press, press, {10, 5})));
    ASSERT_TRUE(flat.mouse_event(gesture(mouse_state::drag, press, {150, 50}, {50, 5})));
    ASSERT_TRUE(flat.mouse_event(gesture(mouse_state::release, press, press, {10, 5})));
    EXPECT_DOUBLE_EQ(flat.value(), 3.0);
    EXPECT_EQ(window_->cursor_x, 100) << "the pointer comes back at the slider's start";

    slider no_track("", 1, 3.0, 0.0, 10.0);
    no_track.set_size(0, 14);
    drag(no_track, 50);
    EXPECT_DOUBLE_EQ(no_track.value(), 3.0);

    // The fill of an empty range is full (and drawing does not divide by zero).
    ::vesk::test::gl_test_target target(220, 20);
    begin_ui_drawing(220, 20);
    flat.draw({0, 0}, 1.0f);
    end_ui_drawing();
    EXPECT_EQ(target.pixel(190, 10).r, 82) << "0.32 grey fill at the far end";
}

TEST_F(slider_test, gesture_state_belongs_to_each_slider)
{
    slider first("", 1, 0.0, 0.0, 10.0);
    slider second("", 2, 0.0, 0.0, 10.0);
    first.set_length(200);
    second.set_length(200);
    const point press{110, 50};
    ASSERT_TRUE(first.mouse_event(gesture(mouse_state::press, press, press, {10, 5})));
    // A drag or release reaching the other slider is not its gesture.
    EXPECT_FALSE(second.mouse_event(gesture(mouse_state::drag, press, {150, 50}, {50, 5})));
    EXPECT_FALSE(second.mouse_event(gesture(mouse_state::release, press, press, {10, 5})));
    EXPECT_DOUBLE_EQ(second.value(), 0.0);
    EXPECT_TRUE(value_events().empty());
    ASSERT_TRUE(first.mouse_event(gesture(mouse_state::drag, press, {150, 50}, {50, 5})));
    EXPECT_TRUE(first.moved());
    EXPECT_FALSE(second.moved());
    ASSERT_TRUE(first.mouse_event(gesture(mouse_state::release, press, press, {10, 5})));
    EXPECT_EQ(window_->cursor_x, 100 + 40);
}

TEST_F(slider_test, standard_and_vertical_drawing)
{
    slider s("", 1, 5.0, 0.0, 10.0);
    s.set_show_value(false);
    s.set_length(100);
    ::vesk::test::gl_test_target target(120, 120);
    begin_ui_drawing(120, 120);
    s.draw({0, 0}, 1.0f);
    end_ui_drawing();
    // Row 7 from the top is row 112 from the bottom. Fill: 1 + trunc(0.5 * 98) = 50.
    EXPECT_EQ(target.pixel(20, 112).r, 82);
    EXPECT_EQ(target.pixel(70, 112).r, 30) << "0.1176 grey inner";
    EXPECT_EQ(target.pixel(0, 112).r, 0) << "black frame";

    slider v("", 2, 2.5, 0.0, 10.0);
    v.set_show_value(false);
    v.set_vertical(true);
    v.set_length(100);
    begin_ui_drawing(120, 120);
    v.draw({0, 0}, 1.0f);
    end_ui_drawing();
    // Fill from the top: 1 + trunc(0.25 * 98) = 25 pixels down.
    EXPECT_EQ(target.pixel(7, 120 - 1 - 10).r, 82);
    EXPECT_EQ(target.pixel(7, 120 - 1 - 60).r, 30);
    EXPECT_EQ(target.pixel(30, 120 - 1 - 60).r, 0) << "nothing beyond the thickness";
}

TEST_F(slider_test, text_form_reads_back_and_rejects_other_elements)
{
    slider s("Gain", 12, 0.25, -1.0, 2.0);
    s.set_precision(3);
    s.set_edit_precision(4);
    s.set_vertical(true);
    s.set_show_value(false);
    s.set_editable(false);
    std::stringstream text;
    s.save(text);
    EXPECT_EQ(text.str().rfind("<slider>\n<slider_item> ", 0), 0u);

    slider back("", 0, 0.0, 0.0, 1.0);
    back.load(text);
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(back.label(), "Gain");
    EXPECT_EQ(back.id(), 12);
    EXPECT_DOUBLE_EQ(back.value(), 0.25);
    EXPECT_DOUBLE_EQ(back.minimum(), -1.0);
    EXPECT_DOUBLE_EQ(back.maximum(), 2.0);
    EXPECT_EQ(back.precision(), 3);
    EXPECT_TRUE(back.vertical());
    EXPECT_FALSE(back.show_value());
    EXPECT_FALSE(back.editable());
    EXPECT_EQ(back.value_text(), "Gain: 0.250");

    std::stringstream other("<button> </button>");
    slider untouched("", 0, 0.5, 0.0, 1.0);
    untouched.load(other);
    std::string first;
    other >> first;
    EXPECT_EQ(first, "<button>");
    EXPECT_DOUBLE_EQ(untouched.value(), 0.5);

    // Partial elements keep the members they do not name.
    std::stringstream partial("<slider> <max_value> 4 </max_value> </slider>");
    untouched.load(partial);
    EXPECT_DOUBLE_EQ(untouched.maximum(), 4.0);
    EXPECT_DOUBLE_EQ(untouched.value(), 0.5);

    std::unique_ptr<item> made(create_item_for_tag("<slider>"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), type_slider);
}

TEST_F(slider_test, process_event_adopts_values_addressed_to_it)
{
    slider s("", 5, 1.0, 0.0, 2.0);
    event e(type_slider, 5, 7.0);
    e.event_type = event_value_changed;
    s.process_event(e);
    EXPECT_DOUBLE_EQ(s.value(), 7.0) << "not clamped";
    EXPECT_EQ(s.value_text(), "7.00");
    e.id = 6;
    e.d_value = 1.0;
    s.process_event(e);
    EXPECT_DOUBLE_EQ(s.value(), 7.0);
    EXPECT_TRUE(host_.deliver().empty());
}

} // namespace
} // namespace vesk::vglui::test
