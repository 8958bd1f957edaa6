#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vesk::vglui::test {
namespace {

// A table of `rows` x 3 columns (40 pixels wide, headers "A", "B", "C", 16 high) in a panel at the top left
// of the surface; rows are 16 pixels high, row header strip `row_header_width` wide.
class table_test : public interface_fixture {
protected:
    static constexpr int32_t column_width = 40;
    static constexpr int32_t row_height = 16;
    static constexpr int32_t header_height = 16;

    table* make_table(unsigned int rows, int32_t mode, int32_t row_header_width = 0, int32_t id = 77)
    {
        auto* panel = new widget("table panel", 500 + id, true, false, true, {0, 0});
        panel->set_margin(0);
        panel->set_size(surface_width, surface_height);
        auto* made = new table("table", id);
        panel->insert_item(made);
        made->set_position(0, 0);
        made->set_size(surface_width, surface_height);
        made->set_column_header_height(header_height);
        made->set_row_header_width(row_header_width);
        made->resize(rows, 3);
        const char* titles[] = {"A", "B", "C"};
        for (unsigned int c = 0; c < 3; ++c) {
            auto header = made->get_column_header(c);
            header->set_label(titles[c]);
            header->set_width(column_width);
        }
        for (unsigned int r = 0; r < rows; ++r) {
            auto header = made->get_row_header(r);
            header->set_height(row_height);
            header->set_string_id("row" + std::to_string(r));
            header->set_data_id(int32_t(100 + r));
        }
        made->get_selection()->set_mode(mode);
        ui_->add_container(panel);
        panel->set_alpha(1.0f);
        row_header_width_ = row_header_width;
        draw_frame();
        return made;
    }

    void draw_frame()
    {
        now_ += 1000; // past every fade
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui_->draw();
    }

    point cell_point(unsigned int row, unsigned int column) const
    {
        return {row_header_width_ + int32_t(column) * column_width + 5, header_height + int32_t(row) * row_height + 5};
    }

    void click(point at, bool ctrl = false, bool shift = false, mouse_button button = mouse_button::left)
    {
        modifiers_.ctrl = ctrl;
        modifiers_.shift = shift;
        ui_->mouse_event(at.x, at.y, button, mouse_state::press);
        ui_->mouse_event(at.x, at.y, button, mouse_state::release);
        modifiers_ = {};
    }
    void click_cell(unsigned int row, unsigned int column, bool ctrl = false, bool shift = false)
    {
        click(cell_point(row, column), ctrl, shift);
    }

    void key(int32_t code, bool ctrl = false, bool shift = false)
    {
        modifiers_.ctrl = ctrl;
        modifiers_.shift = shift;
        ui_->key_event(code, gl::key_action::down);
        ui_->key_event(code, gl::key_action::up);
        modifiers_ = {};
    }

    std::vector<event> take(int32_t kind)
    {
        std::vector<event> found;
        for (const event& value : delivered_)
            if (value.type == type_table && value.event_type == kind)
                found.push_back(value);
        delivered_.clear();
        return found;
    }

    static std::vector<unsigned int> rows_of(table& t) { return t.get_selection()->selected_rows(); }

    int32_t row_header_width_ = 0;
};

using rows = std::vector<unsigned int>;

TEST_F(table_test, rows_and_columns_come_from_the_factory_and_shrinking_keeps_cells)
{
    table t("grid", 5);
    EXPECT_EQ(t.row_count(), 0u);
    EXPECT_EQ(t.column_count(), 0u);
    std::vector<std::pair<unsigned, unsigned>> made;
    t.set_cell_factory([&made](table_coordinates at) {
        made.emplace_back(at[0], at[1]);
        return new table_cell(invalid_id);
    });
    t.set_column_count(3);
    t.set_row_count(2);
    EXPECT_EQ(t.row_count(), 2u);
    EXPECT_EQ(t.column_count(), 3u);
    const std::vector<std::pair<unsigned, unsigned>> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(made, expected);
    EXPECT_EQ(t.cells_area()->item_count(), 2);

    t.update_layout();
    EXPECT_FALSE(t.is_dirty());
    t.resize(2, 3);
    EXPECT_FALSE(t.is_dirty()) << "a resize to the same counts does nothing";

    t.set_column_count(1);
    EXPECT_EQ(t.column_count(), 1u);
    EXPECT_FALSE(t.get_column_header(1).get() == nullptr);
    EXPECT_TRUE(t.get_column_header(1).is_stand_in());
    auto* first_row = static_cast<container*>(t.cells_area()->item_at(0));
    EXPECT_EQ(first_row->item_count(), 3) << "cells past the column count stay in their row";
    EXPECT_FALSE(t.get_cell(0, 2).is_stand_in());
}

TEST_F(table_test, handles_past_the_end_write_into_their_own_stand_ins)
{
    table first("first", 1);
    table second("second", 2);
    first.resize(2, 1);
    second.resize(2, 1);
    first.update_layout();
    second.update_layout();

    auto written = first.get_cell(99, 0);
    ASSERT_TRUE(written.is_stand_in());
    written->set_label("lost");
    written->set_data_id(42);
    EXPECT_EQ(written->id(), invalid_id);
    {
        auto other_table = second.get_cell(99, 0);
        auto same_table = first.get_cell(50, 0);
        EXPECT_NE(other_table.get(), written.get());
        EXPECT_NE(same_table.get(), written.get());
        EXPECT_EQ(static_cast<table_cell*>(other_table.get())->text(), "");
        EXPECT_EQ(static_cast<table_cell*>(same_table.get())->text(), "");
        EXPECT_EQ(other_table->data_id(), invalid_id);
    }
    {
        auto header = first.get_row_header(7);
        header->set_sort_state(2);
        EXPECT_EQ(second.get_row_header(7)->sort_state(), 0);
        EXPECT_EQ(first.get_column_header(3)->sort_state(), 0);
    }
    written = first.get_cell(0, 0); // the stand-in goes with its handle
    EXPECT_FALSE(first.is_dirty()) << "nothing was written into the table";
    EXPECT_FALSE(second.is_dirty());

    // A real cell marks its table dirty when released after a change, and only then.
    written = table_access<table_cell_base>(std::make_unique<table_cell>());
    EXPECT_FALSE(first.is_dirty());
    {
        auto cell = first.get_cell(1, 0);
        cell->set_label("kept");
    }
    EXPECT_TRUE(first.is_dirty());
    EXPECT_FALSE(second.is_dirty());
    first.update_layout();
    {
        auto cell = first.get_cell(1, 0);
        cell->set_label("kept"); // the same text: no change
    }
    EXPECT_FALSE(first.is_dirty());
}

TEST_F(table_test, clicks_with_shift_and_ctrl_select_rows_through_the_dispatch)
{
    table* t = make_table(5, selection_rows);
    click_cell(1, 0);
    EXPECT_EQ(rows_of(*t), (rows{1}));
    click_cell(3, 2, false, true);
    EXPECT_EQ(rows_of(*t), (rows{1, 2, 3}));
    EXPECT_EQ(t->get_selection()->current()[0], 3u);
    click_cell(0, 1, true, true);
    EXPECT_EQ(rows_of(*t), (rows{0, 1, 2, 3}));

    // A press on a selected row keeps the selection (it may be dragged); the release narrows it.
    click_cell(3, 0, false, true); // rows 0..3 stay, current row 3
    modifiers_ = {};
    const point at = cell_point(2, 1);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::press);
    EXPECT_EQ(rows_of(*t), (rows{0, 1, 2, 3}));
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::release);
    EXPECT_EQ(rows_of(*t), (rows{2}));

    // Ctrl adds an unselected row and removes a selected one.
    click_cell(4, 0, true);
    EXPECT_EQ(rows_of(*t), (rows{2, 4}));
    click_cell(2, 0, true);
    EXPECT_EQ(rows_of(*t), (rows{4}));

    delivered_.clear();
    click_cell(0, 0);
    click_cell(1, 0, true);
    const auto events = take(event_selection_changed);
    ASSERT_FALSE(events.empty());
    const event& last = events.back();
    EXPECT_EQ(last.id, 77);
    EXPECT_EQ(last.l_value, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(last.l_value_ids, (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(last.s_data, "row0|row1");
    EXPECT_EQ(last.i_value, 1);
    EXPECT_EQ(last.s_value, "row1");
    EXPECT_EQ(last.caller_id, 101);
    EXPECT_DOUBLE_EQ(last.a_data, 1.0);
}

TEST_F(table_test, single_modes_keep_one_item_and_columns_and_cells_report_their_own_lists)
{
    table* t = make_table(5, selection_row);
    click_cell(1, 0);
    click_cell(3, 0, false, true);
    EXPECT_EQ(rows_of(*t), (rows{3})) << "each addition empties a single-row selection";

    t->get_selection()->set_mode(selection_columns);
    t->get_selection()->clear();
    draw_frame();
    click_cell(2, 0);
    click_cell(0, 2, true);
    EXPECT_EQ(t->get_selection()->selected_columns(), (rows{0, 2}));
    auto column_events = take(event_selection_changed);
    ASSERT_FALSE(column_events.empty());
    EXPECT_EQ(column_events.back().l_value, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(column_events.back().s_value, "C");

    t->get_selection()->set_mode(selection_cells);
    t->get_selection()->clear();
    draw_frame();
    click_cell(1, 1);
    click_cell(2, 2, true, true); // extends from (1,1): the 2 x 2 block
    auto cell_events = take(event_selection_changed);
    ASSERT_FALSE(cell_events.empty());
    const event& cells = cell_events.back();
    EXPECT_EQ(cells.l_value, (std::vector<int32_t>{1, 1, 1, 2, 2, 1, 2, 2}));
    EXPECT_EQ(cells.i_value, -1);
    EXPECT_EQ(t->get_selection()->selected_cells().size(), 4u);

    // Mode 0 still runs the gesture and reports it, but nothing counts as selected.
    t->get_selection()->set_mode(selection_none);
    draw_frame();
    click_cell(0, 0);
    EXPECT_EQ(take(event_selection_changed).size(), 1u);
    EXPECT_FALSE(t->get_selection()->is_selected(make_table_coordinates(0, 0)));
}

TEST_F(table_test, arrows_and_ctrl_a_move_and_fill_the_selection)
{
    table* t = make_table(3, selection_rows);
    key('A', true);
    EXPECT_TRUE(rows_of(*t).empty()) << "the table has no focus yet: the key is not its";
    auto all = take(event_selection_changed);
    EXPECT_TRUE(all.empty());

    click_cell(1, 0);
    key('A', true);
    EXPECT_EQ(rows_of(*t), (rows{0, 1, 2}));
    all = take(event_selection_changed);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().l_value, (std::vector<int32_t>{0, 1, 2}));

    click_cell(2, 0);
    delivered_.clear();
    key(40); // Down on the last row: stays, still reported
    EXPECT_EQ(rows_of(*t), (rows{2}));
    EXPECT_EQ(take(event_selection_changed).size(), 1u);
    key(38, false, true); // Shift+Up adds row 1
    EXPECT_EQ(rows_of(*t), (rows{1, 2}));
    key(38);
    EXPECT_EQ(rows_of(*t), (rows{0}));
}

TEST_F(table_test, the_down_arrow_scrolls_the_current_row_into_view)
{
    table* t = make_table(20, selection_rows);
    ASSERT_TRUE(t->cells_area()->vertical_bar_shown());
    click_cell(0, 0);
    for (int n = 0; n < 19; ++n)
        key(40);
    EXPECT_EQ(rows_of(*t), (rows{19}));
    EXPECT_NEAR(t->cells_area()->vertical_scroll(), 1.0, 0.05);
    for (int n = 0; n < 19; ++n)
        key(38);
    EXPECT_EQ(rows_of(*t), (rows{0}));
    EXPECT_NEAR(t->cells_area()->vertical_scroll(), 0.0, 0.05);
}

TEST_F(table_test, dragging_a_column_separator_resizes_the_column)
{
    table* t = make_table(2, selection_rows);
    t->set_resizable_headers(true);
    {
        auto header = t->get_column_header(0);
        header->set_label("");
        header->set_width(60);
        header->set_changed(true);
    }
    draw_frame();
    const int32_t x = 60; // the separator straddles the column's right edge
    ui_->update_mouse(x, 6);
    ui_->mouse_event(x, 6, mouse_button::left, mouse_state::press);
    ui_->mouse_event(x + 10, 6, mouse_button::left, mouse_state::drag);
    ui_->mouse_event(x + 20, 6, mouse_button::left, mouse_state::release);
    auto resized = take(event_resize);
    ASSERT_EQ(resized.size(), 2u);
    EXPECT_EQ(resized[0].i_value, 0);
    EXPECT_TRUE(resized[0].b_value);
    EXPECT_DOUBLE_EQ(resized[1].d_value, 80.0);
    EXPECT_EQ(t->get_column_header(0)->width(), 80);
    // The cells follow the new width: column B now starts at 80.
    t->get_selection()->set_mode(selection_cells);
    draw_frame();
    click(point{85, header_height + 5});
    EXPECT_EQ(t->get_selection()->current()[1], 1u);

    // Dragging far left requests 0 while the header keeps its minimum width.
    ui_->mouse_event(80, 6, mouse_button::left, mouse_state::press);
    ui_->mouse_event(0, 6, mouse_button::left, mouse_state::release);
    resized = take(event_resize);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_DOUBLE_EQ(resized[0].d_value, 0.0);
    const int32_t narrow = t->get_column_header(0)->width();
    EXPECT_EQ(narrow, t->get_column_header(0)->minimum_width());
    EXPECT_GT(narrow, 0);

    // A double click on the separator widens the column to its widest text.
    {
        auto cell = t->get_cell(1, 0);
        cell->set_label("a rather long cell text");
    }
    draw_frame();
    const int32_t text_width = static_cast<table_cell*>(t->get_cell(1, 0).get())->label_item()->label_size().x;
    ui_->mouse_event(narrow, 6, mouse_button::left, mouse_state::press);
    ui_->mouse_event(narrow, 6, mouse_button::left, mouse_state::release);
    ui_->mouse_event(narrow, 6, mouse_button::left, mouse_state::double_click);
    ui_->mouse_event(narrow, 6, mouse_button::left, mouse_state::release);
    EXPECT_GE(t->get_column_header(0)->width(), text_width);
    EXPECT_GT(t->get_column_header(0)->width(), narrow);
}

TEST_F(table_test, pressing_headers_requests_sorting)
{
    table* t = make_table(2, selection_rows);
    t->set_sortable(true);
    t->set_dirty();
    draw_frame();
    click(point{10, 5});
    click(point{10, 5});
    click(point{50, 5});
    const auto sorts = take(event_sort);
    ASSERT_EQ(sorts.size(), 3u);
    EXPECT_EQ(sorts[0].i_value, 0);
    EXPECT_TRUE(sorts[0].b_value);
    EXPECT_EQ(sorts[0].s_value, "A");
    EXPECT_FALSE(sorts[1].b_value);
    EXPECT_EQ(sorts[2].i_value, 1);
    EXPECT_TRUE(sorts[2].b_value);
    EXPECT_EQ(t->get_column_header(0)->sort_state(), 0);
    EXPECT_EQ(t->get_column_header(1)->sort_state(), 1);
    draw_frame();
    EXPECT_TRUE(t->get_column_header(1)->sort_arrow()->visible_flag());
    EXPECT_FALSE(t->get_column_header(0)->sort_arrow()->visible_flag());
}

TEST_F(table_test, a_double_clicked_cell_is_edited_by_typing_and_enter)
{
    table* t = make_table(3, selection_rows);
    // In row modes a click selects the row's cells in order, so the row's last cell becomes the current one.
    {
        auto cell = t->get_cell(1, 2);
        cell->set_label("old name");
    }
    draw_frame();
    const point at = cell_point(1, 0);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::release);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::double_click);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::release);
    const auto double_clicks = take(event_mouse_double_click);
    ASSERT_EQ(double_clicks.size(), 1u);
    EXPECT_EQ(double_clicks[0].event_name, "old name");
    EXPECT_EQ(double_clicks[0].l_value, (std::vector<int32_t>{1}));

    // The owner answers the double click by editing the cell; the next layout gives its label the focus.
    {
        auto cell = t->get_cell(1, 2);
        static_cast<table_cell*>(cell.get())->begin_edit();
    }
    draw_frame();
    auto* text = static_cast<table_cell*>(t->get_cell(1, 2).get())->label_item();
    ASSERT_EQ(ui_->focused_item(), text);
    for (char c : std::string("new")) {
        ui_->key_event(std::toupper(c), gl::key_action::down);
        ui_->char_event(c);
        ui_->key_event(std::toupper(c), gl::key_action::up);
    }
    ui_->key_event(13, gl::key_action::down);
    ui_->key_event(13, gl::key_action::up);
    EXPECT_FALSE(text->editing());
    // The table's rename event keeps the label's type and carries the table's id.
    std::vector<event> found;
    for (const event& value : delivered_)
        if (value.id == 77 && value.event_type == event_rename)
            found.push_back(value);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].type, type_label);
    EXPECT_EQ(found[0].s_value, "new");
    EXPECT_EQ(found[0].s_data, "old name");
    EXPECT_DOUBLE_EQ(found[0].a_data, 1.0);
    EXPECT_DOUBLE_EQ(found[0].b_data, 2.0);
    EXPECT_EQ(static_cast<table_cell*>(t->get_cell(1, 2).get())->text(), "new");

    // The cell is read-only again: a click selects it instead of editing it.
    EXPECT_FALSE(text->editable());
    draw_frame();
    click_cell(0, 2);
    click_cell(1, 2);
    EXPECT_FALSE(text->editing());
    EXPECT_EQ(rows_of(*t), (rows{1}));
}

TEST_F(table_test, a_draggable_cell_starts_a_drag_of_the_selection)
{
    table* t = make_table(4, selection_rows);
    t->set_cells_draggable(true);
    // The flag reaches the cells at their next layout.
    for (unsigned int r = 0; r < 4; ++r)
        t->get_cell(r, 0)->set_changed(true);
    draw_frame();
    click_cell(1, 0);
    click_cell(2, 0, true);
    const point at = cell_point(2, 0);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(at.x + 2, at.y, mouse_button::left, mouse_state::drag);
    EXPECT_FALSE(ui_->is_dragging()) << "2 pixels are not a drag";
    ui_->mouse_event(at.x + 3, at.y, mouse_button::left, mouse_state::drag);
    ASSERT_TRUE(ui_->is_dragging());
    const drag_data& drag = ui_->current_drag();
    EXPECT_EQ(drag.source_id, 77);
    EXPECT_EQ(drag.indices, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(drag.item_ids, (std::vector<int32_t>{101, 102}));
    EXPECT_EQ(drag.item_text, "row1|row2");
    EXPECT_EQ(drag.picture_style, 66);
    ui_->mouse_event(at.x + 3, at.y, mouse_button::left, mouse_state::release);
}

TEST_F(table_test, selected_rows_and_cells_are_drawn_in_the_selection_colours)
{
    table* t = make_table(4, selection_rows);
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());
    click_cell(1, 0);
    auto pixel = [&](point at) {
        draw_frame();
        return target.pixel(at.x, surface_height - 1 - at.y);
    };
    auto near = [](::vesk::test::rgba8 got, int r, int g, int b) {
        return std::abs(got.r - r) <= 3 && std::abs(got.g - g) <= 3 && std::abs(got.b - b) <= 3;
    };
    const auto selected = pixel(cell_point(1, 1));
    EXPECT_TRUE(near(selected, 137, 59, 59)) << selected;
    const auto even = pixel(cell_point(2, 1));
    EXPECT_TRUE(near(even, 30, 30, 30)) << even;
    const auto odd = pixel(cell_point(3, 1));
    EXPECT_TRUE(near(odd, 45, 45, 45)) << odd;

    // Cell mode: the cells draw their own background, base colour + 2 when selected.
    {
        auto selection = t->get_selection();
        selection->set_mode(selection_cells);
        selection->clear();
        selection->select(make_table_coordinates(2, 2));
    }
    ui_->update_mouse(190, 140); // hover nothing
    const auto chosen = pixel(cell_point(2, 2));
    EXPECT_TRUE(near(chosen, 51, 51, 51)) << chosen;
    const auto plain = pixel(cell_point(2, 1));
    EXPECT_TRUE(near(plain, 0, 0, 0)) << plain;
    // Hovering a selected cell adds one more step.
    const point hover = cell_point(2, 2);
    ui_->update_mouse(hover.x, hover.y);
    const auto lit = pixel(hover);
    EXPECT_TRUE(near(lit, 76, 76, 76)) << lit;
}

TEST_F(table_test, cells_lay_out_their_icon_and_label_and_headers_keep_a_minimum_width)
{
    table_cell cell;
    cell.set_label("text");
    cell.layout(100, 20);
    EXPECT_FALSE(cell.icon_item()->visible_flag());
    EXPECT_EQ(cell.content()->position().x + cell.content()->width() / 2, 50) << "centred";
    EXPECT_EQ(cell.size(), point(100, 20));
    cell.set_alignment(align_left);
    cell.set_always_show_icon(true);
    cell.layout(100, 20);
    EXPECT_TRUE(cell.icon_item()->visible_flag());
    EXPECT_EQ(cell.icon_item()->size(), point(20, 20));
    EXPECT_EQ(cell.content()->position().x, 20);

    cell.set_highlight(true);
    cell.set_selected(true);
    cell.mouse_enter({1, 1});
    EXPECT_EQ(cell.foreground_color(), (rgba{3, 3, 3, 1}));
    cell.mouse_leave();
    EXPECT_EQ(cell.foreground_color(), (rgba{2, 2, 2, 1}));

    table_header header;
    header.set_label("Wide header text");
    header.set_width(1);
    EXPECT_EQ(header.width(), header.minimum_width());
    EXPECT_GT(header.minimum_width(), 22);

    cell.set_changed(false);
    cell.set_label("same");
    EXPECT_TRUE(cell.changed());
    cell.set_changed(false);
    cell.set_label("same");
    EXPECT_FALSE(cell.changed());
}

TEST_F(table_test, a_separator_row_and_hidden_columns_shape_the_grid)
{
    table* t = make_table(2, selection_rows);
    t->insert_separator_row(t->row_count(), 1);
    EXPECT_EQ(t->row_count(), 3u);
    t->set_column_visible(1, false);
    draw_frame();
    auto* divider = static_cast<container*>(t->cells_area()->item_at(2));
    ASSERT_EQ(divider->item_count(), 3);
    EXPECT_EQ(divider->item_at(0)->type(), type_table_cell_custom);
    EXPECT_EQ(divider->height(), 1);
    // Column C now follows A directly.
    t->get_selection()->set_mode(selection_cells);
    draw_frame();
    click(point{column_width + 5, header_height + 5});
    EXPECT_EQ(t->get_selection()->current()[1], 2u);

    // Without row headers the cells start at x = 0; a new header height reaches headers already laid out.
    EXPECT_EQ(t->cells_area()->position(), point(0, header_height));
    t->set_column_header_height(24);
    t->set_row_header_width(30);
    draw_frame();
    EXPECT_EQ(t->get_column_header(0)->height(), 24);
    EXPECT_EQ(t->get_row_header(0)->width(), 30);
    EXPECT_EQ(t->cells_area()->position(), point(30, 24));
}

} // namespace
} // namespace vesk::vglui::test
