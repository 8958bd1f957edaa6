#pragma once

// vglui::table: the toolkit's grid (type 41): rows x columns of cells, an optional strip of row headers on
// the left and of column headers on top, separators between the headers that can be dragged to resize, headers
// that request sorting, alternating row colours and a selection of rows, columns or cells. The table never
// sorts or stores data: its owner fills the cells, reacts to the table's events and refills them.
//
// Children, in order: the row strip (row headers, row separators), the column strip (column headers, column
// separators) and the cells area (one table_row per row, each holding that row's cells in column order). The
// row count is the number of row headers, the column count the number of column headers.
//
// Edit handles: get_cell, get_column_header, get_row_header and get_selection hand out a table_access
// (ui_records.h). Letting it go marks the table for a new layout when the object was changed. For an index
// past the end the handle holds a stand-in of its own, so writes to a missing object are harmless and lost.
// Handles must not outlive the table.
//
// Events the table sends (type 41, the table's id and string id):
//   9 resize (a separator drag): i_value index, d_value new size, b_value column, s_value header text
//   38 sort request (a header press): i_value header index, b_value ascending, s_value header text
//   13 selection changed, 5 double click: the current cell in a_data/b_data, the selection in l_value,
//      l_value_ids and s_data ('|'-separated), by mode (table_events.cpp)
//   7 rename: a cell's label was edited (s_value the new text, s_data the old one)
// Gestures (table_events.cpp): press selects, Ctrl adds, Ctrl on a selected cell removes at the release,
// Shift selects a range from the current cell, Ctrl+Shift extends with one; Up and Down (several-rows mode)
// and Ctrl+A.
//
// Split: table.cpp (structure, accessors, separators, sorting), table_layout.cpp (layout and drawing),
// table_events.cpp (selection gestures, keys and the events).
//
// Threads: the UI thread.

#include "vesk/gl/ui/vglui/table_cell.h"
#include "vesk/gl/ui/vglui/table_header.h"
#include "vesk/gl/ui/vglui/table_selection.h"
#include "vesk/gl/ui/vglui/ui_records.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace vesk::vglui {

class line;

class table : public container {
public:
    // One row of cells; draws the row's background in row modes.
    class table_row : public widget {
    public:
        explicit table_row(int32_t row_index);
        ~table_row() override;
        void mouse_enter(point local) override;
        void mouse_leave() override;

        int32_t row_index() const { return row_index_; }
        // RGB on the 0 to 10 scale; both background colours follow.
        void set_base_color(const rgba& colour);
        const rgba& base_color() const { return base_color_; }
        void set_hover_highlight(bool value) { hover_highlight_ = value; }
        bool hover_highlight() const { return hover_highlight_; }
        void set_selected(bool value) { selected_ = value; }
        bool selected() const { return selected_; }
        // Whether the row draws its background (off in cell and column modes: the cells draw theirs).
        void set_draws_background(bool value) { set_background_without_bar(value); }

    private:
        int32_t row_index_ = 0;
        rgba base_color_ = {1, 1, 1, 1};
        bool hover_highlight_ = false;
        bool selected_ = false;
    };

    // What a cell or header event stands for: the cell, its whole row or its whole column.
    enum class event_origin : int32_t { cell = 0, row_header = 1, column_header = 2 };

    using cell_factory = std::function<table_cell_base*(table_coordinates)>;
    using gesture_action = std::function<void(table_coordinates, event_origin, const event&)>;
    // event_type, modifiers (1 Ctrl + 2 Shift), clicked cell selected, selection empty, mouse button.
    using gesture_key = std::tuple<int32_t, int32_t, bool, bool, int32_t>;

    table(std::string name, int32_t id);
    ~table() override;

    int32_t type() const override { return type_table; }
    void on_draw(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    void compute_layout() override;

    // --- Structure ---
    unsigned int row_count() const;
    unsigned int column_count() const;
    void set_row_count(unsigned int rows);
    void set_column_count(unsigned int columns);
    // Rows and columns: headers and separators are added or removed at the end; the cells of a row are
    // never removed (a row keeps its cells past a smaller column count).
    void resize(unsigned int rows, unsigned int columns);
    void set_cell_factory(cell_factory factory);
    // Appends the cells a row lacks up to the column count, made by the factory.
    void fill_missing_cells();
    // A dividing row of custom cells, grey, at the index, with a header of the given height.
    void insert_separator_row(unsigned int index, int32_t height);

    // --- Edit handles ---
    table_access<table_cell_base> get_cell(unsigned int row, unsigned int column);
    table_access<table_header> get_column_header(unsigned int column);
    table_access<table_header> get_row_header(unsigned int row);
    table_access<table_selection> get_selection();
    widget* cells_area() const { return cells_area_; }

    // --- Options and sizes ---
    void set_row_header_width(int32_t width);
    int32_t row_header_width() const { return row_header_width_; }
    void set_column_header_height(int32_t height);
    int32_t column_header_height() const { return column_header_height_; }
    void set_cells_draggable(bool value) { cells_draggable_ = value; }
    void set_resizable_headers(bool value) { resizable_headers_ = value; }
    void set_sortable(bool value) { sortable_ = value; }
    bool sortable() const { return sortable_; }
    void set_column_visible(unsigned int column, bool visible);
    void clear_sort_states();
    // Widens a column (or heightens a row) to the largest text of its cells that does not fit.
    void fit_to_content(unsigned int index, bool is_column);
    void update_layout();
    void scroll_to_row(unsigned int row);
    bool is_dirty() const { return dirty_; }
    void set_dirty() { dirty_ = true; }

    // --- Selection and events (table_events.cpp) ---
    void on_cell_event(table_coordinates cell, event_origin origin, const event& value);
    void send_table_event(int32_t event_type);
    // A table_cell label's event: a committed edit becomes the table's rename event.
    virtual void on_label_event(const event& value);
    void start_drag();

private:
    template <typename part, typename stand_in>
    table_access<part> handle_on(part* found);
    widget* make_strip_part(bool draws_background);
    void build_header_strip(widget*& strip, widget*& headers, widget*& separators);
    table_header* make_header(unsigned int index, bool is_column);
    line* make_separator(unsigned int index, bool is_column);
    void on_separator_event(unsigned int index, bool is_column, const event& value);
    void request_sort(table_header* header, unsigned int index);
    table_header* header_at(bool is_column, unsigned int index) const;
    table_row* row_at(unsigned int index) const;
    table_cell_base* cell_at(unsigned int row, unsigned int column) const;
    void lock_all();
    void unlock_all();
    void send_sort_or_resize(int32_t kind, unsigned int index, double size, bool flag, const std::string& text);
    void dispatch_header_event(unsigned int index, bool is_column, const event& value);

    // Gestures (table_events.cpp).
    void build_gestures();
    std::vector<table_coordinates> cells_of(table_coordinates cell, event_origin origin) const;
    void select_cells(table_coordinates cell, event_origin origin, const event& value);
    void add_cells(table_coordinates cell, event_origin origin, const event& value);
    void deselect_cells(table_coordinates cell, event_origin origin, const event& value);
    void select_range(table_coordinates cell, const event& value, bool extend);

    int32_t row_header_width_ = 0;
    int32_t column_header_height_ = 0;
    table_selection selection_;
    cell_factory cell_factory_;
    widget* column_strip_ = nullptr;
    widget* column_headers_ = nullptr;
    widget* column_separators_ = nullptr;
    widget* row_strip_ = nullptr;
    widget* row_headers_ = nullptr;
    widget* row_separators_ = nullptr;
    widget* cells_area_ = nullptr;
    bool dirty_ = true;
    bool cells_draggable_ = false;
    bool resizable_headers_ = false;
    bool sortable_ = false;
    bool press_selection_empty_ = false;
    bool press_cell_selected_ = false;
    std::map<gesture_key, gesture_action> gestures_;
};

} // namespace vesk::vglui
