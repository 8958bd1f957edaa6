#include "vesk/gl/ui/vglui/slider_ltc.h"

#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::vglui::test {
namespace {

class slider_ltc_test : public vglui_fixture {
protected:
    void SetUp() override
    {
        vglui_fixture::SetUp();
        timing::set_frame_rate(25000);
    }
    void TearDown() override
    {
        timing::set_frame_rate(0);
        vglui_fixture::TearDown();
    }
    static vglui::mouse_event gesture(mouse_state state, point press, point position, bool shift = false)
    {
        vglui::mouse_event record = mouse(state, position, {position.x - 100, 5});
        record.press_position = press;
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
};

TEST_F(slider_ltc_test, text_shows_whole_frames_at_the_frame_rate)
{
    slider_ltc s("", 1, 90.0, 0.0, 1000.0);
    EXPECT_EQ(s.type(), type_slider_ltc);
    EXPECT_EQ(s.size(), point(120, 20));
    EXPECT_TRUE(s.auto_size()) << "the size is written directly";
    EXPECT_EQ(s.value_text(), "00:00:03:15");
    s.set_value(90.9);
    EXPECT_EQ(s.value_text(), "00:00:03:15");
    timing::set_frame_rate(29970);
    s.set_value(30.0);
    EXPECT_EQ(s.value_text(), "00:00:01:00");

    s.set_minimum(-5);
    EXPECT_DOUBLE_EQ(s.minimum(), 0.0);
    s.set_minimum(10);
    s.set_maximum(3);
    EXPECT_DOUBLE_EQ(s.maximum(), 10.0);
    slider_ltc odd("", 2, -4.0, -3.0, -8.0);
    EXPECT_DOUBLE_EQ(odd.minimum(), 0.0);
    EXPECT_DOUBLE_EQ(odd.maximum(), 0.0);
    EXPECT_DOUBLE_EQ(odd.value(), -4.0) << "the value itself is not clamped by the constructor";
}

TEST_F(slider_ltc_test, drag_moves_frames_and_release_reports)
{
    for (const bool shift : {false, true}) {
        slider_ltc s("", 4, 0.0, 0.0, 1200.0);
        s.undoable = true;
        const point press{110, 50};
        ASSERT_TRUE(s.mouse_event(gesture(mouse_state::press, press, press)));
        ASSERT_TRUE(s.mouse_event(gesture(mouse_state::drag, press, {122, 50}, shift)));
        EXPECT_DOUBLE_EQ(s.value(), shift ? 12.0 : 120.0);
        ASSERT_TRUE(s.mouse_event(gesture(mouse_state::release, press, press)));
        auto events = value_events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].b_value);
        EXPECT_FALSE(events[1].b_value) << "the release always reports false";
        EXPECT_TRUE(events[1].need_remote_update);
        ASSERT_NE(events[1].undo_event, nullptr);
        EXPECT_DOUBLE_EQ(events[1].undo_event->d_value, 0.0);
        EXPECT_DOUBLE_EQ(events[1].redo_event->d_value, shift ? 12.0 : 120.0);
    }
    // No wheel, no reset, no right button.
    slider_ltc s("", 4, 50.0, 0.0, 1200.0);
    s.set_accept_scroll_event(true);
    EXPECT_FALSE(s.mouse_event(mouse(mouse_state::wheel_forward, {}, {}, mouse_button::middle)));
    EXPECT_FALSE(s.mouse_event(mouse(mouse_state::press, {}, {}, mouse_button::right)));
    vglui::mouse_event reset = gesture(mouse_state::press, {110, 50}, {110, 50});
    reset.ctrl = true;
    reset.alt = true;
    ASSERT_TRUE(s.mouse_event(reset));
    EXPECT_DOUBLE_EQ(s.value(), 50.0);
    EXPECT_TRUE(value_events().empty());
}

TEST_F(slider_ltc_test, empty_span_and_gestures_of_other_sliders_change_nothing)
{
    slider_ltc flat("", 1, 40.0, 40.0, 40.0);
    const point press{110, 50};
    ASSERT_TRUE(flat.mouse_event(gesture(mouse_state::press, press, press)));
    ASSERT_TRUE(flat.mouse_event(gesture(mouse_state::drag, press, {150, 50})));
    ASSERT_TRUE(flat.mouse_event(gesture(mouse_state::release, press, press)));
    EXPECT_DOUBLE_EQ(flat.value(), 40.0);
    slider_ltc no_pixels("", 1, 40.0, 0.0, 100.0);
    no_pixels.set_size(0, 20);
    ASSERT_TRUE(no_pixels.mouse_event(gesture(mouse_state::press, press, press)));
    ASSERT_TRUE(no_pixels.mouse_event(gesture(mouse_state::drag, press, {150, 50})));
    EXPECT_DOUBLE_EQ(no_pixels.value(), 40.0);
    value_events();

    slider_ltc first("", 1, 0.0, 0.0, 1200.0);
    slider_ltc second("", 2, 0.0, 0.0, 1200.0);
    ASSERT_TRUE(first.mouse_event(gesture(mouse_state::press, press, press)));
    EXPECT_FALSE(second.mouse_event(gesture(mouse_state::drag, press, {122, 50})));
    EXPECT_FALSE(second.mouse_event(gesture(mouse_state::release, press, press)));
    EXPECT_DOUBLE_EQ(second.value(), 0.0);
    EXPECT_TRUE(value_events().empty());
    ASSERT_TRUE(first.mouse_event(gesture(mouse_state::drag, press, {122, 50})));
    EXPECT_TRUE(first.moved());
    EXPECT_FALSE(second.moved());
}

TEST_F(slider_ltc_test, typed_timecode_commits_and_other_text_is_refused)
{
    slider_ltc s("", 1, 30.5, 0.0, 100.0);
    event typed(type_label, invalid_id);
    typed.event_type = event_rename;
    for (const char* bad : {"abc", "", "::"}) {
        typed.s_value = bad;
        s.on_value_editor_event(typed);
        EXPECT_DOUBLE_EQ(s.value(), 30.5) << "'" << bad << "'";
        EXPECT_TRUE(value_events().empty()) << "'" << bad << "'";
        EXPECT_FALSE(s.editing());
    }
    typed.s_value = "00:00:10:00";
    s.on_value_editor_event(typed);
    EXPECT_DOUBLE_EQ(s.value(), 250.0) << "unclamped by default";
    auto commit = value_events();
    ASSERT_EQ(commit.size(), 1u);
    EXPECT_TRUE(commit[0].b_value);
    EXPECT_TRUE(commit[0].need_remote_update);

    s.unclamped_entry = false;
    s.on_value_editor_event(typed);
    EXPECT_DOUBLE_EQ(s.value(), 100.0);
    auto clamped = value_events();
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_TRUE(clamped[0].b_value);
}

TEST_F(slider_ltc_test, value_editor_takes_a_timecode)
{
    slider_ltc s("", 1, 30.0, 0.0, 1000.0);
    ASSERT_TRUE(s.mouse_event(mouse(mouse_state::double_click, {5, 5}, {5, 5})));
    ASSERT_TRUE(s.editing());
    EXPECT_EQ(host_.pop_up(), static_cast<container*>(s.value_editor()));
    auto* editor = dynamic_cast<vglui::label*>(host_.focused_item());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "00:00:01:05");
    EXPECT_EQ(editor->text_mode(), text_timecode);
    editor->set_text("00:00:10:00");
    editor->set_editing(false);
    host_.deliver();
    EXPECT_FALSE(s.editing());
    EXPECT_EQ(s.value_editor(), nullptr);
    EXPECT_DOUBLE_EQ(s.value(), 250.0);
}

TEST_F(slider_ltc_test, draws_the_fill_and_reads_back_its_text_form)
{
    slider_ltc s("Start", 8, 50.0, 0.0, 100.0);
    s.set_size(102, 20);
    ::vesk::test::gl_test_target target(110, 20);
    begin_ui_drawing(110, 20);
    s.draw({0, 0}, 1.0f);
    end_ui_drawing();
    // Fill 50 pixels in white at 0.55, inside at 0.35 (sampled above the text line).
    EXPECT_EQ(target.pixel(10, 18).r, 140);
    EXPECT_EQ(target.pixel(90, 18).r, 89);

    s.set_show_value(false);
    s.editable = false;
    std::stringstream text;
    s.save(text);
    slider_ltc back("", 0, 0.0, 0.0, 0.0);
    back.load(text);
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(back.label(), "Start");
    EXPECT_DOUBLE_EQ(back.value(), 50.0);
    EXPECT_DOUBLE_EQ(back.maximum(), 100.0);
    EXPECT_FALSE(back.show_value());
    EXPECT_FALSE(back.editable);
    EXPECT_EQ(back.value_text(), "00:00:02:00");
    std::unique_ptr<item> made(create_item_for_tag("<slider_ltc>"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), type_slider_ltc);
}

} // namespace
} // namespace vesk::vglui::test
