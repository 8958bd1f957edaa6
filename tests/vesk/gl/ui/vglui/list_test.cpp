#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/list.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace vesk::vglui;
using vesk::vglui::test::vglui_fixture;

class list_test : public vglui_fixture {
protected:
    // A list of rows "r0".."rN" with custom ids 100 + i, at the given levels.
    std::unique_ptr<list> make_list(const std::vector<int32_t>& levels, int32_t mode = 1, int32_t id = 7)
    {
        auto made = std::make_unique<list>("list", id, true, false, true);
        made->set_selection_mode(mode);
        for (size_t i = 0; i < levels.size(); ++i) {
            auto* row = new list_item("r" + std::to_string(i), int32_t(100 + i));
            row->set_size(80, 16);
            made->insert_item_at(row, int32_t(i), levels[i]);
        }
        made->set_size(200, 200);
        return made;
    }
    // A click on a row as the interface makes it: the row holds the focus, then the list gets the event.
    bool press(list& target, int32_t row, mouse_button button = mouse_button::left, bool ctrl = false,
               bool shift = false, mouse_state state = mouse_state::press)
    {
        host_.focused_ = target.row_item(row);
        auto record = mouse(state, {10, 10 + 18 * row}, {10, 10 + 18 * row}, button);
        record.press_position = record.position;
        record.ctrl = ctrl;
        record.shift = shift;
        return target.mouse_event(record);
    }
    std::vector<event> events_of_kind(int32_t kind)
    {
        std::vector<event> found;
        for (auto& value : host_.deliver())
            if (value.event_type == kind)
                found.push_back(value);
        return found;
    }
};

TEST_F(list_test, inserting_keeps_rows_and_selection_in_step)
{
    auto l = make_list({0, 0, 0});
    l->set_selection_mode(list::select_multiple);
    l->set_selected_indices({0, 2}, 2);
    l->insert_item_at(new list_item("new", 9), 1, 0);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(l->current_index(), 3);
    EXPECT_EQ(l->anchor_index(), 3);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(l->row_item(i)->row_index(), i);
    EXPECT_EQ(l->row_item(1)->label(), "new");
    EXPECT_TRUE(l->row_item(3)->value());

    // Past the end appends.
    l->insert_item_at(new list_item("last", 10), 99, 0);
    EXPECT_EQ(l->row_count(), 5);
    EXPECT_EQ(l->row_item(4)->row_index(), 4);
    EXPECT_EQ(l->row_item(4)->custom_id(), 10);
    l->insert_item_at(nullptr, 0, 0);
    // Column texts become a strip of labels beside the row's item.
    auto* with_columns = new list_item("cols", 12);
    with_columns->set_columns({"a", "b"});
    l->insert_item(with_columns);
    auto* holder = dynamic_cast<container*>(l->item_at(5));
    ASSERT_NE(holder, nullptr);
    auto* strip = dynamic_cast<container*>(holder->item_at(2));
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->item_count(), 2);
    EXPECT_EQ(strip->item_at(1)->label(), "b");
    EXPECT_EQ(strip->item_at(1)->id(), 2);
    EXPECT_EQ(strip->position().x, 256);
    EXPECT_EQ(strip->width(), 96);
    l->remove_item(5);

    auto refused = std::make_unique<list_item>("refused", 11); // refused: the list does not take it
    l->insert_item_at(refused.get(), -1, 0);
    EXPECT_EQ(l->row_count(), 5);
}

TEST_F(list_test, removing_a_parent_removes_its_subtree_and_shifts_the_indices)
{
    auto l = make_list({0, 1, 2, 0, 0}, 2);
    l->set_selected_indices({4, 1}, 4);
    EXPECT_EQ(l->get_descendants(l->row_item(0)).size(), 2u);
    EXPECT_TRUE(l->has_children(l->row_item(0)));
    EXPECT_FALSE(l->has_children(l->row_item(3)));
    l->remove_item(0);
    EXPECT_EQ(l->row_count(), 2);
    EXPECT_EQ(l->row_item(0)->label(), "r3");
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{1}));
    EXPECT_EQ(l->current_index(), 1);
    EXPECT_EQ(l->max_level(), 0);

    l->remove_item(1);
    EXPECT_EQ(l->current_index(), -1);
    EXPECT_TRUE(l->get_selection().empty());
}

TEST_F(list_test, selection_modes_and_setters)
{
    auto l = make_list({0, 0, 0}, 0);
    l->set_selected_index(1);
    EXPECT_EQ(l->current_index(), -1); // mode 0: nothing
    l->set_selection_mode(list::select_single);
    l->set_selected_index(1);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{1}));
    EXPECT_TRUE(l->row_item(1)->value());
    l->set_selected_index(5);
    EXPECT_TRUE(l->get_selection().empty());
    EXPECT_EQ(l->current_index(), -1);
    EXPECT_FALSE(l->row_item(1)->value());
    l->set_selected_value(102);
    EXPECT_EQ(l->current_index(), 2);
    l->set_selected_value(555);
    EXPECT_EQ(l->current_index(), -1);

    l->set_selection_mode(list::select_multiple);
    l->set_selected_values({102, 100, 102, 999}, 100);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{2, 0, 2}));
    EXPECT_EQ(l->current_index(), 0);
    l->set_selection_mode(list::select_single);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{0}));
    EXPECT_FALSE(l->row_item(2)->value());
}

TEST_F(list_test, clicks_select_by_mode_and_raise_selection_events)
{
    auto l = make_list({0, 0, 0, 0, 0}, 2);
    press(*l, 1);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{1}));
    press(*l, 3, mouse_button::left, true);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(l->anchor_index(), 3);
    // The range adds the rows between to what is selected already (in that order).
    press(*l, 1, mouse_button::left, false, true);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(l->current_index(), 1);
    EXPECT_EQ(l->anchor_index(), 3);
    // A right click on a selected row keeps the selection.
    press(*l, 2, mouse_button::right);
    EXPECT_EQ(l->get_selection().size(), 3u);
    EXPECT_EQ(l->current_index(), 2);

    const auto events = events_of_kind(event_selection_changed);
    ASSERT_EQ(events.size(), 3u);
    const event& last = events.back();
    EXPECT_EQ(last.type, type_list);
    EXPECT_EQ(last.id, 7);
    EXPECT_EQ(last.i_value, 1);
    EXPECT_EQ(last.caller_id, 101);
    EXPECT_EQ(last.l_value, (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(last.l_value_ids, (std::vector<int32_t>{101, 103, 102}));
    EXPECT_EQ(last.s_data, "r1|r3|r2");

    // Shift with no anchor selects from the first row.
    auto fresh = make_list({0, 0, 0, 0}, 2);
    press(*fresh, 2, mouse_button::left, false, true);
    EXPECT_EQ(fresh->get_selection(), (std::vector<int32_t>{0, 1, 2}));
    host_.deliver();

    // Replaying the event reproduces the selection silently.
    auto replay = make_list({0, 0, 0, 0, 0}, 2);
    replay->process_event(last);
    EXPECT_EQ(replay->get_selection(), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(replay->current_index(), 1);
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(list_test, a_press_on_a_selected_draggable_row_selects_at_the_release_unless_a_drag_started)
{
    auto l = make_list({0, 0, 0}, 2);
    l->set_items_draggable(true);
    l->set_selected_indices({0, 1}, 0);
    std::vector<drag_data> drags;
    l->set_drag_starter([&drags](const drag_data& drag) {
        drags.push_back(drag);
        return true;
    });

    press(*l, 1);
    EXPECT_TRUE(l->selection_deferred());
    EXPECT_EQ(l->get_selection().size(), 2u);
    press(*l, 1, mouse_button::left, false, false, mouse_state::release);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{1}));

    l->set_selected_indices({0, 1}, 0);
    press(*l, 0);
    // A move of 2 pixels is not a drag; 3 is.
    auto move = mouse(mouse_state::drag, {12, 10}, {12, 10});
    move.press_position = {10, 10};
    l->mouse_event(move);
    EXPECT_TRUE(drags.empty());
    move.position = {10, 13};
    l->mouse_event(move);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_TRUE(l->drag_started());
    EXPECT_EQ(drags[0].indices, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(drags[0].item_ids, (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(drags[0].item_text, "r0|r1");
    EXPECT_EQ(drags[0].picture_style, 66);
    EXPECT_EQ(drags[0].source_list, l.get());
    press(*l, 0, mouse_button::left, false, false, mouse_state::release);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{0, 1}));

    // No draggable row selected: no drag.
    l->row_item(0)->set_draggable(false);
    l->row_item(1)->set_draggable(false);
    press(*l, 0);
    l->mouse_event(move);
    EXPECT_EQ(drags.size(), 1u);
}

TEST_F(list_test, the_press_gesture_belongs_to_each_list)
{
    // Two lists: a press on the first must not be seen (or cleared) by the second.
    auto first = make_list({0, 0}, 2, 1);
    auto second = make_list({0, 0}, 2, 2);
    for (list* l : {first.get(), second.get()}) {
        l->set_items_draggable(true);
        l->set_selected_indices({0, 1}, 0);
    }
    int32_t first_drags = 0;
    int32_t second_drags = 0;
    first->set_drag_starter([&first_drags](const drag_data&) { return ++first_drags, true; });
    second->set_drag_starter([&second_drags](const drag_data&) { return ++second_drags, true; });

    press(*first, 0);
    EXPECT_TRUE(first->pressed_on_row());
    EXPECT_FALSE(second->pressed_on_row());
    // A move over the second list starts no drag there.
    auto move = mouse(mouse_state::drag, {30, 30}, {30, 30});
    move.press_position = {10, 10};
    host_.focused_ = nullptr;
    second->mouse_event(move);
    EXPECT_EQ(second_drags, 0);
    // A release on the second list does not end the first one's gesture.
    second->mouse_event(mouse(mouse_state::release, {10, 10}, {10, 10}));
    EXPECT_TRUE(first->selection_deferred());
    first->mouse_event(move);
    EXPECT_EQ(first_drags, 1);
}

TEST_F(list_test, arrow_keys_move_the_current_row_skipping_hidden_rows)
{
    auto l = make_list({0, 1, 0, 0}, 1);
    l->row_item(0)->set_collapsed(true);
    l->compute_size();
    EXPECT_FALSE(l->item_at(1)->visible_flag());
    EXPECT_TRUE(l->key_event(list::key_up, key_state::pressed)); // no current row: nothing
    EXPECT_EQ(l->current_index(), -1);
    EXPECT_TRUE(l->key_event(list::key_down, key_state::pressed));
    EXPECT_EQ(l->current_index(), 0);
    EXPECT_EQ(host_.focused_, l->row_item(0));
    l->key_event(list::key_down, key_state::pressed);
    EXPECT_EQ(l->current_index(), 2); // row 1 is folded away
    l->key_event(list::key_down, key_state::pressed);
    EXPECT_TRUE(l->key_event(list::key_down, key_state::pressed));
    EXPECT_EQ(l->current_index(), 3);
    l->key_event(list::key_up, key_state::repeated);
    EXPECT_EQ(l->current_index(), 3);
    EXPECT_EQ(events_of_kind(event_selection_changed).size(), 3u);

    // Ctrl+A: mode 2 only.
    host_.modifiers_.ctrl = true;
    EXPECT_FALSE(l->key_event(list::key_a, key_state::pressed));
    l->set_selection_mode(list::select_multiple);
    EXPECT_TRUE(l->key_event(list::key_a, key_state::pressed));
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{3, 0, 2}));
}

TEST_F(list_test, folding_deselects_hidden_rows_before_the_minimize_event)
{
    auto l = make_list({0, 1, 2, 0}, 2);
    l->row_item(0)->set_collapsed(false);
    l->set_selected_indices({2, 3}, 2);
    l->collapse_row(0);
    EXPECT_EQ(l->get_selection(), (std::vector<int32_t>{3}));
    EXPECT_EQ(l->current_index(), -1);
    auto events = host_.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event_type, event_selection_changed);
    EXPECT_EQ(events[1].event_type, event_minimize);
    EXPECT_EQ(events[1].caller_id, 100);
    l->collapse_row(0);
    EXPECT_TRUE(host_.deliver().empty());
    l->expand_row(0);
    events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_restore);
    EXPECT_TRUE(l->item_at(1)->visible_flag());

    // The row's fold arrow folds and unfolds it through the list.
    auto* arrow = dynamic_cast<sub_list_button*>(static_cast<container*>(l->item_at(0))->item_at(0));
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->visible_flag());
    EXPECT_EQ(arrow->row_index(), 0);
    EXPECT_FALSE(arrow->collapsed());
    arrow->activate();
    host_.deliver(); // the arrow's event reaches the list
    EXPECT_TRUE(l->row_item(0)->collapsed());
    EXPECT_TRUE(arrow->collapsed());
    EXPECT_FALSE(l->item_at(1)->visible_flag());
    EXPECT_FALSE(static_cast<container*>(l->item_at(3))->item_at(0)->visible_flag()); // a leaf: no arrow
}

TEST_F(list_test, row_events_are_raised_again_as_the_lists)
{
    auto l = make_list({0, 0}, 1);
    l->row_item(1)->set_editable(true);
    l->row_item(1)->start_label_editing();
    event typed;
    typed.event_type = event_rename;
    typed.s_value = "renamed";
    l->row_item(1)->on_label_editor_event(typed);
    auto events = host_.deliver(); // the row's callback runs: the list raises its own
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_list);
    EXPECT_EQ(events[0].event_type, event_rename);
    EXPECT_EQ(events[0].id, 7);
    EXPECT_EQ(events[0].i_value, 1);
    EXPECT_EQ(events[0].s_value, "renamed");

    // Replayed: the row takes the name back.
    event back = events[0];
    back.s_value = "r1";
    l->process_event(back);
    EXPECT_EQ(l->row_item(1)->label(), "r1");
}

TEST_F(list_test, moving_rows_follows_subtrees_selection_order_and_nesting)
{
    struct move_case {
        const char* name;
        std::vector<int32_t> levels;
        std::vector<int32_t> selected;
        int32_t target;
        bool after;
        bool into;
        std::vector<const char*> order;
        std::vector<int32_t> new_levels;
    };
    const move_case cases[] = {
        {"before", {0, 0, 0, 0}, {3}, 1, false, false, {"r0", "r3", "r1", "r2"}, {0, 0, 0, 0}},
        {"after subtree", {0, 0, 1, 0}, {0}, 1, true, false, {"r1", "r2", "r0", "r3"}, {0, 1, 0, 0}},
        {"into keeps depth", {0, 1, 0}, {0}, 2, true, true, {"r2", "r0", "r1"}, {0, 1, 2}},
        // Several rows move together in the order they stand in.
        {"several", {0, 0, 0, 0}, {3, 1}, 0, false, false, {"r1", "r3", "r0", "r2"}, {0, 0, 0, 0}},
        {"onto itself", {0, 0, 0}, {1}, 1, false, false, {"r0", "r1", "r2"}, {0, 0, 0}},
    };
    for (const move_case& c : cases) {
        auto l = make_list(c.levels, 2);
        l->set_selected_indices(c.selected, c.selected.front());
        l->move_selection(c.target, c.after, c.into);
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(l->row_item(int32_t(i))->label(), c.order[i]) << c.name << " " << i;
            EXPECT_EQ(l->row_item(int32_t(i))->level(), c.new_levels[i]) << c.name << " " << i;
            EXPECT_EQ(l->row_item(int32_t(i))->row_index(), int32_t(i)) << c.name;
        }
        EXPECT_EQ(l->anchor_index(), -1) << c.name;
        ASSERT_NE(l->get_current_item(), nullptr) << c.name;
        EXPECT_EQ(l->get_current_item()->custom_id(), 100 + c.selected.front()) << c.name;
        EXPECT_EQ(l->get_selected_items().size(), c.selected.size()) << c.name;
    }

    // A row cannot be dropped into its own subtree.
    auto l = make_list({0, 1, 0}, 2);
    l->set_selected_indices({0}, 0);
    EXPECT_FALSE(l->is_row_outside_selected_subtrees(1));
    EXPECT_TRUE(l->is_row_outside_selected_subtrees(0));
    EXPECT_FALSE(l->is_row_outside_selection(0));
    EXPECT_TRUE(l->is_row_outside_selection(2));
}

TEST_F(list_test, a_foreign_drop_on_a_row_raises_a_drop_event)
{
    auto l = make_list({0, 0, 0}, 1);
    l->set_accept_drop(true, {55}, {});
    drag_data drag;
    drag.source_id = 55;
    drag.source_string_id = "media";
    drag.item_id = 4;
    drag.item_text = "clip";
    drag.indices = {2};
    const point on_row1 = l->row_item(1)->global_position() - l->global_position() + point{5, 5};
    EXPECT_TRUE(l->accepts_drop(drag, on_row1));
    l->drag_enter(drag, on_row1);
    EXPECT_TRUE(l->row_item(1)->is_drop_hover());
    l->drop(drag, on_row1);
    EXPECT_FALSE(l->row_item(1)->is_drop_hover());
    auto events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 0);
    EXPECT_EQ(events[0].event_type, event_drop);
    EXPECT_EQ(events[0].caller_id, 4);
    EXPECT_EQ(events[0].c_data, 1);
    EXPECT_EQ(events[0].s_data, "r1");
    // Outside every row: nothing.
    l->drop(drag, {5, 190});
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(list_test, internal_drop_moves_and_reports_the_move_first)
{
    auto l = make_list({0, 0, 0}, 2);
    l->set_allow_internal_drops(true);
    l->set_selected_indices({0}, 0);
    drag_data drag = l->make_drag_record();
    const point below_last = l->row_item(2)->global_position() - l->global_position() + point{5, 14};
    ASSERT_TRUE(l->accepts_drop(drag, below_last));
    l->drop(drag, below_last);
    EXPECT_EQ(l->row_item(2)->label(), "r0");
    auto events = host_.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event_type, event_selection_moved);
    EXPECT_EQ(events[0].l_value, (std::vector<int32_t>{0}));
    EXPECT_EQ(events[1].event_type, event_selection_changed);
    EXPECT_EQ(events[1].l_value, (std::vector<int32_t>{2}));

    // The move event replayed into a fresh list repeats the move.
    auto replay = make_list({0, 0, 0}, 2, 7);
    replay->process_event(events[0]);
    EXPECT_EQ(replay->row_item(2)->label(), "r0");
}

TEST_F(list_test, resting_an_internal_drag_unfolds_the_row_after_half_a_second)
{
    auto l = make_list({0, 1, 0}, 2);
    l->set_allow_internal_drops(true);
    l->set_selected_indices({2}, 2);
    const drag_data drag = l->make_drag_record();
    const point on_row0 = l->row_item(0)->global_position() - l->global_position() + point{5, 5};
    l->drag_enter(drag, on_row0);
    now_ += 400;
    l->drag_enter(drag, on_row0);
    EXPECT_TRUE(l->row_item(0)->collapsed());
    now_ += 200;
    l->drag_enter(drag, on_row0);
    EXPECT_FALSE(l->row_item(0)->collapsed());
    l->drag_leave();
    EXPECT_FALSE(l->internal_drag_over());
}

TEST_F(list_test, text_form_round_trip)
{
    list::register_tags();
    auto l = make_list({0, 0, 0}, 2);
    l->set_editable(true);
    l->set_items_draggable(true);
    l->set_selected_indices({0, 2}, 2);
    std::ostringstream out;
    l->save(out);
    EXPECT_NE(out.str().find("<selected> 2 </selected> <selection_mode> 2 </selection_mode> <editable> 1 "
                             "</editable> <items_draggable> 1 </items_draggable>"),
              std::string::npos);
    EXPECT_NE(out.str().find("<msi> 0</msi> <msi> 2</msi> </list>\n"), std::string::npos);

    list loaded("", 1, true, false, true);
    std::istringstream in(out.str() + " tail");
    loaded.load(in);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");
    ASSERT_EQ(loaded.row_count(), 3);
    EXPECT_EQ(loaded.row_item(1)->custom_id(), 101);
    EXPECT_EQ(loaded.row_item(1)->row_index(), 1);
    EXPECT_EQ(loaded.selection_mode(), 2);
    EXPECT_TRUE(loaded.editable());
    EXPECT_TRUE(loaded.items_draggable());
    EXPECT_FALSE(loaded.auto_size_mode());
    EXPECT_EQ(loaded.current_index(), 2);
    EXPECT_EQ(loaded.get_selection(), (std::vector<int32_t>{2, 0}));

    std::istringstream other("<widget> x");
    loaded.load(other);
    other >> rest;
    EXPECT_EQ(rest, "<widget>");
}

} // namespace
