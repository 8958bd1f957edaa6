// The interface singleton: draw pass, mouse dispatch (hover, press, capture, drag and drop, modal capture),
// key dispatch (focus chain, shortcuts, key states), event delivery, undo and value queries.

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/core/undo_manager.h"
#include "vesk/gl/gl_window_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace vesk::vglui::test {

namespace {

bool is_colour(const ::vesk::test::rgba8& pixel, int r, int g, int b)
{
    auto near = [](int a, int e) { return a >= e - 8 && a <= e + 8; };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

} // namespace

TEST_F(interface_fixture, draw_delivers_item_callbacks_and_events_before_drawing)
{
    probe* p = nullptr;
    panel(10, {20, 20}, {40, 30}, 11, p);
    int delivered_to_item = 0;
    p->it->set_callback([&](const event&) { ++delivered_to_item; });
    p->it->send_event(event(type_custom_item, 11, 3));
    ui_->post_event(event(type_button, 12, 1));

    ui_->set_drawing_disabled(true);
    ui_->draw();
    EXPECT_EQ(delivered_to_item, 1);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].id, 12);
    EXPECT_EQ(ui_->frame_count(), 1u);

    ui_->draw();
    EXPECT_EQ(delivered_to_item, 1) << "an event is delivered exactly once";
}

TEST_F(interface_fixture, hover_and_press_are_drawn_and_the_press_gives_focus)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());
    probe* p = nullptr;
    panel(10, {20, 20}, {40, 30}, 11, p);

    EXPECT_TRUE(is_colour(frame_pixel(target, 30, 30), 0, 0, 255)) << frame_pixel(target, 30, 30);
    EXPECT_TRUE(ui_->ui_program_loaded()) << "the pass draws with the UI program";
    ui_->update_mouse(30, 30);
    EXPECT_EQ(ui_->hovered_item(), p->it);
    EXPECT_TRUE(is_colour(frame_pixel(target, 30, 30), 0, 255, 0)) << frame_pixel(target, 30, 30);
    EXPECT_TRUE(is_colour(frame_pixel(target, 5, 5), 0, 0, 0));

    EXPECT_TRUE(ui_->mouse_event(30, 30, mouse_button::left, mouse_state::press));
    EXPECT_EQ(ui_->focused_item(), p->it);
    ASSERT_EQ(p->records.size(), 1u);
    EXPECT_EQ(p->records[0].state, mouse_state::press);
    EXPECT_EQ(p->records[0].local_position, point(6, 6)); // (30, 30) - panel (20, 20) - item (4, 4)
    EXPECT_TRUE(is_colour(frame_pixel(target, 30, 30), 255, 0, 0));

    // The focused item captures the drag, even outside its rectangle, and the release.
    ui_->mouse_event(150, 120, mouse_button::none, mouse_state::unset);
    ui_->mouse_event(150, 120, mouse_button::left, mouse_state::release);
    ASSERT_EQ(p->records.size(), 3u);
    EXPECT_EQ(p->records[1].state, mouse_state::drag);
    EXPECT_EQ(p->records[2].state, mouse_state::release);
    EXPECT_EQ(p->records[2].press_local_position, point(6, 6));
}

TEST_F(interface_fixture, a_second_button_during_a_drag_is_ignored_and_a_click_on_nothing_reaches_the_listener)
{
    probe* p = nullptr;
    panel(10, {20, 20}, {40, 30}, 11, p);
    std::vector<mouse_data> heard;
    ui_->set_mouse_listener(std::function<void(const mouse_data&)>([&](const mouse_data& d) { heard.push_back(d); }));
    ui_->mouse_event(30, 30, mouse_button::left, mouse_state::press);
    EXPECT_FALSE(ui_->mouse_event(30, 30, mouse_button::right, mouse_state::press));
    EXPECT_EQ(p->records.size(), 1u);
    ui_->mouse_event(30, 30, mouse_button::left, mouse_state::release);

    ui_->mouse_event(180, 140, mouse_button::left, mouse_state::press);
    EXPECT_EQ(ui_->focused_item(), nullptr);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().mouse_item_id, no_item_mouse_id);
}

TEST_F(interface_fixture, drag_and_drop_reaches_the_accepting_item_and_survives_leaving_the_window)
{
    probe* source = nullptr;
    probe* target_probe = nullptr;
    panel(10, {10, 10}, {40, 30}, 11, source);
    panel(20, {100, 10}, {40, 30}, 21, target_probe);
    target_probe->it->set_accept_drop(true, {11}, {});
    source->on_mouse = [this](const vglui::mouse_event& mouse) {
        if (mouse.state == mouse_state::drag && !ui_->is_dragging()) {
            drag_data drag;
            drag.source_id = 11;
            drag.item_id = 7;
            ui_->start_drag(drag);
        }
    };

    ui_->mouse_event(20, 20, mouse_button::left, mouse_state::press);
    ui_->mouse_event(30, 20, mouse_button::none, mouse_state::unset); // starts the drag
    ASSERT_TRUE(ui_->is_dragging());
    EXPECT_FALSE(ui_->start_drag(drag_data{})) << "a second drag is refused";
    ui_->mouse_event(110, 20, mouse_button::none, mouse_state::unset);
    EXPECT_EQ(ui_->drop_target(), target_probe->it);
    EXPECT_TRUE(ui_->drop_accepted());
    ui_->mouse_event(110, 20, mouse_button::left, mouse_state::release);
    EXPECT_FALSE(ui_->is_dragging());
    ASSERT_FALSE(delivered_.empty());
    EXPECT_EQ(delivered_.back().event_type, event_drop);
    EXPECT_EQ(delivered_.back().id, 21);
    EXPECT_EQ(delivered_.back().caller_id, 7);

    // A drag that leaves the window and is released there drops nothing and ends cleanly.
    delivered_.clear();
    ui_->mouse_event(20, 20, mouse_button::left, mouse_state::press);
    ui_->mouse_event(30, 20, mouse_button::none, mouse_state::unset);
    ASSERT_TRUE(ui_->is_dragging());
    ui_->mouse_event(110, 20, mouse_button::none, mouse_state::unset);
    ui_->mouse_event(-500, -400, mouse_button::none, mouse_state::unset);
    EXPECT_EQ(ui_->drop_target(), nullptr);
    ui_->mouse_event(-500, -400, mouse_button::left, mouse_state::release);
    EXPECT_FALSE(ui_->is_dragging());
    for (const event& e : delivered_)
        EXPECT_NE(e.event_type, event_drop);
}

TEST_F(interface_fixture, items_removed_during_input_are_forgotten)
{
    probe* p = nullptr;
    widget* w = panel(10, {20, 20}, {40, 30}, 11, p);
    int late_callbacks = 0;
    p->it->set_callback([&](const event&) { ++late_callbacks; });
    // The item raises an event, then its whole window goes away inside the same press.
    p->on_mouse = [this, w, p](const vglui::mouse_event&) {
        p->it->send_event(event(type_custom_item, 11, 1));
        ui_->remove_container(w, true);
    };
    ui_->update_mouse(30, 30);
    EXPECT_TRUE(ui_->mouse_event(30, 30, mouse_button::left, mouse_state::press));
    EXPECT_EQ(late_callbacks, 0);
    EXPECT_EQ(ui_->focused_item(), nullptr);
    EXPECT_EQ(ui_->hovered_item(), nullptr);
    EXPECT_TRUE(ui_->containers().empty());
    // Further input and a frame run on an empty interface.
    ui_->mouse_event(31, 31, mouse_button::none, mouse_state::unset);
    ui_->mouse_event(31, 31, mouse_button::left, mouse_state::release);
    EXPECT_FALSE(ui_->key_event(65, gl::key_action::down));
    ui_->draw();
}

TEST_F(interface_fixture, modal_message_box_captures_mouse_and_shortcuts)
{
    probe* below = nullptr;
    panel(10, {10, 10}, {60, 60}, 11, below);
    probe* in_box = nullptr;
    widget* box = panel(30, {120, 80}, {30, 20}, 31, in_box);
    ui_->remove_container(box, false);
    ui_->show_message_box(box, true, false);
    EXPECT_TRUE(ui_->is_modal());
    EXPECT_EQ(ui_->focused_item(), box);

    ui_->mouse_event(20, 20, mouse_button::left, mouse_state::press);
    ui_->mouse_event(20, 20, mouse_button::left, mouse_state::release);
    EXPECT_TRUE(below->records.empty()) << "nothing below a modal box receives the mouse";
    EXPECT_EQ(ui_->focused_item(), box);

    ui_->add_global_shortcut(key_shortcut("Blocked", "Global", 66, false, false, false, 500, 2, false));
    ui_->add_global_shortcut(key_shortcut("Allowed", "Global", 67, false, false, false, 501, 2, true));
    delivered_.clear();
    EXPECT_FALSE(ui_->key_event(66, gl::key_action::down));
    ui_->key_event(66, gl::key_action::up);
    EXPECT_TRUE(ui_->key_event(67, gl::key_action::down));
    ui_->key_event(67, gl::key_action::up);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].id, 501);

    // Closing the box ends the capture on the next frames.
    box->set_visible_in_place(false);
    box->set_alpha(0.0f);
    for (int i = 0; i < 3; ++i)
        ui_->draw();
    EXPECT_FALSE(ui_->is_modal());
    EXPECT_TRUE(ui_->message_boxes().empty());
    ui_->mouse_event(20, 20, mouse_button::left, mouse_state::press);
    EXPECT_EQ(below->records.size(), 1u);
}

TEST_F(interface_fixture, dim_follows_the_modal_box_by_tenths)
{
    probe* p = nullptr;
    widget* box = panel(30, {120, 80}, {30, 20}, 31, p);
    ui_->remove_container(box, false);
    ui_->show_message_box(box, true, false);
    for (int i = 0; i < 7; ++i)
        ui_->draw();
    EXPECT_NEAR(ui_->dim(), 0.7f, 1e-5);
    ui_->draw();
    EXPECT_NEAR(ui_->dim(), 0.7f, 1e-5);
}

TEST_F(interface_fixture, keys_walk_the_focus_chain_then_the_front_container_then_global_shortcuts)
{
    probe* p = nullptr;
    widget* w = panel(10, {20, 20}, {40, 30}, 11, p);
    w->set_string_id("panel_10");
    ui_->mouse_event(30, 30, mouse_button::left, mouse_state::press);
    ui_->mouse_event(30, 30, mouse_button::left, mouse_state::release);
    ASSERT_EQ(ui_->focused_item(), p->it);

    ui_->add_shortcut(10, key_shortcut("Local", "Panel", 83, true, false, false, 700, 2, false));
    ui_->add_global_shortcut(key_shortcut("Global", "Global", 83, true, false, false, 800, 2, false));
    ui_->add_global_shortcut(key_shortcut("Other", "Global", 84, false, false, false, 801, 2, false));

    modifiers_.ctrl = true;
    ui_->key_event(17, gl::key_action::down);
    delivered_.clear();
    EXPECT_TRUE(ui_->key_event(83, gl::key_action::down));
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].event_type, event_shortcut_key);
    EXPECT_EQ(delivered_[0].id, 700) << "the focused item's container list comes before the global list";
    EXPECT_EQ(delivered_[0].string_id, "panel_10");
    EXPECT_EQ(delivered_[0].i_value, 83);
    EXPECT_EQ(delivered_[0].a_data, 1.0);
    // Holding the key repeats: a press-only shortcut does not fire again.
    delivered_.clear();
    EXPECT_EQ(ui_->key_state(), key_state::pressed);
    ui_->key_event(83, gl::key_action::down);
    EXPECT_EQ(ui_->key_state(), key_state::repeated);
    EXPECT_TRUE(delivered_.empty());
    ui_->key_event(83, gl::key_action::up);
    EXPECT_EQ(ui_->key_state(), key_state::released);

    // Ctrl+Shift+S does not match Ctrl+S; a key without any handler is simply not taken.
    modifiers_.shift = true;
    EXPECT_FALSE(ui_->key_event(83, gl::key_action::down));
    ui_->key_event(83, gl::key_action::up);
    modifiers_ = {};
    ui_->key_event(17, gl::key_action::up);
    EXPECT_FALSE(ui_->key_event(90, gl::key_action::down));
    ui_->key_event(90, gl::key_action::up);
    EXPECT_TRUE(ui_->key_event(84, gl::key_action::down));
    ui_->key_event(84, gl::key_action::up);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].id, 801);
    EXPECT_EQ(ui_->get_shortcuts(700).size(), 1u);
}

TEST_F(interface_fixture, a_throwing_handler_loses_only_its_event)
{
    int calls = 0;
    ui_->set_event_handler([&](const event& value) {
        ++calls;
        if (value.id == 1)
            throw std::runtime_error("handler failure");
        delivered_.push_back(value);
    });
    ui_->post_event(event(type_button, 1, 1));
    ui_->post_event(event(type_button, 2, 1));
    EXPECT_NO_THROW(ui_->draw());
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].id, 2);
    EXPECT_EQ(ui_->failed_deliveries(), 1u);

    // The same for an item's own callback.
    probe* p = nullptr;
    panel(10, {20, 20}, {40, 30}, 11, p);
    p->it->set_callback([](const event&) { throw std::logic_error("item failure"); });
    p->it->send_event(event(type_custom_item, 11, 1));
    EXPECT_NO_THROW(ui_->process_pending_events());
    EXPECT_EQ(ui_->failed_deliveries(), 2u);
}

TEST_F(interface_fixture, events_raised_while_delivering_come_right_after_their_cause)
{
    std::vector<int> order;
    ui_->set_event_handler([&](const event& value) {
        order.push_back(value.id);
        if (value.id == 1)
            ui_->post_event(event(type_button, 3, 1));
    });
    ui_->post_event(event(type_button, 1, 1));
    ui_->post_event(event(type_button, 2, 1));
    ui_->post_event(event(type_button, invalid_id, 1));
    ui_->process_pending_events();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST_F(interface_fixture, value_queries_report_not_found_when_the_resolver_declines)
{
    ui_->set_value_resolver([](event& asked) {
        asked.d_value = 0.25;
        asked.b_value = true;
        asked.a_data = 5;
        asked.b_data = 6;
        return asked.id == 42;
    });
    double value = -1.0;
    bool flag = false;
    double x = -1, y = -1;
    EXPECT_FALSE(ui_->get_slider_value(41, "", value));
    EXPECT_FALSE(ui_->get_toggle_value(41, "", flag));
    EXPECT_FALSE(ui_->get_slider_ltc_value(41, "", value));
    EXPECT_FALSE(ui_->get_slider_2d_value(41, "", x, y));
    EXPECT_EQ(value, -1.0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(x, -1.0);
    EXPECT_TRUE(ui_->get_slider_value(42, "", value));
    EXPECT_EQ(value, 0.25);
    EXPECT_TRUE(ui_->get_toggle_value(42, "", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ui_->get_slider_2d_value(42, "", x, y));
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(y, 6.0);
}

TEST_F(interface_fixture, undoable_events_are_recorded_and_undo_replays_the_old_value)
{
    undo_manager* manager = undo_manager::instance();
    manager->clear();
    probe* p = nullptr;
    panel(10, {20, 20}, {40, 30}, 11, p);
    event change(type_custom_item, 11, 0.7);
    change.event_type = event_value_changed;
    change.undo_event = std::make_unique<event>(type_custom_item, 11, 0.2);
    change.redo_event = std::make_unique<event>(type_custom_item, 11, 0.7);
    ui_->post_event(change);
    ui_->process_pending_events();
    ASSERT_EQ(manager->undo_count(), 1u);
    EXPECT_EQ(manager->undo_stack().back()->name(), "vglui_action");

    delivered_.clear();
    manager->undo();
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].d_value, 0.2);
    delivered_.clear();
    manager->redo();
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].d_value, 0.7);

    // A cue trigger records nothing; neither does a disabled undo manager.
    manager->clear();
    event cue = change;
    cue.cue_trigger = true;
    ui_->send_event(cue);
    manager->is_enable_ = false;
    ui_->send_event(change);
    manager->is_enable_ = true;
    EXPECT_EQ(manager->undo_count(), 0u);
    manager->clear();
}

TEST_F(interface_fixture, leaving_full_screen_defers_the_event_until_the_next_frame_update)
{
    if (!ui_->is_fullscreen())
        ui_->restore_fullscreen();
    event open_dialog(type_button, 90, 1);
    EXPECT_TRUE(ui_->disable_fullscreen(open_dialog));
    EXPECT_FALSE(ui_->disable_fullscreen(open_dialog));
    EXPECT_EQ(ui_->deferred_event_count(), 1u);
    ui_->draw();
    EXPECT_TRUE(delivered_.empty()) << "held until the application's frame update";
    ui_->release_deferred_events();
    ui_->draw();
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].id, 90);
    EXPECT_TRUE(ui_->is_fullscreen());
    EXPECT_FALSE(ui_->restore_fullscreen());
}

TEST_F(interface_fixture, brightness_below_one_darkens_the_interface)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    probe* p = nullptr;
    panel(10, {20, 20}, {40, 30}, 11, p);
    ui_->set_global_brightness(0.5f);
    const auto pixel = frame_pixel(target, 30, 30);
    EXPECT_TRUE(is_colour(pixel, 0, 0, 128)) << pixel;
    ui_->set_global_brightness(1.0f);
    EXPECT_TRUE(is_colour(frame_pixel(target, 30, 30), 0, 0, 255));
}

TEST_F(interface_fixture, the_input_lock_is_shown_in_the_status_bar_while_it_lasts)
{
    auto* bar = new status_bar("", 316);
    ui_->set_status_bar(bar);
    bar->set_middle_text("working");
    gl::gl_window_manager* windows = gl::gl_window_manager::instance();
    windows->set_input_locked(true);
    ui_->draw();
    EXPECT_EQ(bar->section(1)->label(), vglui_interface::input_locked_text);
    windows->set_input_locked(false);
    ui_->draw();
    EXPECT_EQ(bar->section(1)->label(), "working");
}

TEST_F(interface_fixture, zoom_pan_and_scale_map_window_points)
{
    ui_->resize(1000, 800);
    ui_->set_scale(2.0f);
    EXPECT_EQ(ui_->scale_offset(), point(250, 200));
    EXPECT_EQ(ui_->to_interface({200, 200}), point(100, 100));
    ui_->set_scale(0.5f);
    EXPECT_EQ(ui_->scale(), 1.0f);
    ui_->set_zoom(5.0f);
    EXPECT_EQ(ui_->zoom(), 1.0f);

    // Alt + wheel backward from 0.95 gives 1.05, snapped to exactly 1.
    ui_->set_zoom(0.95f);
    modifiers_.alt = true;
    EXPECT_TRUE(ui_->mouse_event(500, 400, mouse_button::none, mouse_state::wheel_backward));
    EXPECT_EQ(ui_->zoom(), 1.0f);
    EXPECT_FALSE(ui_->view_transformed());
}

TEST_F(interface_fixture, services_keep_containers_on_screen_and_replace_equal_shortcuts)
{
    probe* p = nullptr;
    widget* w = panel(10, {0, 0}, {292, 30}, 11, p);
    ui_->resize(1000, 800);
    w->set_position(900, 100);
    ui_->keep_containers_on_screen();
    EXPECT_EQ(w->position(), point(1000 - w->width(), 100));
    w->set_position(-20, 5);
    ui_->keep_containers_on_screen();
    EXPECT_EQ(w->position(), point(0, 5));

    ui_->add_global_shortcut(key_shortcut("A", "Global", 70, true, false, false, 1, 2, false));
    ui_->add_global_shortcut(key_shortcut("B", "Global", 71, true, false, false, 2, 2, false));
    ui_->add_global_shortcut(key_shortcut("C", "Global", 70, true, false, false, 3, 6, false));
    ui_->add_global_shortcut(key_shortcut("D", "Global", 70, true, false, false, 4, 8, false));
    ASSERT_EQ(ui_->global_shortcuts().size(), 3u);
    EXPECT_EQ(ui_->global_shortcuts()[1].event_id, 3);
    EXPECT_EQ(ui_->global_shortcuts()[2].event_id, 4);

    std::ostringstream text;
    const double m[3][4] = {{1, 2, 3, 4}, {5, std::nan(""), 7, 8}, {9, 10, 11, 12}};
    write_matrix3x4(text, m);
    EXPECT_EQ(text.str(), "1 2 3 4\n5 0 7 8\n9 10 11 12");
}

} // namespace vesk::vglui::test
