#pragma once

// vglui::color_picker: the toolkit's colour chooser (type 18). It shows the colour as a swatch, a
// hue/saturation wheel at the current value and, in its extended form, red, green, blue, hue, saturation
// and value bars with read-outs and a palette of twelve colours. Dragging on the wheel or a bar, or clicking
// a swatch, changes the colour; a chevron switches between the compact and the extended form. A change is
// reported to a target item (value_changed carrying R, G, B in a_data, b_data, c_data) and painted into a
// linked button. The interface keeps one picker in its colour window and points it at whoever asked.
//
// The colour lives in two forms, RGB and HSV; each change goes through one and converts into the other.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"

#include <array>
#include <string>

namespace vesk::vglui {

using hsv = std::array<double, 3>;

// Hue in turns (0..1; -1/360 when undefined, i.e. grey), saturation and value 0..1.
hsv rgb_to_hsv(double r, double g, double b);
// The hue is used in whole degrees (truncated).
std::array<double, 3> hsv_to_rgb(double h, double s, double v);

class color_picker : public item {
public:
    // Parts of the picker a press can take.
    enum part : int32_t {
        part_none = 0,
        part_wheel = 1,
        part_chevron = 2,
        part_red = 3,
        part_green = 4,
        part_blue = 5,
        part_hue = 6,
        part_saturation = 7,
        part_value = 8,
        part_palette = 9, // 9 to 20: swatches 0 to 11
    };

    color_picker(std::string name, int32_t id);
    ~color_picker() override = default;

    // Registers "<color_picker>" with the item factory (start-up).
    static void register_tags();

    int32_t type() const override { return type_color_picker; }
    void draw(point origin, float alpha) override;
    // Always true; a change of colour is reported (target event, linked button).
    bool mouse_event(const vglui::mouse_event& mouse) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;

    // Every component clamped to 0..1; no event.
    void set_color(const rgba& colour);
    const rgba& color() const { return color_; }
    const hsv& hsv_color() const { return hsv_; }
    void send_value_event();
    static rgba palette_color(int32_t index);

    void set_target(int32_t id, const std::string& string_id)
    {
        c_id_ = id;
        c_sid_ = string_id;
    }
    void set_linked_button(int32_t id, const std::string& string_id)
    {
        lb_id_ = id;
        lb_sid_ = string_id;
    }
    int32_t target_id() const { return c_id_; }
    const std::string& target_string_id() const { return c_sid_; }
    int32_t linked_button_id() const { return lb_id_; }
    const std::string& linked_button_string_id() const { return lb_sid_; }
    bool is_extended() const { return is_extended_; }
    int32_t grabbed_part() const { return grab_; }

    // The width the parts are laid out for: the picker's width, narrowed when its height is too small for
    // the layout of that width (every part's place follows from the layout width, the height from it).
    int32_t layout_width() const;

private:
    // Left edge of the layout inside the picker (a narrowed layout is centred).
    int32_t layout_left() const { return (width() - layout_width()) / 2; }
    int32_t part_at(point local) const;
    void apply_part(point local);
    void report_change();

    int32_t c_id_ = invalid_id;
    std::string c_sid_;
    int32_t lb_id_ = invalid_id;
    std::string lb_sid_;
    rgba color_ = {1, 1, 1, 1};
    hsv hsv_;
    bool is_extended_ = true;
    int32_t grab_ = part_none;
};

} // namespace vesk::vglui
