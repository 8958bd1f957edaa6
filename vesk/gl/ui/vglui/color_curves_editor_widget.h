#pragma once

// vglui::color_curves_editor_widget (type 33, at least 256 x 256): edits four colour curves (0 red, 1 green,
// 2 blue, 3 master), each a list of control points (x, y) in the unit square kept sorted by x, drawn over a
// dark square with a quarter grid (y grows upwards). Only the master curve is editable: a left click adds a
// point, a left drag moves the point under the pointer (end points only vertically, never past a
// neighbour's x), a right click deletes an inner point.
//
// Every change is reported with event 12 (type 33, the widget's ids): s_value holds the four curves as text,
// per curve its point count and a blank, then "x y " per point (six significant digits, a non-finite value as
// 0); b_value is true for a change completed by a click, false while dragging and for a double click that
// added nothing. The owner keeps the curves; the text block holds only the item.
//
// The curves are drawn through the smooth Bezier keys of make_smooth_control_points, mapped to the screen
// with the origin and size of the last drawing.
//
// Threads: the UI thread only.

#include "vesk/gl/splines/control_point.h"
#include "vesk/gl/ui/vglui/item.h"
#include "vesk/math/vector/vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::vglui {

class color_curves_editor_widget : public item {
public:
    using curve_point = math::vector<2, double>;
    using curve = std::vector<curve_point>;
    using curve_set = std::array<curve, 4>;

    static constexpr int32_t minimum_side = 256;
    // Pixels on both axes within which a point is under the pointer.
    static constexpr double hover_distance = 15.0;

    color_curves_editor_widget(std::string name, int32_t id);
    ~color_curves_editor_widget() override;

    int32_t type() const override { return type_color_curves_editor; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void on_draw(point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;

    // Registers "<color_curves_editor_widget>" with the item factory.
    static void register_tags();

    // Copies the curves (with their end points), forgets the hovered points, rebuilds the screen curves.
    void set_curves(const curve_set& curves);
    const curve_set& curves() const { return curves_; }
    bool editable(int32_t index) const { return index >= 0 && index < 4 && editable_[size_t(index)]; }
    void set_background_opacity(float value) { background_opacity_ = value; }
    float background_opacity() const { return background_opacity_; }
    // A red vertical marker at this fraction of the width; outside [0, 1] (the default -1) none.
    void set_marker_position(float value) { marker_position_ = value; }
    float marker_position() const { return marker_position_; }
    // The index of the point under the mouse per curve, -1 for none.
    int32_t hovered_index(int32_t index) const { return index >= 0 && index < 4 ? hovered_index_[size_t(index)] : -1; }

    // The Bezier keys of every curve in window coordinates, from the last drawing's origin and size.
    void rebuild_screen_curves();
    // Takes, for each editable curve, the first point within hover_distance of the window point.
    void hover_test(point window);
    // Event 12 with the curves as text.
    void send_curves_event(bool completed);
    // The curves' text form of the event.
    std::string curves_text() const;

private:
    void add_points(const vglui::mouse_event& mouse);
    void remove_points(const vglui::mouse_event& mouse);
    void move_points(const vglui::mouse_event& mouse);

    curve_set curves_;
    std::array<bool, 4> editable_ = {false, false, false, true};
    std::array<std::vector<gl::splines::control_point<2>>, 4> screen_curves_;
    std::array<gl::splines::control_point<2>, 4> hovered_key_;
    std::array<int32_t, 4> hovered_index_ = {-1, -1, -1, -1};
    int32_t origin_x_ = 0;
    int32_t origin_y_ = 0;
    int32_t draw_width_ = 0;
    int32_t draw_height_ = 0;
    float marker_position_ = -1.0f;
    float background_opacity_ = 1.0f;
};

} // namespace vesk::vglui
