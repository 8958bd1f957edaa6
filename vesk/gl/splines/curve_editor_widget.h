#pragma once

// curve_editor_widget: the surface on which one curve (a copy of a curve_entry) is drawn and edited with
// the mouse, in the unit square (x right, y up). With the widget at (X, Y) of size (W, H) a point (x, y)
// is drawn at (X + W x, Y + H (1 - y)); a mouse position (mx, my) local to the widget stands for
// (mx / W, 1 - my / H).
//
// This is the widget's model, hit-testing, editing and drawing. Until the UI toolkit's item class exists,
// the widget carries the few item members it needs itself (id, string id, size, global position,
// mouse-inside flag) and sends its events to an event sink instead of the toolkit's event queue; the
// XML of the item (load / save) and the panel that owns the widget come with the toolkit.
//
// Editing: left press picks a point or handle and sends the curve; a left drag moves the picked point
// (ctrl keeps y, shift keeps x; end points move only vertically) or turns the picked handle; a left
// double-click off the curve's points adds a point on the curve; a right press deletes an inner point;
// middle drags and the wheel become scroll and zoom events for the panel. Every edit sends the points
// (event type 12) as curve_interface text.
//
// Threads: the UI thread only; drawing needs its GL context (compatibility profile: GL evaluators).

#include "vesk/gl/splines/curve_editor_event.h"
#include "vesk/gl/splines/curve_entry.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk::gl::splines {

class curve_editor_widget {
public:
    using point_type = control_point<2>;

    curve_editor_widget(const std::string& name, int32_t id);

    // Recomputes every point's handles (points of interpolation_type 0 keep theirs) and knob positions,
    // then the curve's selection from the current point.
    void refresh();
    // current_point_ = the point at current_index_, when that index is valid.
    void reload_current_point();
    // Moves the current point by (dx, dy) from its reference copy (unit-square units).
    void move_current_control_point(double dx, double dy);
    // Moves the current point so that the selected point lands on (x, y) in the unit square.
    void set_current_point_position(double x, double y);
    // n <= 0 is refused with a warning.
    void set_grid_divisions(int32_t n);
    // Hit test at a position local to the widget (pixels).
    void pick(int32_t mx, int32_t my);
    // Sends the points to the controller (event type 12).
    void send_curve(bool final);
    // Places the handles of p from its neighbours (p itself stands for a missing neighbour).
    void update_handles(point_type& p, const point_type& previous, const point_type& next) const;

    // The toolkit item's drawing and mouse slots. on_draw: (X, Y) the widget's screen position.
    void on_draw(int32_t x, int32_t y, float alpha);
    bool mouse_event(const curve_editor_mouse_event& event);
    void mouse_enter() { mouse_inside_ = true; }
    void mouse_leave() { mouse_inside_ = false; }

    // Draws a curve from four-point GL evaluators (31 evaluations per segment), its handles and points.
    void draw_curve(const std::vector<point_type>& points, int32_t x, int32_t y, int32_t width, int32_t height,
                    const std::array<float, 4>& curve_colour, const std::array<float, 4>& point_colour, bool handles,
                    const std::array<float, 4>& handle_colour) const;

    // --- the item members this widget uses ------------------------------------------------------------
    int32_t type() const { return curve_editor_item_type; }
    int32_t id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::string& string_id() const { return string_id_; }
    void set_string_id(const std::string& text) { string_id_ = text; }
    void set_size(int32_t width, int32_t height) { size_ = {width, height}; }
    const std::array<int32_t, 2>& size() const { return size_; }
    const std::array<int32_t, 2>& min_size() const { return min_size_; }
    void set_global_position(int32_t x, int32_t y) { global_position_ = {x, y}; }
    bool mouse_inside() const { return mouse_inside_; }
    void set_event_sink(curve_editor_event_sink sink) { sink_ = std::move(sink); }

    curve_entry curve_;
    point_type current_point_;
    int32_t current_index_ = -1;
    int32_t pick_part_ = part_none;
    std::array<int32_t, 2> draw_origin_{0, 0};
    std::array<int32_t, 2> draw_size_{0, 0};
    std::array<int32_t, 2> middle_drag_position_{-1, -1};
    bool ease_points_enabled_ = true;
    int32_t grid_divisions_ = 4;

private:
    bool valid_index(int32_t index) const;
    void add_point_at(int32_t mx, int32_t my);
    void send(curve_editor_event event);

    std::string name_;
    int32_t id_ = 0;
    std::string string_id_;
    std::array<int32_t, 2> size_{0, 0};
    std::array<int32_t, 2> min_size_{256, 256};
    std::array<int32_t, 2> global_position_{0, 0};
    bool mouse_inside_ = false;
    curve_editor_event_sink sink_;
};

} // namespace vesk::gl::splines
