#pragma once

// vglui::sub_contextual_menu_toggle: the entry of a contextual menu that opens a sub-menu (type 27);
// checked while the sub-menu is open. Made only by contextual_menu::insert_item.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/menu_toggle.h"

namespace vesk::vglui {

class sub_contextual_menu_toggle : public menu_toggle {
public:
    explicit sub_contextual_menu_toggle(std::string name);
    sub_contextual_menu_toggle(const sub_contextual_menu_toggle& other) = default;
    ~sub_contextual_menu_toggle() override = default;

    int32_t type() const override { return type_sub_contextual_menu_toggle; }
    void on_draw(point origin, float alpha) override;
    virtual void notify_open_state();

    int32_t menu_index() const { return menu_index_; }
    void set_menu_index(int32_t index) { menu_index_ = index; }

private:
    int32_t menu_index_ = -1;
};

} // namespace vesk::vglui
