#pragma once

// bezier_shape: a free outline of Bezier points whose handles are smoothed automatically once it is closed
// (more than two points). Types 6 (made with four points) and 7 (made empty).
//
// Threads: as shape.

#include "vesk/gl/splines/shape.h"

namespace vesk::gl::splines {

class bezier_shape : public shape {
public:
    void on_point_added(point_type& point, const vector2d& position) override;
    // closed = more than two points; with update_handles, every point's handles are smoothed.
    void close(bool update_handles) override;
    bool is_closed() const override { return closed; }
    void update_all_handles() override;
    // On a closed shape: handles of length 0.05 turned half-way between the directions to the neighbours.
    void update_handles(size_t index) override;
    void draw(const shape_drawing_options& options) const override;
    void draw_overlay(const shape_drawing_options& options) const override;
    bool read_xml(std::istream& in) override;
    void write_xml(std::ostream& out) const override;

    // The points with absolute handles.
    std::vector<point_type> to_absolute() const;
    // The points moved outwards by distance, handles absolute (the soft band's outer edge).
    std::vector<point_type> offset_points(double distance) const;

    bool closed = false;
};

} // namespace vesk::gl::splines
