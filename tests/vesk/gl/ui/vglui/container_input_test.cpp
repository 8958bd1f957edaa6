#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

namespace vesk::vglui::test {
namespace {

using container_input_test = vglui_fixture;

TEST_F(container_input_test, hit_test_routes_to_the_front_most_item)
{
    widget top("top", 1, true, true, false);
    top.set_size(200, 150);
    auto* back = make_painted_item("back", 10, 50, 50, {1, 0, 0, 1});
    auto* front = make_painted_item("front", 11, 50, 50, {0, 1, 0, 1});
    top.insert_item(back);
    top.insert_item(front);
    back->set_position(20, 30);
    front->set_position(40, 40);
    const item_filter filter;
    EXPECT_EQ(top.get_item_at({45, 45}, filter), front);
    EXPECT_EQ(top.get_item_at({25, 35}, filter), back);
    EXPECT_EQ(top.get_item_at({5, 8}, filter), &top);     // the title bar
    EXPECT_EQ(top.get_item_at({150, 120}, filter), &top); // empty content
    EXPECT_EQ(top.get_item_at({250, 20}, filter), nullptr);
    front->set_accept_focus(false);
    EXPECT_EQ(top.get_item_at({45, 45}, filter), back);
    EXPECT_EQ(top.get_item_at({85, 85}, filter), &top);
    EXPECT_EQ(top.get_item_at({45, 45}, item_filter{false, true, false}), front);
    EXPECT_EQ(top.get_item_at({45, 45}, item_filter{true, true, false}), &top);

    top.minimize();
    EXPECT_EQ(top.get_item_at({45, 45}, filter), nullptr);
    EXPECT_EQ(top.get_item_at({45, 8}, filter), &top);
}

TEST_F(container_input_test, scrolled_children_are_hit_where_they_are_drawn)
{
    widget box("", 1, true, false, true);
    box.set_size(100, 100);
    auto* top_child = make_painted_item("a", 10, 50, 98, {1, 0, 0, 1});
    auto* bottom_child = make_painted_item("b", 11, 50, 98, {0, 0, 1, 1});
    box.insert_item(top_child);
    box.insert_item(bottom_child);
    ASSERT_TRUE(box.vertical_bar_shown());
    box.set_vertical_scroll(1.0);
    EXPECT_EQ(box.get_item_at({20, 50}, item_filter{}), bottom_child);
    EXPECT_EQ(box.get_item_at({95, 50}, item_filter{}), box.vertical_bar());

    // The wheel over the content scrolls back towards the start.
    EXPECT_TRUE(box.mouse_event(mouse(mouse_state::wheel_forward, {20, 50}, {20, 50})));
    EXPECT_LT(box.vertical_scroll(), 1.0);
    box.set_vertical_scroll(0.0);
    EXPECT_FALSE(box.mouse_event(mouse(mouse_state::wheel_forward, {20, 50}, {20, 50})));
    ASSERT_FALSE(host_.mouse_data_.empty());
    EXPECT_EQ(host_.mouse_data_.back().mouse_item_id, 1);
    EXPECT_EQ(host_.mouse_data_.back().mouse_state, to_code(mouse_state::wheel_forward));
}

TEST_F(container_input_test, title_buttons_close_minimise_and_fold)
{
    widget box("box", 3, true, true, false);
    box.set_size(200, 100);
    // Buttons from the right: close (x 184..200), minimise (168..184).
    EXPECT_TRUE(box.mouse_event(mouse(mouse_state::press, {190, 8}, {190, 8})));
    box.mouse_event(mouse(mouse_state::release, {100, 60}, {100, 60}));
    EXPECT_TRUE(box.visible_flag());

    box.mouse_event(mouse(mouse_state::press, {100, 8}, {100, 8}));
    box.mouse_event(mouse(mouse_state::release, {190, 8}, {190, 8}));
    EXPECT_FALSE(box.visible_flag());
    box.show();

    box.mouse_event(mouse(mouse_state::release, {175, 8}, {175, 8}));
    EXPECT_TRUE(box.is_minimized());
    box.mouse_event(mouse(mouse_state::double_click, {50, 8}, {50, 8}));
    EXPECT_FALSE(box.is_minimized());

    auto* folded = make_painted_item("f", 30, 20, 20, {1, 1, 1, 1});
    box.insert_item(folded);
    box.set_fold_items(true, {folded});
    ASSERT_TRUE(box.fold_enabled());
    box.mouse_event(mouse(mouse_state::release, {155, 8}, {155, 8}));
    EXPECT_FALSE(folded->visible_flag());
    box.set_fold_items(true, {});
    EXPECT_TRUE(box.fold_enabled());
    box.set_fold_items(false, {});
    EXPECT_FALSE(box.fold_enabled());

    const std::vector<event> events = host_.deliver();
    std::vector<int32_t> kinds;
    for (const event& value : events)
        kinds.push_back(value.event_type);
    EXPECT_EQ(kinds, (std::vector<int32_t>{event_close, event_minimize, event_restore, event_fold}));
    EXPECT_EQ(events[0].id, 3);
    EXPECT_EQ(events[0].s_value, "box");
    EXPECT_EQ(events[0].a_data, 200.0);
}

TEST_F(container_input_test, ctrl_f4_closes_only_without_other_modifiers)
{
    widget box("box", 3, true, true, false);
    host_.modifiers_ = {true, false, true};
    EXPECT_FALSE(box.key_event(key_f4, key_state::pressed));
    EXPECT_TRUE(box.visible_flag());
    host_.modifiers_ = {true, false, false};
    EXPECT_TRUE(box.key_event(key_f4, key_state::pressed));
    EXPECT_FALSE(box.visible_flag());
}

TEST_F(container_input_test, moving_snaps_to_other_windows)
{
    widget fixed_window("a", 1, true, true, false, {300, 100});
    widget moving("b", 2, true, true, false, {0, 100});
    fixed_window.set_size(100, 100);
    moving.set_size(100, 100);
    host_.containers_ = {&fixed_window, &moving};

    struct snap_case {
        int32_t drag_x;
        int32_t expected_x;
    };
    // Left edge 7 px right of the other's right edge (400): snaps; at 10 px nothing snaps.
    const snap_case cases[] = {{407, 400}, {410, 410}, {197, 200}, {203, 200}};
    for (const snap_case& c : cases) {
        moving.set_position(0, 100);
        ASSERT_TRUE(moving.mouse_event(mouse(mouse_state::press, {10, 105}, {10, 5})));
        vglui::mouse_event drag = mouse(mouse_state::drag, {10 + c.drag_x, 105}, {10, 5});
        drag.press_position = {10, 105};
        EXPECT_TRUE(moving.mouse_event(drag));
        EXPECT_EQ(moving.position().x, c.expected_x) << c.drag_x;
        moving.mouse_event(mouse(mouse_state::release, {0, 0}, {-1000, -1000}));
        EXPECT_FALSE(moving.is_moving());
    }
}

TEST_F(container_input_test, resizing_from_a_left_corner_keeps_the_position)
{
    widget box("box", 3, true, true, false, {50, 50});
    box.set_min_size(0, 0);
    box.set_size(200, 100);
    box.set_resizable(true);
    box.set_resize_corner(policy_bottom_left);
    ASSERT_TRUE(box.mouse_event(mouse(mouse_state::press, {55, 145}, {5, 95})));
    vglui::mouse_event drag = mouse(mouse_state::drag, {35, 165}, {-15, 115});
    drag.press_position = {55, 145};
    box.mouse_event(drag);
    EXPECT_EQ(box.size(), point(220, 120));
    EXPECT_EQ(box.position(), point(50, 50));
    // A drag far outside the window is only a large size, clamped to the limits.
    drag.position = {-100000, 100000};
    box.set_max_size(1000, 1000);
    box.mouse_event(drag);
    EXPECT_EQ(box.size(), point(1000, 1000));
    box.mouse_event(mouse(mouse_state::release, {-100000, 100000}, {0, 0}));
    EXPECT_FALSE(box.is_resizing());
}

TEST_F(container_input_test, focus_loss_hides_a_closing_container)
{
    widget outside("outside", 1, true, false, true);
    widget pop("pop", 2, true, false, true);
    auto* inside = make_painted_item("in", 3, 10, 10, {1, 1, 1, 1});
    pop.insert_item(inside);
    pop.set_close_on_focus_loss(true);
    EXPECT_FALSE(pop.visible_flag());
    pop.show();
    host_.set_focus(inside);
    host_.set_focus(&pop);
    EXPECT_TRUE(pop.visible_flag());
    host_.set_focus(&outside);
    EXPECT_FALSE(pop.visible_flag());
    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_hide);
}

TEST_F(container_input_test, custom_item_callbacks)
{
    custom_item bare("c", 4);
    EXPECT_FALSE(bare.mouse_event(mouse(mouse_state::press, {0, 0}, {0, 0})));
    bare.draw({0, 0}, 1.0f);

    widget top("top", 1, true, false, true, {30, 40});
    auto* it = new custom_item("c", 5);
    it->set_size(20, 10);
    point drawn_at{-1, -1};
    it->set_draw_callback([&drawn_at](int32_t, const std::string&, int32_t x, int32_t y, int32_t, int32_t, float) {
        drawn_at = {x, y};
    });
    auto seen_state = static_cast<mouse_state>(-100);
    it->set_mouse_callback([&seen_state](int32_t id, const std::string&, const vglui::mouse_event& m) {
        seen_state = m.state;
        return id == 5;
    });
    top.insert_item(it);
    begin_ui_drawing(64, 64);
    top.draw(top.position(), 1.0f);
    end_ui_drawing();
    EXPECT_EQ(drawn_at, top.position() + it->position());
    EXPECT_TRUE(it->mouse_event(mouse(mouse_state::release, {0, 0}, {0, 0})));
    EXPECT_EQ(seen_state, mouse_state::release);
}

TEST_F(container_input_test, items_removed_during_input_leave_nothing_dangling)
{
    auto* top = new widget("top", 1, true, false, true);
    auto* child = make_painted_item("c", 2, 10, 10, {1, 1, 1, 1});
    top->insert_item(child);
    host_.containers_ = {top};
    host_.set_focus(child);
    host_.hovered_ = child;
    host_.pop_up_ = top;
    int calls = 0;
    child->set_callback([&calls](const event&) { ++calls; });
    child->send_rename_event();
    top->set_callback([&calls](const event&) { ++calls; });
    top->send_rename_event();
    // The whole window goes in the same frame.
    delete top;
    EXPECT_EQ(host_.focused_item(), nullptr);
    EXPECT_EQ(host_.hovered_item(), nullptr);
    EXPECT_EQ(host_.pop_up(), nullptr);
    EXPECT_TRUE(host_.containers_.empty());
    host_.deliver();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace vesk::vglui::test
