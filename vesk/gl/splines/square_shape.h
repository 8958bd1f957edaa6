#pragma once

// square_shape: a rectangle of a fixed height-to-width ratio (aspect_ratio) around a centre: the first click
// is the centre, the second sets the size. Dragging a corner moves it along its diagonal. Type 4.
//
// Threads: as shape.

#include "vesk/gl/splines/rectangle_shape.h"

namespace vesk::gl::splines {

class square_shape : public rectangle_shape {
public:
    point_type& add_point(const vector2d& position) override;
    void constrain_after_move(const vector2d& delta) override;

    // The four corners around centre, the half size from the larger offset of position from centre.
    void make_square_points(const point_type& centre, const vector2d& position);
};

} // namespace vesk::gl::splines
