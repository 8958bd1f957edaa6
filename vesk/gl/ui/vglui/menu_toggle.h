#pragma once

// vglui::menu_toggle: a checkable entry of a menu (type 30). Choosing it (the contextual menu flips checked
// first) raises value_changed with the new state. The two sub-menu entries derive from it and use checked
// as "their menu is open".
//
// Threads: the thread that runs the UI.

#include "vesk/font/text_image.h"
#include "vesk/gl/ui/vglui/item.h"

#include <string>

namespace vesk::vglui {

class menu_toggle : public item {
public:
    menu_toggle(std::string name, int32_t id, bool checked);
    menu_toggle(const menu_toggle& other) = default;
    ~menu_toggle() override = default;

    int32_t type() const override { return type_menu_toggle; }
    void compute_size() override;
    void update_label() override {}
    void on_draw(point origin, float alpha) override;

    virtual void chosen(int32_t caller_id, const std::string& caller_string_id);

    // Stores the state; no event, no redraw.
    void set_value(bool value) { checked_ = value; }
    bool value() const { return checked_; }
    bool checked() const { return checked_; }
    void set_checked(bool value) { checked_ = value; }
    bool hovered() const { return hovered_; }
    void set_hovered(bool value) { hovered_ = value; }
    // A shortcut text the interface does not know (single letters, function keys); the size follows.
    void set_shortcut_text(const std::string& text);
    const std::string& shortcut_text() const { return shortcut_text_; }
    point shortcut_size() const { return shortcut_size_; }

protected:
    void draw_texts(point origin, float alpha);

    bool checked_ = false;
    bool hovered_ = false;
    std::string shortcut_text_;
    point shortcut_size_;
    font::text_image shortcut_image_;
};

} // namespace vesk::vglui
