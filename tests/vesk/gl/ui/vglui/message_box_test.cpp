// Message boxes on the real interface: answers by key and by mouse through the interface's dispatch, the
// order and content of the events, one answer per box, the drawn box and its removal after the fade-out, and
// the confirmation boxes of confirming buttons and combos.

#include "vesk/gl/ui/vglui/message_box.h"

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::vglui::test {

namespace {

class message_box_test : public interface_fixture {
protected:
    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        // Tests of other classes replace the presenters; these tests need the message-box ones.
        install_confirmation_presenters();
    }

    // The events of the application's handler of one kind from one id.
    std::vector<event> events_of(int32_t id, int32_t type) const
    {
        std::vector<event> found;
        for (const event& value : delivered_)
            if (value.id == id && value.type == type)
                found.push_back(value);
        return found;
    }

    // A left click at an item's centre, through the interface's mouse dispatch.
    void click(const item& target)
    {
        const point at = target.global_position() + point(target.width() / 2, target.height() / 2);
        ui_->update_mouse(at.x, at.y);
        ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::press);
        ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::release);
    }

    void press(int32_t key)
    {
        ui_->key_event(key, gl::key_action::down);
        ui_->key_event(key, gl::key_action::up);
    }

    // A top-level panel for controls, sized by its content.
    widget* holder()
    {
        auto* w = new widget("controls", 10, true, false, true, {10, 10});
        ui_->add_container(w);
        w->set_alpha(1.0f);
        return w;
    }

    // The buttons of a box's row, in order.
    static std::vector<button*> buttons_of(const message_box& box)
    {
        std::vector<button*> found;
        if (!box.button_row())
            return found;
        for (item* it : box.button_row()->items())
            found.push_back(dynamic_cast<button*>(it));
        return found;
    }

    // Frames until the closed boxes are gone (the fade-out runs on the test clock).
    void fade_out()
    {
        for (int i = 0; i < 4; ++i) {
            now_ += 200;
            ui_->draw();
        }
    }

    // Non-black pixels inside a rectangle of the drawn frame.
    static int lit_pixels(const ::vesk::test::gl_test_target& target, point from, point size)
    {
        int lit = 0;
        for (int32_t y = from.y; y < from.y + size.y; ++y)
            for (int32_t x = from.x; x < from.x + size.x; ++x) {
                if (x < 0 || y < 0 || x >= surface_width || y >= surface_height)
                    continue;
                const auto pixel = target.pixel(x, surface_height - 1 - y);
                if (pixel.r + pixel.g + pixel.b > 30)
                    ++lit;
            }
        return lit;
    }
};

event tagged_event(int32_t id, const std::string& text)
{
    event value(type_button, id);
    value.event_type = event_button_pressed;
    value.s_value = text;
    return value;
}

} // namespace

TEST_F(message_box_test, construction_skips_empty_captions_and_lays_out_text_content_and_row)
{
    auto* content = new label("content", 5);
    message_box box("Pick", "first\nsecond\nthird", 700, {0, 0}, true, button_definition("", 1, event(), -1),
                    button_definition("B", 2, event(), -1), button_definition("", 3, event(), -1),
                    button_definition("D", 4, event(), -1), content);
    EXPECT_EQ(box.type(), type_message_box);
    EXPECT_EQ(box.label(), "Pick");
    EXPECT_EQ(box.margin(), 10);
    EXPECT_EQ(box.item_spacing(), 10);
    EXPECT_FALSE(box.closable());
    EXPECT_FALSE(box.minimizable());
    ASSERT_EQ(box.item_count(), 3);
    EXPECT_EQ(box.item_at(0), box.text_label());
    EXPECT_EQ(box.item_at(1), content);
    EXPECT_EQ(box.item_at(2), box.button_row());
    ASSERT_NE(box.text_label(), nullptr);
    EXPECT_EQ(box.text_label()->lines().size(), 3u) << "two line feeds give three lines";
    EXPECT_EQ(box.text_label()->id(), invalid_id);
    const auto buttons = buttons_of(box);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->label(), "B");
    EXPECT_EQ(buttons[1]->label(), "D");
    EXPECT_EQ(buttons[0]->id(), invalid_id);

    // No text: no label; no caption at all: one "Ok" answering 0.
    message_box bare_answers("Empty", "", 701, {0, 0}, false, button_definition(), nullptr);
    ASSERT_EQ(bare_answers.item_count(), 1);
    EXPECT_EQ(bare_answers.text_label(), nullptr);
    const auto only = buttons_of(bare_answers);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0]->label(), "Ok");
    EXPECT_EQ(bare_answers.definition(1)->value, 0);

    // The bare constructor adds nothing until the derived dialog builds its row.
    message_box derived_base("Dialog", 702, {5, 6}, true);
    EXPECT_EQ(derived_base.item_count(), 0);
    EXPECT_EQ(derived_base.title(), "Dialog");
    EXPECT_TRUE(derived_base.text().empty());
    EXPECT_EQ(derived_base.definition(0), nullptr);
    EXPECT_EQ(derived_base.definition(5), nullptr);
}

TEST_F(message_box_test, mouse_answer_is_drawn_sent_once_and_the_box_fades_away)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());
    auto* box = new message_box("Pick", "Which one?", 700, {20, 20}, true, button_definition("", 1, event(), -1),
                                button_definition("B", 2, event(), -1), button_definition("", 3, event(), -1),
                                button_definition("D", 4, tagged_event(42, "fourth"), -1), nullptr);
    message_box::show(box, false);
    EXPECT_TRUE(ui_->is_modal());
    EXPECT_EQ(ui_->focused_item(), box);
    frame_pixel(target, 0, 0);
    const point place = box->global_position();
    const point extent = box->size();
    EXPECT_GT(lit_pixels(target, place, extent), extent.x * extent.y / 4) << "the box is drawn";
    EXPECT_EQ(lit_pixels(target, {place.x + extent.x + 2, 0}, {surface_width, surface_height}), 0)
        << "nothing is drawn beside the box";

    const auto buttons = buttons_of(*box);
    ASSERT_EQ(buttons.size(), 2u);
    click(*buttons[1]);
    EXPECT_FALSE(box->is_open());
    EXPECT_FALSE(box->visible_flag());
    // A second click and an Enter after the answer change nothing (the box is still there until the
    // next frame removes it).
    click(*buttons[1]);
    click(*buttons[0]);
    press(13);
    ui_->draw();
    // The definition's event first, then the box's answer.
    ASSERT_EQ(delivered_.size(), 2u);
    EXPECT_EQ(delivered_[0].id, 42);
    EXPECT_EQ(delivered_[0].s_value, "fourth");
    EXPECT_EQ(delivered_[1].type, type_message_box);
    EXPECT_EQ(delivered_[1].id, 700);
    EXPECT_EQ(delivered_[1].event_type, event_none);
    EXPECT_EQ(delivered_[1].value_type, value_integer);
    EXPECT_EQ(delivered_[1].i_value, 4);

    fade_out();
    EXPECT_TRUE(ui_->message_boxes().empty());
    EXPECT_FALSE(ui_->is_modal());
    frame_pixel(target, 0, 0);
    EXPECT_EQ(lit_pixels(target, place, extent), 0) << "the box is gone from the screen";
}

TEST_F(message_box_test, keys_choose_by_definition_even_without_a_button)
{
    struct key_case {
        const char* name;
        int32_t key;
        int32_t chosen_value; // -1: nothing chosen
    };
    // Definition 2 has key 65 ('A') but no caption; definitions 1 and 4 answer Enter and Escape; the first
    // definition with a key wins.
    const key_case cases[] = {
        {"Enter chooses the first definition with key 13", 13, 10},
        {"Escape chooses definition 4", 27, 40},
        {"a key without caption still chooses", 65, 20},
        {"other keys choose nothing", 66, -1},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        delivered_.clear();
        auto* box = new message_box("Keys", "", 710, {10, 10}, true, button_definition("One", 10, event(), 13),
                                    button_definition("", 20, event(), 65), button_definition("Three", 30, event(), 13),
                                    button_definition("Four", 40, event(), 27), nullptr);
        message_box::show(box, true);
        press(c.key);
        const auto answers = events_of(710, type_message_box);
        if (c.chosen_value < 0) {
            EXPECT_TRUE(answers.empty());
            EXPECT_TRUE(box->is_open());
            box->on_button_1(event());
        } else {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].i_value, c.chosen_value);
            EXPECT_EQ(delivered_.size(), 1u) << "a definition without event sends only the answer";
            // Another Enter after the answer does nothing.
            press(13);
            EXPECT_EQ(events_of(710, type_message_box).size(), 1u);
        }
        fade_out();
        EXPECT_TRUE(ui_->message_boxes().empty());
    }
}

TEST_F(message_box_test, ready_made_boxes_answer_enter_and_escape)
{
    // The information box: centred, "OK" on Enter, closed afterwards.
    show_information_box("Saved.", true, true);
    ASSERT_EQ(ui_->message_boxes().size(), 1u);
    auto* info = dynamic_cast<message_box*>(ui_->message_boxes().back());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->title(), "Information Box");
    EXPECT_TRUE(info->fixed());
    const point centre = info->position() + point(info->width() / 2, info->height() / 2);
    EXPECT_NEAR(centre.x, surface_width / 2, 1);
    EXPECT_NEAR(centre.y, surface_height / 2, 1);
    ASSERT_EQ(buttons_of(*info).size(), 1u);
    EXPECT_EQ(buttons_of(*info)[0]->label(), "OK");
    press(13);
    EXPECT_FALSE(info->is_open());
    fade_out();

    // The confirmation: Enter gives the yes event, Escape the no event, as button presses of the control.
    struct answer_case {
        int32_t key;
        int32_t value;
        bool yes;
    };
    for (const answer_case& c : {answer_case{13, 7, true}, answer_case{27, 3, false}}) {
        delivered_.clear();
        message_box::show_confirmation(600, "erase", "Erase everything?", 7, 3, "Erase", "Keep", false);
        ASSERT_EQ(ui_->message_boxes().size(), 1u);
        auto* box = dynamic_cast<message_box*>(ui_->message_boxes().back());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), "Confirmation Box");
        EXPECT_TRUE(box->modal());
        EXPECT_TRUE(ui_->is_modal());
        const auto buttons = buttons_of(*box);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->label(), "Erase");
        EXPECT_EQ(buttons[1]->label(), "Keep");
        press(c.key);
        const auto answers = events_of(600, 0);
        ASSERT_EQ(answers.size(), 1u) << "key " << c.key;
        EXPECT_EQ(answers[0].event_type, event_button_pressed);
        EXPECT_EQ(answers[0].string_id, "erase");
        EXPECT_EQ(answers[0].i_value, c.value);
        EXPECT_EQ(answers[0].b_value, c.yes);
        EXPECT_EQ(answers[0].value_type, value_none);
        fade_out();
        EXPECT_TRUE(ui_->message_boxes().empty());
    }
}

TEST_F(message_box_test, a_confirming_button_raises_its_event_only_on_ok)
{
    widget* w = holder();
    auto* confirmed = new button("Delete", 41);
    confirmed->set_string_id("delete");
    confirmed->set_ask_confirmation(true);
    confirmed->set_confirmation_message("Delete the cue ?");
    w->insert_item(confirmed);
    ui_->draw();

    // Cancel by Escape, then by its button: nothing is raised.
    click(*confirmed);
    ASSERT_EQ(ui_->message_boxes().size(), 1u);
    press(27);
    fade_out();
    click(*confirmed);
    ASSERT_EQ(ui_->message_boxes().size(), 1u);
    auto* box = dynamic_cast<message_box*>(ui_->message_boxes().back());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), "Confirmation Box");
    EXPECT_EQ(box->text(), "Delete the cue ?");
    ui_->draw();
    const auto buttons = buttons_of(*box);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->label(), "OK");
    EXPECT_EQ(buttons[1]->label(), "Cancel");
    click(*buttons[1]);
    fade_out();
    EXPECT_TRUE(events_of(41, type_button).empty());

    // OK by Enter: raised once, as the button's own event.
    click(*confirmed);
    press(13);
    press(13);
    fade_out();
    const auto raised = events_of(41, type_button);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].event_type, event_button_pressed);
    EXPECT_EQ(raised[0].string_id, "delete");

    // A button with its own callback receives the confirmed event there.
    int called = 0;
    confirmed->set_callback([&](const event& value) {
        if (value.id == 41)
            ++called;
    });
    delivered_.clear();
    click(*confirmed);
    ASSERT_EQ(ui_->message_boxes().size(), 1u);
    ui_->draw();
    click(*buttons_of(*dynamic_cast<message_box*>(ui_->message_boxes().back()))[0]);
    fade_out();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(events_of(41, type_button).empty());
}

TEST_F(message_box_test, a_confirming_combo_changes_only_on_ok)
{
    widget* w = holder();
    auto* choice = new combo("output", 51);
    for (int32_t i = 0; i < 3; ++i)
        choice->insert_item({"out " + std::to_string(i), 100 + i});
    choice->set_selected_index(0);
    choice->set_confirmation(true, "Switch the output?");
    w->insert_item(choice);
    ui_->draw();

    auto step_down = [&]() {
        ui_->set_focus(choice);
        press(combo::key_down);
    };
    step_down();
    ASSERT_EQ(ui_->message_boxes().size(), 1u);
    EXPECT_EQ(dynamic_cast<message_box*>(ui_->message_boxes().back())->text(), "Switch the output?");
    EXPECT_EQ(choice->selected_index(), 0) << "nothing changes while the question is open";
    press(27);
    fade_out();
    EXPECT_EQ(choice->selected_index(), 0);
    EXPECT_TRUE(events_of(51, type_combo).empty());

    step_down();
    press(13);
    fade_out();
    EXPECT_EQ(choice->selected_index(), 1);
    EXPECT_EQ(choice->get_selected_text(), "out 1");
    const auto changes = events_of(51, type_combo);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].event_type, event_selection_changed);
    EXPECT_EQ(changes[0].i_value, 101);
}

} // namespace vesk::vglui::test
