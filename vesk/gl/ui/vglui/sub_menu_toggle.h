#pragma once

// vglui::sub_menu_toggle: a title of a menu bar (type 25); checked while its drop-down is open. Made only by
// menu::insert_item.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/menu_toggle.h"

namespace vesk::vglui {

class sub_menu_toggle : public menu_toggle {
public:
    explicit sub_menu_toggle(std::string name);
    ~sub_menu_toggle() override = default;

    int32_t type() const override { return type_sub_menu_toggle; }
    void on_draw(point origin, float alpha) override;
    // value_changed with the menu index as id and the open state.
    virtual void notify_open_state();

    int32_t menu_index() const { return menu_index_; }
    void set_menu_index(int32_t index) { menu_index_ = index; }

private:
    int32_t menu_index_ = -1;
};

} // namespace vesk::vglui
