#pragma once

// curve_primitive: a path through 3D space (kind 12). Its direct children, in child order, are the control
// points; the first child of a control point is its "ease in" handle, the second its "ease out" handle (a
// control point with fewer than two children has no handles). Between two control points the path is the
// cubic Bezier curve from the first, pulled by its "ease out" and the next one's "ease in", to the next.
// curve_path.h evaluates the path and gives the drawing its control points and line strips.
//
// The element keeps the editor's current position along the path (a fraction of its length, where "Add Point"
// inserts) and the axis of a placed object that follows the path's direction. The control points are
// ordinary children, saved with the scene tree.
//
// XML: "<curve_primitive>\n<base>\n" base element "</base>\n<ct>\n" current_position "\n</ct>\n<da>\n"
// direction_axis "\n</da>\n\n</curve_primitive>\n".
//
// Threads: the scene thread only.

#include "vesk/sg/primitive.h"

namespace vesk::sg {

class curve_primitive : public primitive {
public:
    // The local axis of a placed object that follows the path (the editor's list "Direction Axe").
    enum axis : int32_t { axis_x = 0, axis_y = 1, axis_z = 2, axis_x_inv = 3, axis_y_inv = 4, axis_z_inv = 5 };

    explicit curve_primitive(const std::string& name) : primitive(name) {}
    curve_primitive(const curve_primitive& other) = default;
    ~curve_primitive() override = default;

    int type() const override { return curve_type; }
    bool is_type_of(int t) const override { return t == curve_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    // Inserts a control point with its two handles on the path at the fraction `position` of its length:
    // null primitives named "control point<k>" (k the segment that holds the position, 0 when none does),
    // "ease in" and "ease out", with the given ids; the control point becomes child k + 1 (or the last), its
    // handles sit on it. The editor takes three ids n, n + 1, n + 2 for ease out, ease in and point.
    void add_control_point(double position, int32_t point_id, int32_t ease_in_id, int32_t ease_out_id);

    double current_position = 0.0; // <ct>, fraction of the path length
    int32_t direction_axis = 0;    // <da>: an `axis`; any other value keeps X
};

} // namespace vesk::sg
