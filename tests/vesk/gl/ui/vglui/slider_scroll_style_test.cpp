#include "vesk/gl/ui/vglui/slider.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::vglui::test {
namespace {

class slider_scroll_style_test : public vglui_fixture {
protected:
    // A container's scroll bar as containers make them.
    static std::unique_ptr<slider> make_bar(bool vertical, int32_t length)
    {
        auto bar = std::make_unique<slider>("", invalid_id, 0.0, 0.0, 1.0);
        bar->set_accept_scroll_event(true);
        bar->apply_style(style_widget_scroll);
        bar->set_show_value(false);
        bar->set_editable(false);
        bar->set_vertical(vertical);
        bar->set_size(length, 10);
        return bar;
    }
    std::vector<event> value_events()
    {
        std::vector<event> result;
        for (event& e : host_.deliver())
            if (e.event_type == event_value_changed)
                result.push_back(std::move(e));
        return result;
    }
    static vglui::mouse_event at(mouse_state state, point local)
    {
        vglui::mouse_event record = mouse(state, local, local);
        record.press_position = local;
        return record;
    }
};

TEST_F(slider_scroll_style_test, parts_follow_the_handle_without_parent)
{
    auto bar = make_bar(false, 200);
    EXPECT_EQ(bar->tooltip(), "");
    EXPECT_DOUBLE_EQ(bar->visible_fraction(), 0.2);
    // Arrow boxes of 15, a track of 170; v = 0.2 so the handle is 34 long, from 15 at value 0.
    struct hit {
        point local;
        int32_t part;
    };
    const hit hits[] = {{{5, 5}, slider::part_first_arrow}, {{195, 5}, slider::part_second_arrow},
                        {{30, 5}, slider::part_handle},     {{100, 5}, slider::part_track_after},
                        {{100, 0}, slider::part_handle},    {{100, 10}, slider::part_handle}};
    for (const hit& h : hits)
        EXPECT_EQ(bar->scroll_part_at(h.local), h.part) << h.local.x << "," << h.local.y;
    bar->set_value(1.0);
    // Handle from trunc(0.8 * 170) + 15 = 151 to 185.
    EXPECT_EQ(bar->scroll_part_at({100, 5}), slider::part_track_before);
    EXPECT_EQ(bar->scroll_part_at({160, 5}), slider::part_handle);

    auto vertical = make_bar(true, 200);
    EXPECT_EQ(vertical->size(), point(10, 200));
    EXPECT_EQ(vertical->scroll_part_at({5, 195}), slider::part_second_arrow);
    EXPECT_EQ(slider("", 1, 0, 0, 1).scroll_part_at({5, 5}), slider::part_none) << "other styles have no parts";
}

TEST_F(slider_scroll_style_test, presses_page_and_the_release_reports)
{
    auto bar = make_bar(false, 200);
    bar->set_value(0.95);
    ASSERT_TRUE(bar->mouse_event(at(mouse_state::press, {10, 5})));
    EXPECT_EQ(bar->pressed_part(), slider::part_first_arrow);
    EXPECT_NEAR(bar->value(), 0.9, 1e-12);
    EXPECT_TRUE(value_events().empty()) << "the press alone raises nothing";
    ASSERT_TRUE(bar->mouse_event(at(mouse_state::release, {10, 5})));
    EXPECT_EQ(bar->pressed_part(), slider::part_none);
    auto events = value_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_TRUE(events[0].need_remote_update);
    EXPECT_NEAR(events[0].d_value, 0.9, 1e-12);

    // The track after the handle pages by 10 % and stops at 1.
    bar->set_value(0.0);
    ASSERT_TRUE(bar->mouse_event(at(mouse_state::press, {100, 5})));
    EXPECT_NEAR(bar->value(), 0.1, 1e-12);
    bar->mouse_event(at(mouse_state::release, {100, 5}));
    bar->set_value(0.95);
    ASSERT_TRUE(bar->mouse_event(at(mouse_state::press, {190, 5})));
    EXPECT_DOUBLE_EQ(bar->value(), 1.0);
    bar->mouse_event(at(mouse_state::release, {190, 5}));

    // Wheel: forward raises a horizontal bar and lowers a vertical one by 5 %.
    bar->set_value(0.5);
    ASSERT_TRUE(bar->mouse_event(mouse(mouse_state::wheel_forward, {}, {}, mouse_button::middle)));
    EXPECT_NEAR(bar->value(), 0.55, 1e-12);
    auto vertical = make_bar(true, 200);
    vertical->set_value(0.5);
    ASSERT_TRUE(vertical->mouse_event(mouse(mouse_state::wheel_forward, {}, {}, mouse_button::middle)));
    EXPECT_NEAR(vertical->value(), 0.45, 1e-12);
}

TEST_F(slider_scroll_style_test, drag_follows_the_hidden_share_of_the_parent)
{
    // Without parent the drag scale is 1: 20 pixels on a 200-long bar is 0.1.
    auto loose = make_bar(false, 200);
    ASSERT_TRUE(loose->mouse_event(at(mouse_state::press, {30, 5})));
    vglui::mouse_event move = at(mouse_state::drag, {50, 5});
    move.press_position = {30, 5};
    ASSERT_TRUE(loose->mouse_event(move));
    EXPECT_NEAR(loose->value(), 0.1, 1e-12);

    container box("box", 1, true, false, true);
    box.set_size(100, 100);
    box.insert_item(make_painted_item("tall", 2, 50, 400, {1, 1, 1, 1}));
    ASSERT_TRUE(box.vertical_bar_shown());
    const double content = box.content_size().y;
    const double visible = box.item::size().y;
    ASSERT_GT(content, visible);

    auto bar = make_bar(true, 100);
    bar->set_parent(&box);
    EXPECT_NEAR(bar->visible_fraction(), 1.0 - (content - visible) / content, 1e-12);
    ASSERT_TRUE(bar->mouse_event(at(mouse_state::press, {5, 30})));
    move = at(mouse_state::drag, {5, 40});
    move.press_position = {5, 30};
    ASSERT_TRUE(bar->mouse_event(move));
    EXPECT_NEAR(bar->value(), 10.0 / (100.0 * (content - visible) / content), 1e-12);
    bar->mouse_event(at(mouse_state::release, {5, 30}));

    // A horizontal bar the parent does not show has nothing to move: no division by zero.
    auto hidden = make_bar(false, 100);
    hidden->set_parent(&box);
    ASSERT_FALSE(box.horizontal_bar_shown());
    ASSERT_TRUE(hidden->mouse_event(at(mouse_state::press, {30, 5})));
    move = at(mouse_state::drag, {60, 5});
    move.press_position = {30, 5};
    ASSERT_TRUE(hidden->mouse_event(move));
    EXPECT_DOUBLE_EQ(hidden->value(), 0.0);
    hidden->mouse_event(at(mouse_state::release, {30, 5}));
}

TEST_F(slider_scroll_style_test, hover_and_press_colours)
{
    auto bar = make_bar(false, 200);
    ::vesk::test::gl_test_target target(200, 10);
    auto handle_red = [&]() {
        begin_ui_drawing(200, 10);
        bar->draw({0, 0}, 0.25f);
        end_ui_drawing();
        return target.pixel(30, 5).r;
    };
    // alpha 4 x 0.25 = 1: plain colours.
    EXPECT_EQ(handle_red(), 102) << "handle grey 0.4";
    bar->mouse_enter({30, 5});
    EXPECT_EQ(bar->hover_part(), slider::part_handle);
    EXPECT_EQ(handle_red(), 140) << "hover grey 0.55";
    ASSERT_TRUE(bar->mouse_event(at(mouse_state::press, {30, 5})));
    EXPECT_EQ(handle_red(), 137) << "pressed colour 0.5372";
    bar->mouse_event(at(mouse_state::release, {30, 5}));
    EXPECT_EQ(handle_red(), 140);
    bar->mouse_leave();
    EXPECT_EQ(bar->hover_part(), slider::part_none);
    EXPECT_EQ(handle_red(), 102);
    EXPECT_EQ(target.pixel(100, 5).r, 45) << "track in base grey 0.1764";
}

} // namespace
} // namespace vesk::vglui::test
