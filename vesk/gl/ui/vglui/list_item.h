#pragma once

// vglui::list_item (type 14): one row of a list, a toggle whose value is the row's selected state, whose
// label is the row's text, whose picture is the row's thumbnail and whose secondary icon is an action picture
// at the right end (an eye, a delete cross). The row carries what the list needs (list_row_item): its index,
// the caller's custom id, its depth in a tree of rows, collapsed and has-children flags, extra column texts
// and a draggable flag.
//
// A row never selects itself: presses go on to the list (the row passes mouse events to its parent) and
// switch_value does nothing. The row raises its own events: a click on its icon (kind 0), its value when
// raise_value_changed is called (kind 12) and a committed rename (kind 7), each with the row index as id and
// the custom id as caller id.
//
// Text form: "<list_item>" wrapping "<list_item_toggle>" (the toggle's block) and "<custom_id>". Columns, row
// index, level and the flags are not saved.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/list_row.h"
#include "vesk/gl/ui/vglui/toggle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::vglui {

class list_item : public toggle, public list_row_item {
public:
    static constexpr int32_t style_row = 123;
    static constexpr int32_t style_row_drop = 57;

    list_item(std::string name, int32_t custom_id);
    ~list_item() override = default;

    int32_t type() const override { return type_list_item; }
    void set_label(const std::string& text) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    bool mouse_event(const vglui::mouse_event& mouse) override;

    // Does nothing for a row: the list sets the value.
    bool switch_value() override { return false; }
    void raise_value_changed() override;
    void raise_rename() override;
    // The row's own background for styles 46, 57 and 123 (false: another style, the toggle's look).
    bool build_background(point origin, float alpha) override;
    bool draw_background(point origin, float alpha) override;

    // --- Row operations ---
    // Shows or hides the icon; its size is the skin picture's (element, state 1), 0 x 0 without one.
    void set_icon(bool shown, int32_t element);
    // Drops a valid picture (and recomputes); nothing otherwise.
    void clear_picture();
    // The colour of a row with the interface colour: selected, or the even / odd grey of its index.
    rgba row_color() const;
    bool icon_pressed() const { return icon_pressed_; }
    bool is_on_icon(point local) const { return on_icon(local); }
    point icon_size() const { return icon_size_; }

    // --- list_row_item ---
    int32_t row_index() const override { return row_index_; }
    int32_t custom_id() const override { return custom_id_; }
    int32_t level() const override { return level_; }
    bool collapsed() const override { return collapsed_; }
    void set_collapsed(bool collapsed) override { collapsed_ = collapsed; }

    void set_row_index(int32_t index) { row_index_ = index; }
    void set_custom_id(int32_t id) { custom_id_ = id; }
    void set_level(int32_t level) { level_ = level; }
    bool has_children() const { return has_children_; }
    void set_has_children(bool value) { has_children_ = value; }
    bool draggable() const { return draggable_; }
    void set_draggable(bool value) { draggable_ = value; }
    // Marks the row as the target of a drop (the list sets it while a drag is over the row).
    void set_drop_hover(bool value) { drop_hover_ = value; }
    const std::vector<std::string>& columns() const { return columns_; }
    void set_columns(std::vector<std::string> columns) { columns_ = std::move(columns); }

    // Registers "<list_item>" with the item factory (idempotent).
    static void register_tags();

private:
    event row_event(int32_t kind) const;

    std::vector<std::string> columns_;
    int32_t row_index_ = -1;
    int32_t custom_id_ = 0;
    int32_t level_ = 0;
    bool collapsed_ = true;
    bool has_children_ = false;
    bool draggable_ = true;
};

} // namespace vesk::vglui
