#include "vesk/gl/ui/vglui/table_selection.h"

namespace vesk::vglui {

void table_selection::set_mode(int32_t mode)
{
    mode_ = mode;
    changed_ = true;
}

void table_selection::clear_maps()
{
    rows_.clear();
    columns_.clear();
}

void table_selection::add(table_coordinates cell)
{
    rows_[cell[0]].insert(cell[1]);
    columns_[cell[1]].insert(cell[0]);
}

void table_selection::clear()
{
    clear_maps();
    current_ = table_coordinates{};
    changed_ = true;
}

void table_selection::select(table_coordinates cell)
{
    if (mode_ == selection_row || mode_ == selection_column || mode_ == selection_cell)
        clear_maps();
    add(cell);
    current_ = cell;
    changed_ = true;
}

void table_selection::select_list(const std::vector<table_coordinates>& cells)
{
    for (const table_coordinates& cell : cells)
        select(cell);
}

void table_selection::select_only(table_coordinates cell)
{
    clear_maps();
    add(cell);
    current_ = cell;
    changed_ = true;
}

void table_selection::select_only_list(const std::vector<table_coordinates>& cells)
{
    clear_maps();
    changed_ = true;
    for (const table_coordinates& cell : cells)
        select(cell);
}

void table_selection::deselect(table_coordinates cell)
{
    const unsigned int row = cell[0];
    const unsigned int column = cell[1];
    if (is_row_mode()) {
        rows_.erase(row);
        for (auto& [index, set] : columns_)
            set.erase(row);
    } else if (is_column_mode()) {
        columns_.erase(column);
        for (auto& [index, set] : rows_)
            set.erase(column);
    } else {
        if (auto found = rows_.find(row); found != rows_.end()) {
            found->second.erase(column);
            if (found->second.empty())
                rows_.erase(found);
        }
        if (auto found = columns_.find(column); found != columns_.end()) {
            found->second.erase(row);
            if (found->second.empty())
                columns_.erase(found);
        }
    }
    current_ = cell;
    changed_ = true;
}

bool table_selection::is_cell_selected(table_coordinates cell) const
{
    const auto found = rows_.find(cell[0]);
    return found != rows_.end() && found->second.count(cell[1]) != 0;
}

bool table_selection::is_selected(table_coordinates cell) const
{
    switch (mode_) {
    case selection_row:
    case selection_rows: return is_row_selected(cell[0]);
    case selection_column:
    case selection_columns: return is_column_selected(cell[1]);
    case selection_cell:
    case selection_cells: return is_cell_selected(cell);
    default: return false;
    }
}

std::vector<unsigned int> table_selection::selected_rows() const
{
    std::vector<unsigned int> found;
    for (const auto& [row, set] : rows_)
        found.push_back(row);
    return found;
}

std::vector<unsigned int> table_selection::selected_columns() const
{
    std::vector<unsigned int> found;
    for (const auto& [column, set] : columns_)
        found.push_back(column);
    return found;
}

std::vector<table_coordinates> table_selection::selected_cells() const
{
    std::vector<table_coordinates> found;
    for (const auto& [row, set] : rows_)
        for (unsigned int column : set)
            found.push_back(make_table_coordinates(row, column));
    return found;
}

} // namespace vesk::vglui
