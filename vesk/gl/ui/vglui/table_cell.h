#pragma once

// The cells of a table (table.h):
//   table_cell_base     what every cell has: the owner's data id, the base colour, the highlight and drag
//                       switches the table's layout sets, the changed and selected flags, and the mouse
//                       handling that turns presses, releases, double clicks and drags into cell events
//   table_cell          the standard cell (type 49): an icon, then a content container holding a label and
//                       whatever the owner adds after it
//   table_cell_custom   an empty cell (type 50) whose owner inserts its own items
//
// Cell events (sent through the cell, so they reach the callback the table sets): event_type 1 press,
// 2 release, 5 double click, 4 move with a button held and, on a draggable cell moved more than 2 pixels
// from the press, 34 (drag start); 39 and 40 when the mouse enters and leaves. i_value is the mouse button.
//
// Colours use the toolkit's background scale: red, green and blue 0 to 10 (drawn as a tenth), alpha 0 to 1.
// A highlighted cell's background is its base colour plus 2 when selected and plus 1 when hovered.
//
// Threads: the UI thread.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <cstdint>

namespace vesk::vglui {

class icon;
class label;

inline constexpr int32_t event_cell_drag_start = 34;

class table_cell_base : public widget {
public:
    table_cell_base();
    ~table_cell_base() override;

    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;

    // Lays the cell out in the given width and height.
    virtual void layout(int32_t width, int32_t height) = 0;
    // Both background colours from the base colour, the highlight, the selection and the hover.
    virtual void refresh_colors();

    void set_data_id(int32_t value);
    int32_t data_id() const { return data_id_; }
    // RGB on the 0 to 10 scale, alpha 0 to 1.
    void set_base_color(double red, double green, double blue, double alpha);
    const rgba& base_color() const { return base_color_; }
    void set_highlight(bool value) { highlight_ = value; }
    bool highlight() const { return highlight_; }
    void set_draggable(bool value) { draggable_ = value; }
    bool draggable() const { return draggable_; }
    void set_selected(bool value) { selected_ = value; }
    bool selected() const { return selected_; }
    // The cell must be laid out again (set by every setter, cleared by the table's layout).
    void set_changed(bool value) { changed_ = value; }
    bool changed() const { return changed_; }

protected:
    void send_cell_event(int32_t kind, mouse_button button);

    int32_t data_id_ = invalid_id;
    bool highlight_ = false;
    bool draggable_ = false;
    rgba base_color_ = {0, 0, 0, 1};
    bool changed_ = true;
    bool selected_ = false;
};

class table_cell : public table_cell_base {
public:
    // The content container: hovering over what it holds counts as hovering over the cell.
    class cell_item_container : public widget {
    public:
        cell_item_container();
        void mouse_enter(point local) override;
        void mouse_leave() override;
    };

    // The id goes to the icon and the label; the cell keeps the anonymous id.
    explicit table_cell(int32_t id = invalid_id);
    ~table_cell() override;

    int32_t type() const override { return type_table_cell; }
    // Sets the label's text; the cell is marked changed only when the text differs.
    void set_label(const std::string& text) override;
    // Horizontal and vertical alignment of the content: 0 centre, 1 start, 2 end.
    void set_alignment(int32_t horizontal, int32_t vertical) override;
    // Horizontal alignment only; the vertical goes back to centre.
    void set_alignment(int32_t horizontal) { set_alignment(horizontal, align_centre); }
    void layout(int32_t width, int32_t height) override;

    void set_icon_texture(const gl::texture_rectangle& picture);
    void set_always_show_icon(bool value);
    void set_editable(bool value);
    // Starts editing the label's text in place (the cell becomes editable); the table's next layout gives
    // the label the keyboard focus, and the committed text comes back as the table's rename event.
    void begin_edit();
    // After a committed or cancelled edit: a cell that begin_edit made editable is read-only again, so that
    // the next click selects it instead of editing it.
    void end_edit();
    void set_start_offset(int32_t value);
    int32_t start_offset() const { return start_offset_; }
    // The label's skin style.
    void set_style(int32_t style) override;

    // The label's text ("" without a label).
    std::string text() const;
    vglui::icon* icon_item() const { return icon_; }
    vglui::label* label_item() const { return label_; }
    cell_item_container* content() const { return content_; }

protected:
    vglui::icon* icon_ = nullptr;
    vglui::label* label_ = nullptr;
    cell_item_container* content_ = nullptr;
    int32_t start_offset_ = 0;
    bool always_show_icon_ = false;
    bool editable_for_edit_only_ = false;
};

class table_cell_custom : public table_cell_base {
public:
    table_cell_custom();

    int32_t type() const override { return type_table_cell_custom; }
    void layout(int32_t width, int32_t height) override;
};

} // namespace vesk::vglui
