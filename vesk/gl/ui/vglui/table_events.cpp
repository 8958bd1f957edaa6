// Table selection gestures, keys and the events the table sends: selection changes, double clicks, edited
// cell texts and the start of a drag.

#include "vesk/gl/ui/vglui/table.h"

#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <algorithm>

namespace vesk::vglui {

namespace table_events_detail {

constexpr int32_t modifier_ctrl = 1;
constexpr int32_t modifier_shift = 2;
constexpr int32_t key_up_arrow = 38;
constexpr int32_t key_down_arrow = 40;
constexpr int32_t key_a = 65;
constexpr int32_t drag_kind_one = 65;
constexpr int32_t drag_kind_several = 66;

} // namespace table_events_detail

// --- Gestures -----------------------------------------------------------------------------------------------

void table::build_gestures()
{
    using namespace table_events_detail;
    auto select = [this](table_coordinates cell, event_origin origin, const event& value) {
        select_cells(cell, origin, value);
    };
    auto add = [this](table_coordinates cell, event_origin origin, const event& value) {
        add_cells(cell, origin, value);
    };
    auto remove = [this](table_coordinates cell, event_origin origin, const event& value) {
        deselect_cells(cell, origin, value);
    };
    auto range = [this](table_coordinates cell, event_origin, const event& value) { select_range(cell, value, false); };
    auto extend = [this](table_coordinates cell, event_origin, const event& value) { select_range(cell, value, true); };
    const int32_t none = 0;
    const int32_t ctrl = modifier_ctrl;
    const int32_t shift = modifier_shift;
    const int32_t both = modifier_ctrl | modifier_shift;
    const int32_t left = to_code(mouse_button::left); // the cell events carry the button as an integer
    const int32_t right = to_code(mouse_button::right);
    // (event type, modifiers, clicked cell selected, selection empty, button) -> action
    gestures_[{event_mouse_down, none, false, true, left}] = select;
    gestures_[{event_mouse_down, ctrl, false, true, left}] = select;
    gestures_[{event_mouse_down, shift, false, true, left}] = range;
    gestures_[{event_mouse_down, both, false, true, left}] = range;
    gestures_[{event_mouse_down, none, false, false, left}] = select;
    gestures_[{event_mouse_down, ctrl, false, false, left}] = add;
    gestures_[{event_mouse_down, shift, false, false, left}] = range;
    gestures_[{event_mouse_down, both, false, false, left}] = extend;
    // A press on a selected cell keeps a multiple selection (it may be dragged); the release narrows it.
    gestures_[{event_mouse_up, none, true, false, left}] = select;
    gestures_[{event_mouse_up, ctrl, true, false, left}] = remove;
    gestures_[{event_mouse_down, shift, true, false, left}] = range;
    gestures_[{event_mouse_down, both, true, false, left}] = extend;
    // A right press selects an unselected cell and keeps a selection it falls in (contextual menus).
    gestures_[{event_mouse_down, none, false, true, right}] = select;
    gestures_[{event_mouse_down, none, false, false, right}] = select;
}

std::vector<table_coordinates> table::cells_of(table_coordinates cell, event_origin origin) const
{
    std::vector<table_coordinates> cells;
    switch (origin) {
    case event_origin::row_header:
        for (unsigned int c = 0; c < column_count(); ++c)
            cells.push_back(make_table_coordinates(cell[0], c));
        break;
    case event_origin::column_header:
        for (unsigned int r = 0; r < row_count(); ++r)
            cells.push_back(make_table_coordinates(r, cell[1]));
        break;
    default: cells.push_back(cell); break;
    }
    return cells;
}

void table::select_cells(table_coordinates cell, event_origin origin, const event&)
{
    get_selection()->select_only_list(cells_of(cell, origin));
    send_table_event(event_selection_changed);
}

void table::add_cells(table_coordinates cell, event_origin origin, const event&)
{
    get_selection()->select_list(cells_of(cell, origin));
    send_table_event(event_selection_changed);
}

void table::deselect_cells(table_coordinates cell, event_origin origin, const event&)
{
    {
        auto selection = get_selection();
        for (const table_coordinates& one : cells_of(cell, origin))
            selection->deselect(one);
    }
    send_table_event(event_selection_changed);
}

void table::select_range(table_coordinates cell, const event&, bool extend)
{
    {
        auto selection = get_selection();
        const table_coordinates anchor = selection->current();
        const unsigned int first_row = std::min(anchor[0], cell[0]);
        const unsigned int last_row = std::max(anchor[0], cell[0]);
        const unsigned int first_column = std::min(anchor[1], cell[1]);
        const unsigned int last_column = std::max(anchor[1], cell[1]);
        std::vector<table_coordinates> rectangle;
        for (unsigned int r = first_row; r <= last_row; ++r)
            for (unsigned int c = first_column; c <= last_column; ++c)
                rectangle.push_back(make_table_coordinates(r, c));
        if (extend)
            selection->select_list(rectangle);
        else
            selection->select_only_list(rectangle);
        // The clicked cell becomes the current one, the anchor of the next range.
        selection->select(cell);
    }
    send_table_event(event_selection_changed);
}

void table::on_cell_event(table_coordinates cell, event_origin origin, const event& value)
{
    using namespace table_events_detail;
    if (gestures_.empty())
        build_gestures();
    const int32_t modifiers =
        (value.key_modifiers.ctrl ? modifier_ctrl : 0) + (value.key_modifiers.shift ? modifier_shift : 0);
    if (value.event_type == event_mouse_down) {
        press_selection_empty_ = selection_.empty();
        bool selected = selection_.is_selected(cell);
        if (selection_.is_cell_mode() && origin == event_origin::row_header) {
            selected = column_count() > 0;
            for (unsigned int c = 0; c < column_count() && selected; ++c)
                selected = selection_.is_selected(make_table_coordinates(cell[0], c));
        } else if (selection_.is_cell_mode() && origin == event_origin::column_header) {
            selected = row_count() > 0;
            for (unsigned int r = 0; r < row_count() && selected; ++r)
                selected = selection_.is_selected(make_table_coordinates(r, cell[1]));
        }
        press_cell_selected_ = selected;
    }
    const gesture_key key{value.event_type, modifiers, press_cell_selected_, press_selection_empty_, value.i_value};
    if (const auto found = gestures_.find(key); found != gestures_.end()) {
        // The action may send events and change the table: it runs on a copy.
        const gesture_action action = found->second;
        action(cell, origin, value);
    }
    if (value.event_type == event_mouse_double_click && modifiers == 0)
        send_table_event(event_mouse_double_click);
    else if (value.event_type == event_cell_drag_start)
        start_drag();
}

// --- Events -------------------------------------------------------------------------------------------------

void table::send_table_event(int32_t event_type)
{
    const table_coordinates current = selection_.current();
    auto row_header = get_row_header(current[0]);
    auto column_header = get_column_header(current[1]);
    auto current_cell = get_cell(current[0], current[1]);

    event value(type(), id_);
    value.event_type = event_type;
    value.string_id = string_id_;
    const bool current_is_text_cell = current_cell->type() == type_table_cell;
    const std::string current_text =
        current_is_text_cell ? static_cast<table_cell*>(current_cell.get())->text() : std::string();
    value.event_name = current_text;
    value.a_data = double(current[0]);
    value.b_data = double(current[1]);

    if (selection_.is_row_mode()) {
        for (unsigned int row : selection_.selected_rows()) {
            auto header = get_row_header(row);
            value.l_value.push_back(int32_t(row));
            value.l_value_ids.push_back(header->data_id());
            value.s_data += header->string_id() + "|";
        }
        value.caller_id = row_header->data_id();
        value.caller_string_id = row_header->string_id();
        value.i_value = int32_t(current[0]);
        value.s_value = row_header->string_id();
    } else if (selection_.is_column_mode()) {
        for (unsigned int column : selection_.selected_columns()) {
            auto header = get_column_header(column);
            value.l_value.push_back(int32_t(column));
            value.l_value_ids.push_back(header->data_id());
            value.s_data += header->string_id() + "|";
        }
        value.caller_id = column_header->data_id();
        value.caller_string_id = column_header->string_id();
        value.i_value = int32_t(current[1]);
        value.s_value = column_header->text();
    } else if (selection_.is_cell_mode()) {
        for (const table_coordinates& one : selection_.selected_cells()) {
            auto cell = get_cell(one[0], one[1]);
            value.l_value.push_back(int32_t(one[0]));
            value.l_value.push_back(int32_t(one[1]));
            value.l_value_ids.push_back(cell->data_id());
            if (cell->type() == type_table_cell)
                value.s_data += static_cast<table_cell*>(cell.get())->text() + "|";
        }
        value.caller_id = current_cell->data_id();
        value.caller_string_id = current_cell->string_id();
        value.i_value = -1;
        value.s_value = current_text;
    }
    if (!value.s_data.empty())
        value.s_data.pop_back();
    send_event(std::move(value));
}

bool table::key_event(int32_t key, vglui::key_state key_state)
{
    using namespace table_events_detail;
    const bool base = container::key_event(key, key_state);
    if (key_state != key_state::pressed)
        return base;
    const int32_t mode = selection_.mode();
    const system::key_modifiers_state held = host().key_modifiers();
    if ((key == key_up_arrow || key == key_down_arrow) && mode == selection_rows) {
        const table_coordinates current = selection_.current();
        table_coordinates target = current;
        if (key == key_up_arrow)
            target[0] = current[0] == 0 ? 0 : current[0] - 1;
        else if (current[0] + 1 < row_count())
            target[0] = current[0] + 1;
        {
            auto selection = get_selection();
            if (held.shift)
                selection->select(target);
            else
                selection->select_only(target);
        }
        send_table_event(event_selection_changed);
        scroll_to_row(target[0]);
        return true;
    }
    if (key == key_a && held.ctrl && !held.shift && !held.alt) {
        std::vector<table_coordinates> cells;
        if (mode == selection_rows)
            for (unsigned int r = 0; r < row_count(); ++r)
                cells.push_back(make_table_coordinates(r, 0));
        else if (mode == selection_columns)
            for (unsigned int c = 0; c < column_count(); ++c)
                cells.push_back(make_table_coordinates(0, c));
        else if (mode == selection_cells)
            for (unsigned int r = 0; r < row_count(); ++r)
                for (unsigned int c = 0; c < column_count(); ++c)
                    cells.push_back(make_table_coordinates(r, c));
        if (!cells.empty()) {
            get_selection()->select_only_list(cells);
            send_table_event(event_selection_changed);
            return true;
        }
    }
    return base;
}

void table::on_label_event(const event& value)
{
    if (value.event_type != event_rename)
        return;
    const table_coordinates current = selection_.current();
    event renamed(value.type, id_);
    renamed.event_type = value.event_type;
    renamed.string_id = value.string_id;
    renamed.s_value = value.s_value;
    renamed.s_data = value.s_data;
    renamed.a_data = double(current[0]);
    renamed.b_data = double(current[1]);
    send_event(std::move(renamed));
}

void table::start_drag()
{
    using namespace table_events_detail;
    drag_data drag;
    drag.source_id = id_;
    drag.source_string_id = string_id_;
    drag.item_id = invalid_id;
    drag.source_list = this;
    drag.picture_style = selection_.selected_cells().size() > 1 ? drag_kind_several : drag_kind_one;
    const table_coordinates current = selection_.current();
    if (selection_.is_row_mode()) {
        for (unsigned int row : selection_.selected_rows()) {
            auto header = get_row_header(row);
            drag.indices.push_back(int32_t(row));
            drag.item_ids.push_back(header->data_id());
            drag.item_text += header->string_id() + "|";
        }
        drag.item_id = get_row_header(current[0])->data_id();
    } else if (selection_.is_column_mode()) {
        for (unsigned int column : selection_.selected_columns()) {
            auto header = get_column_header(column);
            drag.indices.push_back(int32_t(column));
            drag.item_ids.push_back(header->data_id());
            drag.item_text += header->string_id() + "|";
        }
        drag.item_id = get_column_header(current[1])->data_id();
    } else if (selection_.is_cell_mode()) {
        for (const table_coordinates& one : selection_.selected_cells()) {
            auto cell = get_cell(one[0], one[1]);
            drag.indices.push_back(int32_t(one[0]));
            drag.indices.push_back(int32_t(one[1]));
            drag.item_ids.push_back(cell->data_id());
            drag.item_text += cell->string_id() + "|";
        }
        drag.item_id = get_cell(current[0], current[1])->data_id();
    }
    if (!drag.item_text.empty())
        drag.item_text.pop_back();
    if (vglui_interface::exists())
        vglui_interface::instance()->start_drag(drag);
}

} // namespace vesk::vglui
