#include "vesk/gl/ui/vglui/pan_zoom_slider.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::vglui::test {
namespace {

class pan_zoom_slider_test : public vglui_fixture {
protected:
    static vglui::mouse_event at(mouse_state state, int32_t local_x, int32_t press_x, bool shift = false)
    {
        vglui::mouse_event record = mouse(state, {local_x, 5}, {local_x, 5});
        record.press_position = {press_x, 5};
        record.shift = shift;
        return record;
    }
    std::vector<event> events_of(int32_t kind)
    {
        std::vector<event> result;
        for (event& e : host_.deliver())
            if (e.event_type == kind)
                result.push_back(std::move(e));
        return result;
    }
    // Press at x, drag to x + dx, release.
    static void drag(pan_zoom_slider& s, int32_t x, int32_t dx)
    {
        ASSERT_TRUE(s.mouse_event(at(mouse_state::press, x, x)));
        ASSERT_TRUE(s.mouse_event(at(mouse_state::drag, x + dx, x)));
        ASSERT_TRUE(s.mouse_event(at(mouse_state::release, x + dx, x)));
    }
};

TEST_F(pan_zoom_slider_test, hover_parts_follow_the_knobs_and_the_band)
{
    // 120 wide, knobs of 6, a track of 108: window 0.25..0.5 is the band 33..60, the low knob 28..33.
    pan_zoom_slider s(3, 0.25, 0.5, 0.0, 1.0);
    EXPECT_EQ(s.type(), type_pan_zoom_slider);
    EXPECT_EQ(s.size(), point(120, 10));
    struct hover_case {
        int32_t x;
        int32_t part;
    };
    const hover_case cases[] = {{27, 0}, {28, 2}, {33, 2}, {34, 1}, {59, 1}, {60, 3}, {65, 3}, {66, 0}};
    for (const hover_case& c : cases) {
        s.mouse_enter({c.x, 5});
        EXPECT_EQ(s.hover_part(), c.part) << "x " << c.x;
    }
    s.mouse_enter({30, 5});
    EXPECT_EQ(host_.cursor_, 32644);
    s.lock_zoom = true;
    s.mouse_enter({30, 5});
    EXPECT_EQ(s.hover_part(), pan_zoom_slider::hover_window);
    EXPECT_EQ(host_.cursor_, cursor_arrow);
    s.mouse_leave();
    EXPECT_EQ(s.hover_part(), pan_zoom_slider::hover_none);
}

TEST_F(pan_zoom_slider_test, drags_pan_the_band_and_move_the_knobs)
{
    pan_zoom_slider band(1, 0.25, 0.5, 0.0, 1.0);
    drag(band, 45, 54);
    EXPECT_DOUBLE_EQ(band.low_value(), 0.75);
    EXPECT_DOUBLE_EQ(band.high_value(), 1.0);
    auto events = events_of(event_value_changed);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].need_remote_update);
    EXPECT_TRUE(events[1].need_remote_update);
    EXPECT_DOUBLE_EQ(events[1].a_data, 0.75);
    EXPECT_DOUBLE_EQ(events[1].b_data, 1.0);
    EXPECT_EQ(events[1].type, type_pan_zoom_slider);
    drag(band, 75, 30);
    EXPECT_DOUBLE_EQ(band.high_value(), 1.0) << "the band stops at the end";

    pan_zoom_slider low_knob(1, 0.25, 0.5, 0.0, 1.0);
    drag(low_knob, 30, 100);
    EXPECT_DOUBLE_EQ(low_knob.low_value(), 0.5 - pan_zoom_slider::min_window);
    EXPECT_DOUBLE_EQ(low_knob.high_value(), 0.5);

    pan_zoom_slider fine(1, 0.25, 0.5, 0.0, 1.0);
    ASSERT_TRUE(fine.mouse_event(at(mouse_state::press, 45, 45)));
    ASSERT_TRUE(fine.mouse_event(at(mouse_state::drag, 99, 45, true)));
    EXPECT_DOUBLE_EQ(fine.low_value(), 0.255) << "Shift: a hundredth";

    pan_zoom_slider locked(1, 0.25, 0.5, 0.0, 1.0);
    locked.lock_zoom = true;
    events_of(event_value_changed);
    drag(locked, 30, 20);
    EXPECT_DOUBLE_EQ(locked.low_value(), 0.25);
    EXPECT_DOUBLE_EQ(locked.high_value(), 0.5);
    EXPECT_EQ(events_of(event_value_changed).size(), 2u) << "the release still reports";
}

TEST_F(pan_zoom_slider_test, wheel_zooms_around_the_pointer_and_double_click_follows_the_marker)
{
    pan_zoom_slider s(1, 0.0, 1.0, 0.0, 1.0);
    ASSERT_TRUE(s.mouse_event(at(mouse_state::wheel_forward, 60, 60)));
    EXPECT_DOUBLE_EQ(s.low_value(), 0.125);
    EXPECT_DOUBLE_EQ(s.high_value(), 0.875);
    ASSERT_TRUE(s.mouse_event(at(mouse_state::wheel_backward, 60, 60)));
    EXPECT_DOUBLE_EQ(s.low_value(), 0.0);
    EXPECT_DOUBLE_EQ(s.high_value(), 1.0);
    // Zooming in never makes the window narrower than the minimum.
    for (int i = 0; i < 200; ++i)
        s.mouse_event(at(mouse_state::wheel_forward, 60, 60));
    EXPECT_GE(s.high_value() - s.low_value(), pan_zoom_slider::min_window * 0.999);
    EXPECT_LT(s.low_value(), s.high_value());

    pan_zoom_slider follow(1, 0.25, 0.5, 0.0, 1.0);
    follow.marker_value = 0.5;
    host_.deliver();
    ASSERT_TRUE(follow.mouse_event(at(mouse_state::double_click, 10, 10)));
    EXPECT_NEAR(follow.low_value(), 0.45, 1e-12);
    EXPECT_NEAR(follow.high_value(), 0.7, 1e-12);
    EXPECT_EQ(events_of(event_auto_value).size(), 1u);

    pan_zoom_slider no_wheel(1, 0.25, 0.5, 0.0, 1.0);
    no_wheel.set_accept_scroll_event(false);
    EXPECT_FALSE(no_wheel.mouse_event(at(mouse_state::wheel_forward, 60, 60)));
    EXPECT_DOUBLE_EQ(no_wheel.low_value(), 0.25);
}

TEST_F(pan_zoom_slider_test, invalid_windows_are_refused_or_repaired)
{
    pan_zoom_slider s(1, 0.25, 0.5, 0.0, 1.0);
    EXPECT_FALSE(s.set_range(0.6, 0.4));
    EXPECT_FALSE(s.set_low_value(0.7));
    EXPECT_FALSE(s.set_high_value(-1.0));
    EXPECT_DOUBLE_EQ(s.low_value(), 0.25);
    EXPECT_DOUBLE_EQ(s.high_value(), 0.5);
    event incoming(type_pan_zoom_slider, 1);
    incoming.event_type = event_value_changed;
    incoming.a_data = 0.8;
    incoming.b_data = 0.8;
    s.process_event(incoming);
    EXPECT_DOUBLE_EQ(s.low_value(), 0.25);
    EXPECT_TRUE(s.set_range(-2.0, 0.4));
    EXPECT_DOUBLE_EQ(s.low_value(), 0.0);
    incoming.a_data = 0.1;
    incoming.b_data = 3.0;
    s.process_event(incoming);
    EXPECT_DOUBLE_EQ(s.low_value(), 0.1);
    EXPECT_DOUBLE_EQ(s.high_value(), 1.0);

    pan_zoom_slider reversed(2, 0.9, 0.1, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(reversed.low_value(), 0.0);
    EXPECT_DOUBLE_EQ(reversed.high_value(), 1.0);

    std::stringstream text("<pan_zoom_slider> <low_value> 5 </low_value> <high_value> 2 </high_value> "
                           "</pan_zoom_slider>");
    s.load(text);
    EXPECT_LT(s.low_value(), s.high_value());
}

TEST_F(pan_zoom_slider_test, empty_range_track_and_foreign_gestures_change_nothing)
{
    pan_zoom_slider flat(1, 0.0, 1.0, 2.0, 2.0);
    drag(flat, 45, 30);
    ASSERT_TRUE(flat.mouse_event(at(mouse_state::wheel_forward, 60, 60)));
    EXPECT_EQ(flat.low_value(), flat.low_value()) << "not NaN";
    pan_zoom_slider narrow(1, 0.25, 0.5, 0.0, 1.0);
    narrow.set_size(10, 10);
    drag(narrow, 5, 30);
    ASSERT_TRUE(narrow.mouse_event(at(mouse_state::wheel_backward, 5, 5)));
    EXPECT_DOUBLE_EQ(narrow.low_value(), 0.2);
    EXPECT_DOUBLE_EQ(narrow.high_value(), 0.55);
    ::vesk::test::gl_test_target target(20, 10);
    begin_ui_drawing(20, 10);
    flat.draw({0, 0}, 1.0f);
    narrow.draw({0, 0}, 1.0f);
    end_ui_drawing();

    pan_zoom_slider first(1, 0.25, 0.5, 0.0, 1.0);
    pan_zoom_slider second(2, 0.25, 0.5, 0.0, 1.0);
    host_.deliver();
    ASSERT_TRUE(first.mouse_event(at(mouse_state::press, 45, 45)));
    EXPECT_FALSE(second.mouse_event(at(mouse_state::drag, 99, 45)));
    EXPECT_FALSE(second.mouse_event(at(mouse_state::release, 99, 45)));
    EXPECT_DOUBLE_EQ(second.low_value(), 0.25);
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(pan_zoom_slider_test, draws_band_knobs_and_marker)
{
    pan_zoom_slider s(1, 0.25, 0.5, 0.0, 1.0);
    s.marker_value = 0.75;
    ::vesk::test::gl_test_target target(120, 10);
    begin_ui_drawing(120, 10);
    s.draw({0, 0}, 1.0f);
    end_ui_drawing();
    EXPECT_EQ(target.pixel(2, 5).r, 0) << "background outside the track";
    EXPECT_EQ(target.pixel(20, 5).r, 10) << "track grey 0.2 at intensity 0.2";
    EXPECT_NEAR(target.pixel(45, 5).r, 77, 1) << "band in the global colour at 0.3";
    EXPECT_EQ(target.pixel(30, 5).r, 255) << "low knob";
    EXPECT_EQ(target.pixel(62, 5).r, 255) << "high knob";
    const auto marker = target.pixel(6 + 81, 5);
    EXPECT_EQ(marker.r, 255);
    EXPECT_EQ(marker.g, 0);

    std::stringstream text;
    s.save(text);
    pan_zoom_slider back(0, 0.0, 1.0, 0.0, 1.0);
    back.load(text);
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(back.id(), 1);
    EXPECT_DOUBLE_EQ(back.low_value(), 0.25);
    EXPECT_DOUBLE_EQ(back.high_value(), 0.5);
    EXPECT_EQ(back.knob_size(), 6);
    std::unique_ptr<item> made(create_item_for_tag("<pan_zoom_slider>"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), type_pan_zoom_slider);
}

} // namespace
} // namespace vesk::vglui::test
