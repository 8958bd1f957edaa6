#pragma once

// vglui::check_box: a check picture (skin element 113) followed by the label (item type 40). A click
// flips the value and raises value_changed (event kind 12, the value in b_value). The item's own text
// form is used.
//
// Threads: the UI thread.

#include "vesk/gl/ui/vglui/item.h"

namespace vesk::vglui {

inline constexpr int32_t style_skin_check = 113;

class check_box : public item {
public:
    check_box(std::string name, int32_t id, bool value);
    ~check_box() override;

    int32_t type() const override { return type_check_box; }
    void compute_size() override;
    void update_label() override;
    void on_draw(point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void process_event(const event& value) override;
    virtual void raise_value_changed();

    bool value() const { return checked_; }
    // Stores the value; no event.
    void set_value(bool value) { checked_ = value; }
    bool pressed() const { return pressed_; }

private:
    bool checked_ = false;
    bool pressed_ = false;
    bool computing_size_ = false;
};

} // namespace vesk::vglui
