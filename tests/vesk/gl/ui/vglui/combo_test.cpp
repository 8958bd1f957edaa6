#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using namespace vesk::vglui;
using vesk::vglui::test::vglui_fixture;

class combo_test : public vglui_fixture {
protected:
    std::unique_ptr<combo> make_combo(int32_t entries, int32_t id = 12)
    {
        auto made = std::make_unique<combo>("choose", id);
        made->set_size(100, 18);
        for (int32_t i = 0; i < entries; ++i)
            made->insert_item({"e" + std::to_string(i), 10 * i});
        made->set_selected_index(entries > 0 ? 0 : -1);
        return made;
    }
};

TEST_F(combo_test, entries_selection_setters_and_removal)
{
    combo c("choose", 12);
    EXPECT_EQ(c.type(), type_combo);
    EXPECT_EQ(c.tooltip(), "choose");
    EXPECT_EQ(c.label(), "");
    c.insert_item({"a", 1});
    EXPECT_EQ(c.selected_index(), 0);
    EXPECT_EQ(c.label(), ""); // shown text unchanged until a setter runs
    c.insert_item({"b", 2});
    c.insert_item({"c", 3});
    EXPECT_TRUE(c.set_selected_value(3));
    EXPECT_EQ(c.label(), "c");
    EXPECT_TRUE(c.set_selected_entry(2, "b"));
    EXPECT_FALSE(c.set_selected_entry(2, "c"));
    EXPECT_EQ(c.selected_index(), -1);
    EXPECT_EQ(c.label(), "");
    EXPECT_TRUE(c.set_selected_text("c"));
    c.remove_item(0); // before the selection: the same entry stays selected
    EXPECT_EQ(c.get_selected_text(), "c");
    EXPECT_EQ(c.selected_index(), 1);
    c.remove_item(1);
    EXPECT_EQ(c.selected_index(), -1);
    EXPECT_EQ(c.get_selected_value(), -1);
    c.remove_item(7);
    EXPECT_EQ(c.item_count(), 1);
    c.set_selected_index(9);
    EXPECT_EQ(c.selected_index(), -1);
    EXPECT_EQ(c.get_item(9), nullptr);
}

TEST_F(combo_test, keys_and_wheel_step_and_commit_with_undo)
{
    auto c = make_combo(3);
    c->set_undoable(true);
    EXPECT_TRUE(c->key_event(combo::key_up, key_state::pressed)); // stays on the first, still commits
    EXPECT_TRUE(c->key_event(combo::key_down, key_state::pressed));
    EXPECT_FALSE(c->key_event(combo::key_down, key_state::repeated));
    auto events = host_.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].a_data, 0);
    const event& stepped = events[1];
    EXPECT_EQ(stepped.type, type_combo);
    EXPECT_EQ(stepped.event_type, event_selection_changed);
    EXPECT_EQ(stepped.i_value, 10);
    EXPECT_EQ(stepped.s_value, "e1");
    EXPECT_EQ(stepped.a_data, 1);
    ASSERT_TRUE(stepped.undo_event && stepped.redo_event);
    EXPECT_EQ(stepped.undo_event->a_data, 0);
    EXPECT_EQ(stepped.undo_event->s_value, "e0");
    EXPECT_EQ(stepped.redo_event->a_data, 1);

    // The wheel only with accept_scroll_event: forward selects the previous entry.
    EXPECT_FALSE(c->mouse_event(mouse(mouse_state::wheel_forward, {5, 5}, {5, 5}, mouse_button::middle)));
    c->set_accept_scroll_event(true);
    EXPECT_TRUE(c->mouse_event(mouse(mouse_state::wheel_forward, {5, 5}, {5, 5}, mouse_button::middle)));
    EXPECT_EQ(c->selected_index(), 0);
    c->mouse_event(mouse(mouse_state::wheel_backward, {5, 5}, {5, 5}, mouse_button::middle));
    c->mouse_event(mouse(mouse_state::wheel_backward, {5, 5}, {5, 5}, mouse_button::middle));
    c->mouse_event(mouse(mouse_state::wheel_backward, {5, 5}, {5, 5}, mouse_button::middle));
    EXPECT_EQ(c->selected_index(), 2);
    host_.deliver();

    // Replaying selects silently; the arrow-only style ignores Up and Down.
    event back = stepped;
    c->process_event(back);
    EXPECT_EQ(c->selected_index(), 1);
    c->apply_style(combo::style_down_arrow);
    EXPECT_FALSE(c->key_event(combo::key_down, key_state::pressed));
    EXPECT_TRUE(host_.deliver().empty());

    combo empty("none", 3);
    empty.step_selection(true);
    EXPECT_EQ(empty.selected_index(), -1);
}

TEST_F(combo_test, with_confirmation_the_selection_changes_only_on_ok)
{
    auto c = make_combo(3);
    c->set_confirmation(true, "Switch the output?");
    std::vector<event> confirms;
    std::vector<event> cancels;
    std::string asked;
    c->set_confirmation_hook(
        [&](const std::string& title, const std::string& message, const event& confirm, const event& cancel) {
            asked = title + ": " + message;
            confirms.push_back(confirm);
            cancels.push_back(cancel);
        });
    c->key_event(combo::key_down, key_state::pressed);
    EXPECT_EQ(asked, "Confirmation Box: Switch the output?");
    ASSERT_EQ(confirms.size(), 1u);
    // Nothing changed before the answer, and nothing was sent.
    EXPECT_EQ(c->selected_index(), 0);
    EXPECT_EQ(c->label(), "e0");
    EXPECT_TRUE(host_.deliver().empty());
    EXPECT_EQ(confirms[0].a_data, 1);
    EXPECT_EQ(confirms[0].s_value, "e1");
    EXPECT_EQ(cancels[0].a_data, 0);

    // Cancel: the old entry stays.
    c->process_event(cancels[0]);
    EXPECT_EQ(c->selected_index(), 0);
    // OK: the new one is taken.
    c->process_event(confirms[0]);
    EXPECT_EQ(c->selected_index(), 1);
    EXPECT_EQ(c->label(), "e1");

    // Without any confirmation box nothing changes. (The default hook is a process-wide value that earlier
    // tests of the interface may have installed: it is put aside for this part, or its box would outlive the
    // test in an interface of its own.)
    combo::confirmation_hook installed = std::exchange(combo::default_confirmation_hook(), nullptr);
    auto lone = make_combo(3);
    lone->set_confirmation(true, "?");
    lone->key_event(combo::key_down, key_state::pressed);
    combo::default_confirmation_hook() = std::move(installed);
    EXPECT_EQ(lone->selected_index(), 0);
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(combo_test, the_drop_down_opens_selects_under_the_pointer_and_commits_on_release)
{
    host_.surface_ = {800, 600};
    auto c = make_combo(4);
    c->set_selected_index(2);
    c->set_position(10, 20);
    EXPECT_TRUE(c->mouse_event(mouse(mouse_state::press, {15, 25}, {5, 5})));
    combo::combo_drop_down* drop_down = c->get_drop_down();
    ASSERT_NE(drop_down, nullptr);
    EXPECT_EQ(drop_down->row_count(), 4);
    EXPECT_EQ(drop_down->current_index(), 2);
    EXPECT_EQ(host_.focused_, drop_down);
    ASSERT_NE(host_.pop_up_, nullptr);
    EXPECT_EQ(host_.pop_up_->position(), (point{10, 20 + c->height()})); // below the combo
    EXPECT_GE(drop_down->row_item(0)->width(), 120);

    // Release over row 1: selected in the list, then committed by the combo.
    const point on_row1 = drop_down->row_item(1)->global_position() - drop_down->global_position() + point{3, 3};
    drop_down->mouse_event(mouse(mouse_state::drag, on_row1, on_row1));
    EXPECT_TRUE(drop_down->hover_started());
    drop_down->mouse_event(mouse(mouse_state::release, on_row1, on_row1));
    // The list's event reaches the combo's callback, which commits.
    const auto events = host_.deliver();
    EXPECT_EQ(c->get_drop_down(), nullptr);
    EXPECT_EQ(host_.pop_up_, nullptr);
    EXPECT_EQ(c->selected_index(), 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_combo);
    EXPECT_EQ(events[0].i_value, 10);

    // A second press closes an open drop-down; a hide event closes it without committing.
    c->mouse_event(mouse(mouse_state::press, {15, 25}, {5, 5}));
    c->mouse_event(mouse(mouse_state::press, {15, 25}, {5, 5}));
    EXPECT_EQ(c->get_drop_down(), nullptr);
    c->mouse_event(mouse(mouse_state::press, {15, 25}, {5, 5}));
    event hidden;
    hidden.event_type = event_hide;
    c->on_drop_down_event(hidden);
    EXPECT_EQ(c->get_drop_down(), nullptr);
    EXPECT_TRUE(host_.deliver().empty());

    // Near the bottom it opens above.
    c->set_position(10, 590);
    c->mouse_event(mouse(mouse_state::press, {15, 595}, {5, 5}));
    ASSERT_NE(c->get_drop_down(), nullptr);
    EXPECT_EQ(host_.pop_up_->position().y, 590 - c->get_drop_down()->height());
}

TEST_F(combo_test, text_form_round_trip)
{
    auto c = make_combo(0);
    c->insert_item({"two words", 5});
    c->insert_item({"", 6});
    c->set_selected_index(1);
    c->step_selection(false);
    std::ostringstream out;
    c->save(out);
    EXPECT_NE(out.str().find("<ci> <name>\ntwo words\n</name>\n<id> 5 </id> </ci> "), std::string::npos);

    combo::register_tags();
    std::unique_ptr<item> made(create_item_for_tag("<combo>"));
    auto* loaded = dynamic_cast<combo*>(made.get());
    ASSERT_NE(loaded, nullptr);
    std::istringstream in(out.str() + "tail");
    loaded->load(in);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");
    ASSERT_EQ(loaded->item_count(), 2);
    EXPECT_EQ(loaded->get_item(0)->text, "two words");
    EXPECT_EQ(loaded->get_item(1)->text, "");
    EXPECT_EQ(loaded->get_item(1)->value, 6);
    EXPECT_EQ(loaded->selected_index(), 0);
    EXPECT_EQ(loaded->highlighted_index(), 0);
    EXPECT_EQ(loaded->label(), "two words");
}

TEST_F(combo_test, draws_a_frame_brighter_under_the_pointer)
{
    auto c = make_combo(2);
    c->set_size(40, 16);
    ::vesk::test::gl_test_target target(40, 16);
    begin_ui_drawing(40, 16);
    c->draw({0, 0}, 1.0f);
    const auto frame = target.pixel(0, 8);
    const auto inside = target.pixel(20, 3);
    c->mouse_enter({5, 5});
    glClear(GL_COLOR_BUFFER_BIT);
    c->draw({0, 0}, 1.0f);
    const auto hot = target.pixel(0, 8);
    end_ui_drawing();
    EXPECT_NEAR(frame.r, 178, 2); // 0.7
    EXPECT_NEAR(inside.r, 89, 2); // 0.35
    EXPECT_GT(hot.r, frame.r);
    EXPECT_EQ(c->frame_vertices().size(), 8u);
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

// Through the interface's dispatch, as real input arrives.
class combo_click_test : public vesk::vglui::test::interface_fixture {
protected:
    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        ui_->resize(400, 300);
        auto* panel = new widget("panel", 40, true, false, true, {20, 20});
        panel->set_size(300, 200);
        choice_ = new combo("choose", 41);
        for (int32_t i = 0; i < 4; ++i)
            choice_->insert_item({"e" + std::to_string(i), 10 * i});
        choice_->set_selected_index(0);
        panel->insert_item(choice_);
        choice_->set_size(120, 18);
        ui_->add_container(panel);
        panel->set_alpha(1.0f);
    }

    void send(point at, mouse_state state)
    {
        ui_->update_mouse(at.x, at.y);
        ui_->mouse_event(at.x, at.y, mouse_button::left, state);
        ui_->process_events();
    }

    point centre(const item* it) const { return it->global_position() + point{it->width() / 2, it->height() / 2}; }

    std::vector<event> combo_events() const
    {
        std::vector<event> found;
        for (const event& value : delivered_)
            if (value.type == type_combo && value.event_type == event_selection_changed)
                found.push_back(value);
        return found;
    }

    combo* choice_ = nullptr;
};

TEST_F(combo_click_test, a_click_opens_the_list_until_an_entry_is_clicked)
{
    const point on_combo = centre(choice_);
    send(on_combo, mouse_state::press);
    send(on_combo, mouse_state::release);
    combo::combo_drop_down* drop_down = choice_->get_drop_down();
    ASSERT_NE(drop_down, nullptr); // still open after the release
    EXPECT_EQ(ui_->pop_up(), drop_down->get_parent());
    EXPECT_TRUE(combo_events().empty());

    const point on_entry = centre(drop_down->row_item(2));
    send(on_entry, mouse_state::hover);
    send(on_entry, mouse_state::press);
    send(on_entry, mouse_state::release);
    EXPECT_EQ(choice_->get_drop_down(), nullptr);
    EXPECT_EQ(choice_->selected_index(), 2);
    ASSERT_EQ(combo_events().size(), 1u);
    EXPECT_EQ(combo_events()[0].i_value, 20);

    // A second click on the combo closes an open list without choosing.
    send(on_combo, mouse_state::press);
    send(on_combo, mouse_state::release);
    ASSERT_NE(choice_->get_drop_down(), nullptr);
    send(on_combo, mouse_state::press);
    send(on_combo, mouse_state::release);
    EXPECT_EQ(choice_->get_drop_down(), nullptr);
    EXPECT_EQ(ui_->pop_up(), nullptr);
    EXPECT_EQ(choice_->selected_index(), 2);
    EXPECT_EQ(combo_events().size(), 1u);
}

TEST_F(combo_click_test, press_drag_and_release_on_an_entry_chooses_it)
{
    send(centre(choice_), mouse_state::press);
    combo::combo_drop_down* drop_down = choice_->get_drop_down();
    ASSERT_NE(drop_down, nullptr);
    const point on_entry = centre(drop_down->row_item(3));
    send(on_entry, mouse_state::drag);
    send(on_entry, mouse_state::release);
    EXPECT_EQ(choice_->get_drop_down(), nullptr);
    EXPECT_EQ(choice_->selected_index(), 3);
    ASSERT_EQ(combo_events().size(), 1u);
    EXPECT_EQ(combo_events()[0].i_value, 30);
}

} // namespace
