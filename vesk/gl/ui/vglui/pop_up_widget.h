#pragma once

// vglui::pop_up_widget: a window shown as the interface's one open pop-up (type 39): combo drop-downs, label
// editors and contextual menus. It adds an owner, the item that opened it, which also hears of the loss of
// the keyboard focus.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/widget.h"

namespace vesk::vglui {

class pop_up_widget : public widget {
public:
    // The owner is not owned and may be null.
    explicit pop_up_widget(item* owner);
    pop_up_widget(std::string name, int32_t id, item* owner);
    ~pop_up_widget() override = default;

    int32_t type() const override { return type_pop_up_widget; }
    // The container's behaviour, then the owner is told.
    void focus_lost(item* new_focus) override;

    item* owner() const { return owner_; }
    void set_owner(item* owner) { owner_ = owner; }

protected:
    item* owner_ = nullptr;
};

} // namespace vesk::vglui
