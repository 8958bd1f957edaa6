#pragma once

// List rows as the toolkit core sees them. A list (type 13) is a container whose children are rows: each
// row is a widget (type 9) whose child at index 1 is the row's item (a list_item, type 14), which carries the
// row data below through list_row_item. Rows form a tree by order and level: the children of a row are the
// rows that follow it with a level one higher, up to the next row whose level is not higher than its own.
//
// Here: the row data interface, the state of a list these operations change (list_row_state), and the
// row operations of the core: clearing, a row's direct children, collapsing and expanding, folding the
// ancestors of a row, finding rows by value or under a point, and where a dragged entry would be dropped
// and the insertion line drawn. The container's own list-row lookups (get_list_items, get_cell_item,
// find_list_item, parent_list_item) are declared in container.h.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/vglui_types.h"

#include <cstdint>
#include <vector>

namespace vesk::vglui {

class container;
class item;

// What a row's item tells the list (list_item implements it).
class list_row_item {
public:
    virtual ~list_row_item() = default;
    virtual int32_t row_index() const = 0;
    // The caller's id of the row (its value).
    virtual int32_t custom_id() const = 0;
    // Depth in the tree of rows: 0 for a top row.
    virtual int32_t level() const = 0;
    virtual bool collapsed() const = 0;
    virtual void set_collapsed(bool collapsed) = 0;
};

// The row data of an item, null when the item is not a row item (type 14 carrying list_row_item).
list_row_item* as_row(item* it);

// The members of a list that the row operations read and change.
struct list_row_state {
    int32_t current_row = -1;
    int32_t anchor_row = -1;
    std::vector<int32_t> selection;
    int32_t tree_mode = 0; // 0 a flat list, otherwise rows are indented by their level
    int32_t rows_width = 0;
    bool auto_item_size = false;
    int32_t item_size_width = 0;
};

namespace list_rows {

// Empties the selection and the rows (every row deleted), back to a flat list.
void clear(container& list, list_row_state& state);
// The rows just below a row (level + 1), empty for null or a row not in the list.
std::vector<item*> child_rows(container& list, item* row_item);
// Removes (and deletes) the rows of the given row items, recomputing the size once.
void remove_rows(container& list, const std::vector<item*>& row_items);
void remove_child_rows(container& list, item* row_item);
// Collapsing an expanded row sends a restore event (kind 20) with the row's label, value and string id;
// expanding a collapsed one sends the same. Nothing for a row in that state already.
void collapse_row(container& list, int32_t index);
void expand_row(container& list, int32_t index);
// Expands (collapse false) or collapses the ancestors of the row with that value.
void fold_ancestors(container& list, int32_t value, bool collapse);
// Index of the row with that value, -1 when none.
int32_t row_index_of_value(container& list, int32_t value);
// The row under a point of the list's coordinates, -1 when none.
int32_t row_at(container& list, point local);
// Where an entry dropped at a point would go: before row index, or after it when after is set (-1: nowhere).
void drop_index(container& list, point local, int32_t& index, bool& after);
// Where the insertion line is drawn for the drop position stored in the list (its drop_position).
point drop_marker_position(container& list);

} // namespace list_rows

} // namespace vesk::vglui
