#pragma once

// vglui::list (type 13): a column of rows, one per list_item, and the toolkit's tree view. Rows can be nested
// by level and folded, selected with the mouse and the arrow keys in one of three modes (0 none, 1 single,
// 2 multiple), renamed in place, carry extra column texts and share one contextual menu. Every selection
// change the user makes is raised as a selection_changed event (13); the same event applied back through
// process_event reproduces it silently.
//
// Rows: each child is a widget (no id) holding the fold arrow at index 0, the list item at index 1 (owned by
// the list from insertion on) and, when the item has column texts, a strip of column labels at index 2.
// The row data and the core row operations live in list_row.h.
//
// A press-and-drag gesture (press on a row, deferred selection, drag started) is tracked per list, so two
// lists never see each other's gesture.
//
// Text form: "<list>" wrapping "<list_container>", the current row, the mode, the flags, the item size and
// the selected rows ("<msi>").
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/list_row.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class list : public container {
public:
    static constexpr int32_t key_up = 0x26;
    static constexpr int32_t key_down = 0x28;
    static constexpr int32_t key_a = 0x41;

    list(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position = {});
    ~list() override;

    int32_t type() const override { return type_list; }
    void set_accept_focus(bool value) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    bool accepts_drop(const drag_data& drag, point local) override;
    void drag_enter(const drag_data& drag, point local) override;
    void drag_leave() override;
    void drop(const drag_data& drag, point local) override;
    void process_event(const event& value) override;
    void compute_layout() override;
    void draw_children(point origin, float alpha) override;

    // --- Rows ---
    using container::insert_item;
    using container::remove_item;
    using container::remove_items;
    void insert_item(list_item* row);
    void insert_item_at(list_item* row, int32_t index, int32_t level);
    void insert_child_item(list_item* parent, list_item* row);
    void remove_item(int32_t index);
    void remove_list_item(list_item* row);
    void remove_list_items(const std::vector<list_item*>& rows);
    // Removes the row at index (with its subtree) count times, or to the end when count is negative.
    void remove_items(int32_t index, int32_t count);
    int32_t row_count() const { return item_count(); }
    list_item* row_item(int32_t index) const;
    std::vector<list_item*> row_items() const;
    bool has_children(list_item* row) const;
    std::vector<list_item*> get_descendants(list_item* row) const;
    void renumber_rows();
    void update_max_level();
    int32_t max_level() const { return max_level_; }
    // Folds a row: its selected descendants are deselected (event 13 when any was), then event 19.
    void collapse_row(int32_t index);
    // Unfolds a row (event 20).
    void expand_row(int32_t index);

    void set_editable(bool value);
    bool editable() const { return editable_; }
    void set_items_contextual_menu(std::shared_ptr<container> menu);
    point item_size() const { return items_size_; }
    // Fixes the row size (ends automatic row widths).
    void set_items_size(point size);
    bool auto_size_mode() const { return auto_size_mode_; }
    void set_level_indent(int32_t indent) { level_indent_ = indent; }
    void set_keyboard_navigation(bool value) { keyboard_navigation_ = value; }
    void set_columns_layout(int32_t x, int32_t width) { columns_x_ = x, column_width_ = width; }

    // --- Selection ---
    // Selection modes, also the number of "<selection_mode>": nothing, one row, several rows.
    static constexpr int32_t select_none = 0;
    static constexpr int32_t select_single = 1;
    static constexpr int32_t select_multiple = 2;
    void set_selection_mode(const int32_t& mode);
    int32_t selection_mode() const { return selection_mode_; }
    void set_selected_index(int32_t index);
    void set_selected_item(list_item* row);
    void set_selected_value(int32_t custom_id);
    // Both empty the vector they are given.
    void set_selected_indices(std::vector<int32_t> indices, int32_t current);
    void set_selected_values(std::vector<int32_t> custom_ids, int32_t current_custom_id);
    void add_to_selection(int32_t index);
    void remove_from_selection(int32_t index);
    void select_row(int32_t index);
    void deselect_row(int32_t index);
    void clear_check_states();
    void select_with_children(list_item* row, bool include_self);
    bool is_selected(int32_t index) const;
    std::vector<int32_t> get_selection() const { return selection_; }
    int32_t current_index() const { return current_index_; }
    int32_t anchor_index() const { return anchor_index_; }
    list_item* get_current_item() const { return row_item(current_index_); }
    std::vector<list_item*> get_selected_items() const;
    // Opens renaming of an editable current row (and returns null); otherwise returns the current row.
    list_item* edit_current_item();
    void focus_current_item();
    void set_hovered_list_item(int32_t index);
    void set_item_style(int32_t index, const int32_t& style);

    // The list's selection-style event (13 selection_changed, 5 double click, 14 moved).
    void send_list_event(int32_t event_type);

    // --- Drag and drop of rows (list_drag_drop.cpp) ---
    void set_items_draggable(bool value) { items_draggable_ = value; }
    bool items_draggable() const { return items_draggable_; }
    void set_allow_internal_drops(bool value) { allow_internal_drops_ = value; }
    bool allow_internal_drops() const { return allow_internal_drops_; }
    void set_allow_drop_into(bool value) { allow_drop_into_ = value; }
    void set_show_drop_line(bool value) { show_drop_line_ = value; }
    bool internal_drag_over() const { return internal_drag_over_; }
    // Moves the selected rows with their subtrees before row target, after its subtree, or (into) as its
    // first children.
    void move_selection(int32_t target, bool after, bool into);
    bool is_row_outside_selection(int32_t row) const;
    bool is_row_outside_selected_subtrees(int32_t row) const;
    bool is_in_subtree(list_item* ancestor, list_item* row) const;
    // The selection-style event with kind 14 and the move (target, its custom id, after, into).
    void send_move_event(int32_t target, bool after, bool into);
    // Scrolls one small step when the pointer is near the top or bottom of the scroller.
    void auto_scroll_during_drag();
    // Where row drags are handed (the interface's drag start by default); answers whether it took it.
    using drag_starter = std::function<bool(const drag_data& drag)>;
    void set_drag_starter(drag_starter starter) { drag_starter_ = std::move(starter); }
    // The record of a drag of the selected rows (no indices when none of them is draggable).
    drag_data make_drag_record() const;

    // The gesture of the current press (per list).
    bool pressed_on_row() const { return pressed_on_row_; }
    bool drag_started() const { return drag_started_; }
    bool selection_deferred() const { return selection_deferred_; }

    // Registers "<list>" (and "<list_item>") with the item factory (idempotent).
    static void register_tags();

protected:
    // The rows are written as their list items and rebuilt around them when read back.
    std::vector<item*> children_for_saving() const override;
    bool insert_loaded_list_item(item* row) override;

private:
    void on_row_event(const event& value);
    bool is_row(int32_t index) const { return index >= 0 && index < item_count() && row_item(index); }
    void clear_gesture() { pressed_on_row_ = drag_started_ = selection_deferred_ = false; }
    void toggle_row(int32_t target);
    void select_range(int32_t target);
    void bring_into_view(int32_t row);
    void apply_selection_event(const event& value);
    item* build_row(list_item* row);
    // Row drag start on a move with the button held (list_drag_drop.cpp); true when handled.
    bool start_row_drag(const vglui::mouse_event& mouse);

    int32_t columns_x_ = 256;
    int32_t column_width_ = 48;
    int32_t current_index_ = -1;
    int32_t anchor_index_ = -1;
    std::vector<int32_t> selection_;
    int32_t selection_mode_ = select_single;
    bool editable_ = false;
    bool items_draggable_ = false;
    bool allow_internal_drops_ = false;
    bool allow_drop_into_ = false;
    bool internal_drag_over_ = false;
    std::shared_ptr<container> items_contextual_menu_;
    bool auto_size_mode_ = true;
    point items_size_{120, 16};
    int32_t max_item_width_ = 0;
    int32_t max_level_ = 0;
    int32_t level_indent_ = 20;
    bool keyboard_navigation_ = true;
    bool show_drop_line_ = true;

    bool pressed_on_row_ = false;
    bool drag_started_ = false;
    bool selection_deferred_ = false;
    // Clock of the last move of an internal drag over this list (unfolding waits for the pointer to rest).
    uint64_t last_drag_move_ms_ = 0;
    drag_starter drag_starter_;
};

} // namespace vesk::vglui
