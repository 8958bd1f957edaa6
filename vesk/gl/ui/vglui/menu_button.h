#pragma once

// vglui::menu_button: a command entry of a menu (type 28). It never takes the focus: the contextual menu
// that holds it tracks the pointer, sets its highlight and calls chosen, which raises button_pressed with
// the identity of the item the menu was opened for. At its right it shows the first keyboard shortcut the
// application registered under its id.
//
// Threads: the thread that runs the UI.

#include "vesk/font/text_image.h"
#include "vesk/gl/ui/vglui/item.h"

#include <string>

namespace vesk::vglui {

class menu_button : public item {
public:
    menu_button(std::string name, int32_t id);
    menu_button(const menu_button& other) = default;
    ~menu_button() override = default;

    int32_t type() const override { return type_menu_button; }
    // Width from the label (and the shortcut text), at least 120; the label is shortened to fit.
    void compute_size() override;
    void update_label() override {}
    void on_draw(point origin, float alpha) override;

    virtual void chosen(int32_t caller_id, const std::string& caller_string_id);

    bool highlighted() const { return highlighted_; }
    void set_highlighted(bool value) { highlighted_ = value; }
    const std::string& shortcut_text() const { return shortcut_text_; }
    point shortcut_size() const { return shortcut_size_; }

protected:
    bool highlighted_ = false;
    std::string shortcut_text_;
    point shortcut_size_;
    font::text_image shortcut_image_;
};

// Shared by the entries: the entry's width from its label and shortcut, the shortened display label.
void compute_menu_entry_size(item& entry, std::string& display_label, point& label_size, point& size,
                             const point& min_size, const point& max_size, bool auto_size,
                             const std::string& shortcut_text, int32_t shortcut_width, bool at_least_default);
// The background of an entry: alternating greys over the visible non-separator children of its parent.
rgba alternate_row_color(const item& entry);
// Brightness of the hover highlight: stronger while a button is held.
double menu_highlight_alpha();

} // namespace vesk::vglui
