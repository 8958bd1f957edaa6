#include "vesk/gl/ui/vglui/time_bar_widget.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace vesk::vglui {
namespace {

class time_bar_widget_test : public test::vglui_fixture {
protected:
    void SetUp() override
    {
        test::vglui_fixture::SetUp();
        timing::set_frame_rate(25000);
    }
    void TearDown() override
    {
        timing::set_frame_rate(0);
        test::vglui_fixture::TearDown();
    }
    static timing::time frames(int64_t count)
    {
        timing::time value;
        value.set_frames(count);
        return value;
    }
    static vglui::mouse_event drag(int32_t press_x, int32_t x)
    {
        vglui::mouse_event record = mouse(mouse_state::drag, {x, 5}, {x, 5});
        record.press_position = {press_x, 5};
        return record;
    }
};

TEST_F(time_bar_widget_test, division_step_rounds_to_readable_units)
{
    time_bar_widget bar(3);
    EXPECT_EQ(bar.type(), 34);
    EXPECT_EQ(bar.size(), (point{120, 30}));
    bar.set_size(800, 30);
    bar.max_time_frame = frames(15000); // ten minutes
    auto step = bar.compute_division_step();
    EXPECT_EQ(step.frames, 3000);
    EXPECT_DOUBLE_EQ(step.pixels, 160.0);

    // Very short: fewer than 4 frames per step is held at 4 (then doubled under the minimum spacing).
    bar.max_time_frame = frames(10);
    step = bar.compute_division_step();
    EXPECT_EQ(step.frames, 4);
    EXPECT_DOUBLE_EQ(step.pixels, 320.0);

    bar.max_time_frame = frames(0);
    EXPECT_EQ(bar.compute_division_step().pixels, 0.0);
}

TEST_F(time_bar_widget_test, dragging_moves_relative_to_the_press_and_clamps)
{
    time_bar_widget bar(3);
    bar.set_size(1000, 30);
    bar.max_time_frame = frames(1000);
    bar.current_time = frames(500);

    // A press alone changes nothing and raises nothing.
    EXPECT_TRUE(bar.mouse_event(mouse(mouse_state::press, {100, 5}, {100, 5})));
    EXPECT_TRUE(host_.deliver().empty());
    EXPECT_EQ(bar.current_time.total_frames(), 500);

    EXPECT_TRUE(bar.mouse_event(drag(100, 150)));
    EXPECT_EQ(bar.current_time.total_frames(), 550);
    EXPECT_TRUE(bar.mouse_event(drag(100, -2000)));
    EXPECT_EQ(bar.current_time.total_frames(), 0);
    EXPECT_TRUE(bar.mouse_event(drag(100, 5000)));
    EXPECT_EQ(bar.current_time.total_frames(), 1000);
    EXPECT_TRUE(bar.mouse_event(mouse(mouse_state::release, {}, {})));
    EXPECT_FALSE(bar.mouse_event(drag(100, 150)));

    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_FALSE(events[0].need_remote_update);
    EXPECT_DOUBLE_EQ(events[0].d_value, 550.0);
    EXPECT_EQ(events[0].type, 34);
    EXPECT_EQ(events[0].event_type, event_value_changed);
    EXPECT_TRUE(events[3].need_remote_update);
    EXPECT_DOUBLE_EQ(events[3].d_value, 1000.0);

    // A double click jumps to the clicked time.
    EXPECT_TRUE(bar.mouse_event(mouse(mouse_state::double_click, {}, {250, 5})));
    EXPECT_EQ(bar.current_time.total_frames(), 250);
}

TEST_F(time_bar_widget_test, each_bar_keeps_its_own_drag_origin)
{
    time_bar_widget first(1), second(2);
    for (time_bar_widget* bar : {&first, &second}) {
        bar->set_size(1000, 30);
        bar->max_time_frame = frames(1000);
    }
    first.current_time = frames(800);
    second.current_time = frames(100);
    first.mouse_event(mouse(mouse_state::press, {}, {}));
    second.mouse_event(mouse(mouse_state::press, {}, {}));
    first.mouse_event(drag(0, 10));
    EXPECT_EQ(first.current_time.total_frames(), 810);
    second.mouse_event(drag(0, 10));
    EXPECT_EQ(second.current_time.total_frames(), 110);
}

TEST_F(time_bar_widget_test, a_bar_without_length_ignores_moves_and_draws_only_its_strip)
{
    time_bar_widget bar(3);
    bar.set_size(200, 30);
    bar.current_time = frames(7);
    EXPECT_TRUE(bar.mouse_event(mouse(mouse_state::double_click, {}, {50, 5})));
    EXPECT_TRUE(bar.mouse_event(drag(0, 50)));
    EXPECT_EQ(bar.current_time.total_frames(), 7);
    host_.deliver();

    bar.max_time_frame = frames(100);
    bar.set_size(0, 30);
    EXPECT_TRUE(bar.mouse_event(drag(0, 50)));
    EXPECT_EQ(bar.current_time.total_frames(), 7);

    ::vesk::test::gl_test_target target(64, 64);
    target.bind();
    begin_ui_drawing(64, 64);
    bar.max_time_frame = frames(0);
    bar.set_size(60, 30);
    bar.show_reference_time = true;
    bar.draw({0, 0}, 1.0f);
    end_ui_drawing();
    EXPECT_EQ(bar.reference_time_alpha, 0.0f);
}

TEST_F(time_bar_widget_test, draws_divisions_and_the_cursor)
{
    auto* parent = new widget("w", 2, true, false, true);
    auto* bar = new time_bar_widget(3);
    bar->set_position(0, 0);
    parent->insert_item(bar);
    parent->set_size(400, 40);
    bar->set_size(400, 40);
    bar->max_time_frame = frames(2000);
    bar->current_time = frames(1000);
    ::vesk::test::gl_test_target target(400, 40);
    target.bind();
    begin_ui_drawing(400, 40);
    bar->draw({0, 0}, 1.0f);
    end_ui_drawing();
    auto at = [&target](int32_t x, int32_t y) { return target.pixel(x, 40 - 1 - y); };
    // The first major division at x = 0 reaches the bottom third; the cursor's tip is red at the middle.
    EXPECT_GT(at(0, 35).r, 200);
    EXPECT_GT(at(200, 38).r, 150);
    EXPECT_LT(at(200, 38).g, 50);
    // Between divisions, high up: black.
    EXPECT_EQ(at(301, 2).r, 0);
    delete parent;
}

TEST_F(time_bar_widget_test, text_form_round_trip)
{
    time_bar_widget bar(3);
    bar.max_time_frame = frames(900);
    bar.current_time = frames(12);
    bar.reference_time = frames(40);
    bar.division_interval = 200;
    bar.min_division_interval = 60;
    bar.show_reference_time = true;
    bar.reference_time_alpha = 0.5f;
    std::ostringstream out;
    bar.save(out);
    time_bar_widget copy(4);
    std::istringstream in(out.str());
    copy.load(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(copy.id(), 3);
    EXPECT_EQ(copy.max_time_frame.total_frames(), 900);
    EXPECT_EQ(copy.current_time.total_frames(), 12);
    EXPECT_EQ(copy.reference_time.total_frames(), 40);
    EXPECT_EQ(copy.division_interval, 200);
    EXPECT_EQ(copy.min_division_interval, 60);
    EXPECT_TRUE(copy.show_reference_time);
    EXPECT_FLOAT_EQ(copy.reference_time_alpha, 0.5f);

    time_bar_widget::register_tags();
    std::unique_ptr<item> made(create_item_for_tag("<time_bar_widget>"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), type_time_bar);

    event value;
    value.id = 4;
    value.event_type = event_value_changed;
    value.d_value = 77.9;
    time_bar_widget target(4);
    target.process_event(value);
    EXPECT_EQ(target.current_time.total_frames(), 77);
}

// A bar narrower than its parent, away from the parent's left edge: divisions, labels and all stay inside
// its own rectangle (nothing white outside it), and the first label is not cut at the bar's left edge.
TEST_F(time_bar_widget_test, a_bar_inside_a_wider_parent_draws_only_in_its_rectangle)
{
    widget parent("w", 2, true, false, true);
    parent.set_margin(0);
    parent.set_size(400, 60);
    auto* bar = new time_bar_widget(3);
    parent.insert_item(bar);
    bar->set_size(200, 30);
    bar->set_position(50, 20);
    bar->max_time_frame = frames(2000);
    bar->current_time = frames(1000);
    ::vesk::test::gl_test_target target(400, 60);
    target.bind();
    begin_ui_drawing(400, 60);
    parent.draw({0, 0}, 1.0f);
    end_ui_drawing();
    const point at = bar->global_position();
    ASSERT_EQ(at, (point{50, 20}));
    auto pixel = [&target](int32_t x, int32_t y) { return target.pixel(x, 60 - 1 - y); };
    auto white = [](const auto& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    int32_t white_outside = 0, leftmost_white = 400;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 400; ++x) {
            if (!white(pixel(x, y)))
                continue;
            if (x < at.x || x >= at.x + 200 || y < at.y || y >= at.y + 30)
                ++white_outside;
            else
                leftmost_white = std::min(leftmost_white, x);
        }
    EXPECT_EQ(white_outside, 0);
    // The first major division is the bar's left edge, and the first label starts there, whole.
    EXPECT_TRUE(white(pixel(at.x, at.y + 28)));
    EXPECT_EQ(leftmost_white, at.x);
    int32_t label_pixels = 0;
    for (int32_t y = at.y; y < at.y + 19; ++y)
        for (int32_t x = at.x; x < at.x + text_width("00:00:00:00"); ++x)
            label_pixels += white(pixel(x, y)) ? 1 : 0;
    EXPECT_GT(label_pixels, 10);
}

} // namespace
} // namespace vesk::vglui
