#pragma once

// rectangle_shape: four corner points (lower left, upper left, upper right, lower right) spanned by two
// clicks; dragging a corner resizes it against the opposite corner, dragging an edge moves it along its
// normal only. Type 5.
//
// Threads: as shape.

#include "vesk/gl/splines/shape.h"

namespace vesk::gl::splines {

class rectangle_shape : public shape {
public:
    bool can_add_point(const vector2d& position) const override;
    // The first click adds a corner; the next one makes the rectangle spanned by the points.
    point_type& add_point(const vector2d& position) override;
    void constrain_after_move(const vector2d& delta) override;
    bool is_closed() const override { return points.size() == 4; }
    void draw(const shape_drawing_options& options) const override;
    void draw_overlay(const shape_drawing_options& options) const override;

    // Replaces the points by the four corners of their bounding box.
    void rebuild_from_bounds();
};

} // namespace vesk::gl::splines
