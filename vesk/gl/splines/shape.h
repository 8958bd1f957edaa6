#pragma once

// shape: an editable 2D outline of the mask effect, in the unit square of the effect's image (y up). Its
// points are control_point<2> records whose ease_in / ease_out are OFFSETS from position. Kinds (type):
// 4 square_shape, 5 rectangle_shape, 6 bezier_shape made as a closed four-point outline, 7 empty
// bezier_shape. The effect adds points by clicks (add_point_unique), picks and drags points or handles,
// selects by box, and draws each shape as a filled mask with a soft edge (draw) and its editing aids
// (draw_overlay), with its shape_drawing_options. Text form: shape_xml.h.
//
// Virtual operations, in slot order:
//   required ... the destructor (shape is abstract)
//   optional ... can_add_point, add_point, on_point_added, remove_selected_points, constrain_after_move,
//                close, is_closed, update_all_handles, update_handles, draw, draw_overlay, read_xml,
//                write_xml (the base does nothing, or the plain behaviour noted below)
//
// Threads: owned by one effect; edited on the UI thread and drawn on the effect's render thread, without
// a lock of its own.

#include "vesk/gl/splines/control_point.h"
#include "vesk/gl/splines/spline_functions.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace vesk::gl::splines {

struct shape_drawing_options;

enum shape_type : int32_t {
    shape_type_none = -1,
    shape_type_square = 4,
    shape_type_rectangle = 5,
    shape_type_bezier = 6,
    shape_type_free_bezier = 7,
};

// The single point or handle picked with the mouse; id -1 when none (written as all bits set).
struct point_selection {
    int64_t id = -1;
    int32_t type = part_position;
};

// A selection rectangle; ignored unless valid.
struct selection_box {
    vector2d minimum{};
    vector2d maximum{};
    bool valid = false;
};

// Bits of move_selection's flags (handle drags).
enum move_flags : uint32_t {
    move_keep_angle = 1,        // the other handle turns with the dragged one, keeping ease_angle
    move_keep_length = 2,       // the dragged handle keeps its length and only turns
    move_keep_length_ratio = 4, // the other handle's length scales with the dragged one's
};

class shape {
public:
    using point_type = control_point<2>;

    shape() = default;
    virtual ~shape() = 0;
    shape(const shape&) = default;
    shape& operator=(const shape&) = default;

    // --- optional operations --------------------------------------------------------------------------
    virtual bool can_add_point(const vector2d& position) const;
    // Appends a Bezier point (zero handles, ease_angle pi, id -1, flags true); the new (last) point.
    virtual point_type& add_point(const vector2d& position);
    virtual void on_point_added(point_type& point, const vector2d& position);
    // Keeps, in order, the points whose selected flag is clear.
    virtual void remove_selected_points();
    // Runs after move_selection moved the points by delta; keeps the kind's form.
    virtual void constrain_after_move(const vector2d& delta);
    virtual void close(bool update_handles);
    virtual bool is_closed() const;
    virtual void update_all_handles();
    virtual void update_handles(size_t index);
    // The mask (filled inside and soft band) and the editing aids; the caller sets the projection.
    virtual void draw(const shape_drawing_options& options) const;
    virtual void draw_overlay(const shape_drawing_options& options) const;
    // The kind's own element after "shape_base"; false for bad text.
    virtual bool read_xml(std::istream& in);
    virtual void write_xml(std::ostream& out) const;

    // --- building -------------------------------------------------------------------------------------
    // Ignores a position within 1e-4 of an existing point; otherwise, when can_add_point allows,
    // add_point then on_point_added.
    void add_point_unique(const vector2d& position);
    void close_and_recentre(bool update_handles);
    // Centre of the bounding box of the positions and the enabled handles; (0, 0) without points.
    vector2d compute_centroid() const;

    // --- selection ------------------------------------------------------------------------------------
    // The nearest position or handle (handles whatever their flags; first wins ties); index -1 when empty.
    void find_closest(const vector2d& position, int64_t& index, int32_t& part, double& distance) const;
    point_selection select_closest(const vector2d& position, double maximum_distance);
    void select_in_box(const selection_box& box);
    void reset_handles_at(const vector2d& position);
    void clear_point_selection();
    std::vector<int32_t> selected_indices() const;
    // The point at index. An index outside the list is a caller's fault: it is reported and the result is
    // this shape's scratch point, reset to the default (position (-1, -1)) on every such call, so a write
    // through it changes no real point and nothing another call sees.
    point_type& get_point(size_t index);
    const point_type& get_point(size_t index) const;

    // --- editing --------------------------------------------------------------------------------------
    void move_selection(const vector2d& delta, uint32_t flags = 0);
    void move_centroid_to(const vector2d& target);

    int32_t type = shape_type_none;
    std::vector<point_type> points;
    point_selection selection;
    vector2d centroid{-1.0, -1.0};
    double aspect_ratio = 1.0;

protected:
    // A corner of a rectangle or square: zero handles, ease_angle pi/2, handle flags false.
    static point_type make_corner_point(const vector2d& position);

private:
    mutable point_type spare_point_;
};

// A new shape of the kind, or null for another value (type 6 comes closed with four smoothed points).
std::unique_ptr<shape> create_shape(int32_t type);

} // namespace vesk::gl::splines
