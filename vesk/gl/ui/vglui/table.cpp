// Table structure: construction, rows and columns, the cell factory, edit handles, separators, sort requests
// and fitting a column or row to its content.

#include "vesk/gl/ui/vglui/table.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/static_data.h"

#include <algorithm>

namespace vesk::vglui {

namespace table_structure_detail {

// Menu setting "Table id in cells": default cells carry the table's id on their icon and label.
constexpr int menu_table_id_in_cells = 63;

constexpr rgba separator_grey = {0.2, 0.2, 0.2, 1.0};

rgba to_background_scale(const rgba& colour)
{
    return {colour[0] * 10.0, colour[1] * 10.0, colour[2] * 10.0, colour[3]};
}

} // namespace table_structure_detail

// --- table_row ----------------------------------------------------------------------------------------------

table::table_row::table_row(int32_t row_index) : widget("", invalid_id, true, false, true), row_index_(row_index)
{
    set_min_size(0, 0);
    set_margin(0);
    set_item_spacing(0);
    set_layout(layout_horizontal);
    set_background_without_bar(true);
    set_size(0, 0);
    set_auto_size(true);
    set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    const rgba& grey = (row_index % 2 == 0) ? label_color_dark : label_color_light;
    set_base_color(table_structure_detail::to_background_scale(grey));
}

table::table_row::~table_row() = default;

void table::table_row::set_base_color(const rgba& colour)
{
    base_color_ = colour;
    set_auto_color(false);
    set_colors(colour, colour);
}

void table::table_row::mouse_enter(point local)
{
    if (hover_highlight_) {
        const rgba lit = {base_color_[0] + 2.0, base_color_[1] + 2.0, base_color_[2] + 2.0, 1.0};
        set_colors(lit, lit);
    }
    widget::mouse_enter(local);
}

void table::table_row::mouse_leave()
{
    widget::mouse_leave();
    set_colors(base_color_, base_color_);
}

// --- Construction -------------------------------------------------------------------------------------------

widget* table::make_strip_part(bool draws_background)
{
    auto* part = new widget("", invalid_id, true, false, true);
    part->set_min_size(0, 0);
    part->set_margin(0);
    part->set_item_spacing(0);
    part->set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    if (draws_background) {
        part->set_background_without_bar(true);
        part->set_auto_color(false);
        part->set_colors({0, 0, 0, 1}, {0, 0, 0, 1});
    }
    return part;
}

void table::build_header_strip(widget*& strip, widget*& headers, widget*& separators)
{
    strip = make_strip_part(false);
    headers = make_strip_part(true);
    separators = make_strip_part(false);
    separators->set_accept_focus(false);
    strip->insert_item(headers);
    strip->insert_item(separators);
    headers->set_position(0, 0);
    separators->set_position(0, 0);
    insert_item(strip);
    strip->set_position(0, 0);
}

table::table(std::string name, int32_t id) : container(std::move(name), id, true, false, true, {0, 0})
{
    lock_size();
    set_margin(0);
    set_item_spacing(0);
    set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    build_header_strip(row_strip_, row_headers_, row_separators_);
    build_header_strip(column_strip_, column_headers_, column_separators_);
    cells_area_ = new widget("", invalid_id, true, false, true);
    cells_area_->set_min_size(0, 0);
    cells_area_->set_margin(0);
    cells_area_->set_item_spacing(0);
    // Rows start at the left edge, under their column headers.
    cells_area_->set_items_alignment(align_left, 1);
    cells_area_->set_background_without_bar(true);
    cells_area_->set_auto_color(false);
    cells_area_->set_colors({0, 0, 0, 0}, {0, 0, 0, 0});
    insert_item(cells_area_);
    cells_area_->set_position(0, 0);
    unlock_size(true);
    dirty_ = true;
}

table::~table()
{
    // The children's callbacks point at this table: take them down before the members go.
    clear_items(false);
}

// --- Counts and lookups -------------------------------------------------------------------------------------

unsigned int table::row_count() const
{
    return row_headers_ ? unsigned(row_headers_->item_count()) : 0u;
}

unsigned int table::column_count() const
{
    return column_headers_ ? unsigned(column_headers_->item_count()) : 0u;
}

table_header* table::header_at(bool is_column, unsigned int index) const
{
    widget* headers = is_column ? column_headers_ : row_headers_;
    if (!headers || index >= unsigned(headers->item_count()))
        return nullptr;
    return dynamic_cast<table_header*>(headers->item_at(int32_t(index)));
}

table::table_row* table::row_at(unsigned int index) const
{
    if (!cells_area_ || index >= unsigned(cells_area_->item_count()))
        return nullptr;
    return dynamic_cast<table_row*>(cells_area_->item_at(int32_t(index)));
}

table_cell_base* table::cell_at(unsigned int row, unsigned int column) const
{
    table_row* r = row_at(row);
    if (!r || column >= unsigned(r->item_count()))
        return nullptr;
    return dynamic_cast<table_cell_base*>(r->item_at(int32_t(column)));
}

// --- Edit handles -------------------------------------------------------------------------------------------

// A handle on a part of this table: releasing it marks the table for a new layout when the part changed.
// A part that does not exist gets a stand-in of the handle's own, which marks nothing.
template <typename part, typename stand_in>
table_access<part> table::handle_on(part* found)
{
    if (!found)
        return table_access<part>(std::make_unique<stand_in>());
    return table_access<part>(
        [this](part* released) {
            if (released->changed())
                dirty_ = true;
        },
        found);
}

table_access<table_cell_base> table::get_cell(unsigned int row, unsigned int column)
{
    return handle_on<table_cell_base, table_cell>(cell_at(row, column));
}

table_access<table_header> table::get_column_header(unsigned int column)
{
    return handle_on<table_header, table_header>(header_at(true, column));
}

table_access<table_header> table::get_row_header(unsigned int row)
{
    return handle_on<table_header, table_header>(header_at(false, row));
}

table_access<table_selection> table::get_selection()
{
    return handle_on<table_selection, table_selection>(&selection_);
}

// --- Rows and columns ---------------------------------------------------------------------------------------

void table::lock_all()
{
    lock_size();
    for (widget* part :
         {row_strip_, row_headers_, row_separators_, column_strip_, column_headers_, column_separators_, cells_area_})
        if (part)
            part->lock_size();
}

void table::unlock_all()
{
    for (widget* part :
         {row_headers_, row_separators_, column_headers_, column_separators_, row_strip_, column_strip_, cells_area_})
        if (part)
            part->unlock_size(true);
    unlock_size(true);
}

void table::set_row_count(unsigned int rows)
{
    resize(rows, column_count());
}

void table::set_column_count(unsigned int columns)
{
    resize(row_count(), columns);
}

void table::resize(unsigned int rows, unsigned int columns)
{
    if (rows == row_count() && columns == column_count())
        return;
    if (!row_headers_ || !row_separators_ || !column_headers_ || !column_separators_ || !cells_area_)
        return;
    lock_all();
    while (unsigned(row_headers_->item_count()) > rows) {
        row_headers_->remove_item_at(row_headers_->item_count() - 1, true);
        if (row_separators_->item_count() > 0)
            row_separators_->remove_item_at(row_separators_->item_count() - 1, true);
    }
    for (unsigned int i = unsigned(row_headers_->item_count()); i < rows; ++i) {
        row_headers_->insert_item(make_header(i, false));
        row_separators_->insert_item(make_separator(i, false));
    }
    while (unsigned(column_headers_->item_count()) > columns) {
        column_headers_->remove_item_at(column_headers_->item_count() - 1, true);
        if (column_separators_->item_count() > 0)
            column_separators_->remove_item_at(column_separators_->item_count() - 1, true);
    }
    for (unsigned int i = unsigned(column_headers_->item_count()); i < columns; ++i) {
        column_headers_->insert_item(make_header(i, true));
        column_separators_->insert_item(make_separator(i, true));
    }
    while (unsigned(cells_area_->item_count()) > rows)
        cells_area_->remove_item_at(cells_area_->item_count() - 1, true);
    for (unsigned int i = unsigned(cells_area_->item_count()); i < rows; ++i)
        cells_area_->insert_item(new table_row(int32_t(i)));
    fill_missing_cells();
    unlock_all();
    dirty_ = true;
}

void table::set_cell_factory(cell_factory factory)
{
    cell_factory_ = std::move(factory);
}

void table::fill_missing_cells()
{
    cell_factory factory = cell_factory_;
    if (!factory) {
        const int32_t cell_id =
            config_singleton::get_menu_setting(table_structure_detail::menu_table_id_in_cells) ? id_ : invalid_id;
        factory = [cell_id](table_coordinates) { return new table_cell(cell_id); };
    }
    const unsigned int columns = column_count();
    const unsigned int rows = cells_area_ ? unsigned(cells_area_->item_count()) : 0u;
    for (unsigned int r = 0; r < rows; ++r) {
        table_row* row = row_at(r);
        if (!row)
            continue;
        row->lock_size();
        for (unsigned int c = unsigned(row->item_count()); c < columns; ++c) {
            table_cell_base* made = factory(make_table_coordinates(r, c));
            if (!made) {
                // Keep the columns in step: a default cell stands where the factory gave none.
                log_error << log_module("vglui") << "table::fill_missing_cells : the cell factory of table " << id_
                          << " gave no cell for row " << r << ", column " << c << "; a default cell is used"
                          << log_end();
                made = new table_cell(invalid_id);
            }
            row->insert_item(made);
        }
        row->unlock_size(true);
    }
    dirty_ = true;
}

void table::insert_separator_row(unsigned int index, int32_t height)
{
    if (!row_headers_ || !row_separators_ || !cells_area_)
        return;
    lock_all();
    auto* row = new table_row(-1);
    row->set_base_color({5.0, 5.0, 5.0, 1.0});
    cells_area_->insert_item(int32_t(index), row);
    const unsigned int header_index = unsigned(row_headers_->item_count());
    table_header* header = make_header(header_index, false);
    row_headers_->insert_item(header);
    row_separators_->insert_item(make_separator(header_index, false));
    row->lock_size();
    for (unsigned int c = 0; c < column_count(); ++c)
        row->insert_item(new table_cell_custom());
    row->unlock_size(true);
    header->set_height(height);
    header->set_changed(true);
    unlock_all();
    dirty_ = true;
}

// --- Headers and separators ---------------------------------------------------------------------------------

table_header* table::make_header(unsigned int index, bool is_column)
{
    auto* header = new table_header(id_);
    header->set_background_without_bar(true);
    header->set_sort_callback([this, header, index]() { request_sort(header, index); });
    header->set_callback(
        [this, index, is_column](const event& value) { dispatch_header_event(index, is_column, value); });
    return header;
}

void table::dispatch_header_event(unsigned int index, bool is_column, const event& value)
{
    const int32_t mode = selection_.mode();
    if (is_column) {
        if (mode >= selection_column && mode <= selection_cells)
            on_cell_event(make_table_coordinates(0, index), event_origin::column_header, value);
    } else if (mode == selection_row || mode == selection_rows || mode == selection_cell || mode == selection_cells) {
        on_cell_event(make_table_coordinates(index, 0), event_origin::row_header, value);
    }
}

line* table::make_separator(unsigned int index, bool is_column)
{
    auto* separator = new line(1, 1, 1.0f, is_column, invalid_id);
    separator->set_auto_color(false);
    separator->set_colors(table_structure_detail::separator_grey, table_structure_detail::separator_grey);
    separator->set_callback(
        [this, index, is_column](const event& value) { on_separator_event(index, is_column, value); });
    return separator;
}

void table::on_separator_event(unsigned int index, bool is_column, const event& value)
{
    if (value.event_type == event_mouse_double_click) {
        fit_to_content(index, is_column);
        return;
    }
    if (value.event_type != event_move)
        return;
    // A vertical line reports the horizontal step in a_data, a horizontal one the vertical step in b_data.
    const double step = is_column ? value.a_data : value.b_data;
    if (step == 0.0)
        return;
    table_header* header = header_at(is_column, index);
    if (!header)
        return;
    const int32_t current = is_column ? header->width() : header->height();
    const int32_t wanted = std::max(0, current + int32_t(step));
    if (is_column)
        header->set_width(wanted);
    else
        header->set_height(wanted);
    header->set_changed(true);
    send_sort_or_resize(event_resize, index, double(wanted), is_column, header->text());
    dirty_ = true;
}

void table::send_sort_or_resize(int32_t kind, unsigned int index, double size, bool flag, const std::string& text)
{
    event value(type(), id_);
    value.event_type = kind;
    value.string_id = string_id_;
    value.i_value = int32_t(index);
    value.d_value = size;
    value.b_value = flag;
    value.s_value = text;
    send_event(std::move(value));
}

void table::request_sort(table_header* header, unsigned int index)
{
    const int32_t state = header->sort_state() == table_header::sorted_ascending ? table_header::sorted_descending
                                                                                 : table_header::sorted_ascending;
    clear_sort_states();
    header->set_sort_state(state);
    event value(type(), id_);
    value.event_type = event_sort;
    value.string_id = string_id_;
    value.i_value = int32_t(index);
    value.b_value = state == table_header::sorted_ascending;
    value.s_value = header->text();
    send_event(std::move(value));
    dirty_ = true;
}

void table::clear_sort_states()
{
    for (widget* headers : {column_headers_, row_headers_}) {
        if (!headers)
            continue;
        for (item* it : headers->items())
            if (auto* header = dynamic_cast<table_header*>(it))
                header->set_sort_state(table_header::unsorted);
    }
    dirty_ = true;
}

// --- Options ------------------------------------------------------------------------------------------------

void table::set_row_header_width(int32_t width)
{
    row_header_width_ = width;
    // Headers are laid out again only when changed: the new width must reach every one of them.
    if (row_headers_)
        for (item* it : row_headers_->items())
            if (auto* header = dynamic_cast<table_header*>(it))
                header->set_changed(true);
    dirty_ = true;
}

void table::set_column_header_height(int32_t height)
{
    column_header_height_ = height;
    if (column_headers_)
        for (item* it : column_headers_->items())
            if (auto* header = dynamic_cast<table_header*>(it))
                header->set_changed(true);
    dirty_ = true;
}

void table::set_column_visible(unsigned int column, bool visible)
{
    const unsigned int rows = cells_area_ ? unsigned(cells_area_->item_count()) : 0u;
    for (unsigned int r = 0; r < rows; ++r)
        if (table_cell_base* cell = cell_at(r, column))
            cell->set_visible(visible);
    if (table_header* header = header_at(true, column)) {
        header->set_visible(visible);
        header->set_changed(true);
    }
    if (column_separators_)
        if (item* separator = column_separators_->item_at(int32_t(column)))
            separator->set_visible(visible);
    dirty_ = true;
}

void table::fit_to_content(unsigned int index, bool is_column)
{
    int32_t result = 0;
    const unsigned int count = is_column ? (cells_area_ ? unsigned(cells_area_->item_count()) : 0u) : column_count();
    font::font_manager* fonts = font::font_manager::instance();
    for (unsigned int n = 0; n < count; ++n) {
        table_cell_base* base = is_column ? cell_at(n, index) : cell_at(index, n);
        if (!base || base->type() != type_table_cell)
            continue;
        auto* cell = static_cast<table_cell*>(base);
        vglui::label* text = cell->label_item();
        if (!text || !cell->content())
            continue;
        if (is_column) {
            const int32_t needed =
                cell->content()->position().x + 2 * 4 + fonts->get_text_width(text->text(), text->font());
            if (cell->width() < needed)
                result = std::max(result, needed);
        } else {
            const int32_t needed = cell->content()->position().y + 2 * 2 + fonts->get_font_height(text->font());
            if (cell->height() < needed)
                result = std::max(result, needed);
        }
    }
    if (result < 1)
        return;
    if (table_header* header = header_at(is_column, index)) {
        if (is_column)
            header->set_width(result);
        else
            header->set_height(result);
        header->set_changed(true);
        dirty_ = true;
    }
}

void table::scroll_to_row(unsigned int row)
{
    if (!cells_area_ || !cells_area_->vertical_bar_shown())
        return;
    int32_t top = 0;
    for (unsigned int r = 0; r < row; ++r)
        if (table_header* header = header_at(false, r); header && header->visible_flag())
            top += header->height();
    table_header* header = header_at(false, row);
    const int32_t height = header ? header->height() : 0;
    const int32_t hidden = cells_area_->content_size().y - cells_area_->size().y;
    if (hidden <= 0)
        return;
    const int32_t offset = int32_t(cells_area_->vertical_scroll() * double(hidden));
    int32_t wanted = offset;
    if (top < offset)
        wanted = top;
    else if (top + height > offset + cells_area_->size().y)
        wanted = top + height - cells_area_->size().y;
    if (wanted != offset)
        cells_area_->set_vertical_scroll(double(wanted) / double(hidden));
}

} // namespace vesk::vglui
