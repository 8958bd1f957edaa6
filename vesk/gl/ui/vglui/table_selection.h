#pragma once

// vglui::table_selection: what a table has selected, as a plain record the table owns: the selection mode,
// the current cell (the anchor of range selections) and the selected cells kept twice, by row and by
// column. Owners read and change it through the table's edit handle (table::get_selection); releasing the
// handle after a change makes the table draw the new highlights.
//
// Modes: 0 none, 1 one row, 2 several rows, 3 one column, 4 several columns, 5 one cell, 6 several cells,
// 7 no selection test (additions accumulate, nothing counts as selected). In the single modes 1, 3 and 5
// every addition first empties the selection.
//
// Threads: the UI thread.

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace vesk::vglui {

// (row, column), both from 0.
using table_coordinates = math::vector<2, unsigned int>;

inline table_coordinates make_table_coordinates(unsigned int row, unsigned int column)
{
    return table_coordinates{{row, column}};
}

enum table_selection_mode : int32_t {
    selection_none = 0,
    selection_row = 1,
    selection_rows = 2,
    selection_column = 3,
    selection_columns = 4,
    selection_cell = 5,
    selection_cells = 6,
    selection_free = 7,
};

class table_selection {
public:
    void set_mode(int32_t mode);
    int32_t mode() const { return mode_; }
    // Empties both maps; the current cell goes back to (0, 0).
    void clear();
    // Adds the cell (emptying the selection first in modes 1, 3, 5); it becomes the current cell.
    void select(table_coordinates cell);
    void select_list(const std::vector<table_coordinates>& cells);
    // Only this cell; it becomes the current cell.
    void select_only(table_coordinates cell);
    // Empties the selection (the current cell stays), then selects each cell in order.
    void select_only_list(const std::vector<table_coordinates>& cells);
    // Row modes drop the whole row, column modes the whole column, the others the one cell.
    void deselect(table_coordinates cell);

    bool is_selected(table_coordinates cell) const;
    bool is_row_selected(unsigned int row) const { return rows_.count(row) != 0; }
    bool is_column_selected(unsigned int column) const { return columns_.count(column) != 0; }
    bool is_cell_selected(table_coordinates cell) const;
    bool is_cell_mode() const { return mode_ == selection_cell || mode_ == selection_cells; }
    bool is_row_mode() const { return mode_ == selection_row || mode_ == selection_rows; }
    bool is_column_mode() const { return mode_ == selection_column || mode_ == selection_columns; }
    bool empty() const { return rows_.empty(); }

    std::vector<unsigned int> selected_rows() const;
    std::vector<unsigned int> selected_columns() const;
    // Rows ascending, columns ascending within each row.
    std::vector<table_coordinates> selected_cells() const;

    table_coordinates current() const { return current_; }
    bool changed() const { return changed_; }
    void set_changed(bool value) { changed_ = value; }

private:
    void clear_maps();
    void add(table_coordinates cell);

    int32_t mode_ = selection_none;
    table_coordinates current_{};
    std::map<unsigned int, std::set<unsigned int>> rows_;
    std::map<unsigned int, std::set<unsigned int>> columns_;
    bool changed_ = true;
};

} // namespace vesk::vglui
