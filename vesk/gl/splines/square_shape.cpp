#include "vesk/gl/splines/square_shape.h"

#include <cmath>

namespace vesk::gl::splines {

shape::point_type& square_shape::add_point(const vector2d& position)
{
    if (points.empty()) {
        points.push_back(make_corner_point(position));
    } else if (points.size() == 1) {
        const point_type centre = points.front();
        make_square_points(centre, position);
        close(true);
        centroid = compute_centroid();
    }
    return points.back();
}

void square_shape::make_square_points(const point_type& centre, const vector2d& position)
{
    const double a = aspect_ratio;
    const double b = std::fabs(position.y() - centre.position.y());
    const double c = std::fabs(position.x() - centre.position.x());
    double d = std::max(b, c);
    double e = 0;
    if (a > 1) {
        e = d;
        d = d / a;
    } else {
        e = d * a;
    }
    const double x = centre.position.x();
    const double y = centre.position.y();
    points = {make_corner_point({x - d, y - e}), make_corner_point({x - d, y + e}), make_corner_point({x + d, y + e}),
              make_corner_point({x + d, y - e})};
}

void square_shape::constrain_after_move(const vector2d& delta)
{
    // As for the rectangle: a square still being drawn (its centre only) has no form to keep.
    if (points.size() != 4)
        return;
    if (selection.id == -1) {
        const std::vector<int32_t> selected = selected_indices();
        if (selected.empty() || selected.size() == 4)
            return;
        for (int32_t i : selected)
            points[static_cast<size_t>(i)].position -= delta;
        return;
    }
    if (selection.id < 0 || selection.id >= 4)
        return;
    const size_t a = static_cast<size_t>(selection.id);
    points[a].position -= delta;
    const double dx = delta.x();
    const double dy = delta.y();
    const bool even = a % 2 == 0;
    vector2d step;
    if (std::fabs(dx) >= std::fabs(dy))
        step = even ? vector2d{dx, dx} : vector2d{dx, -dx};
    else
        step = even ? vector2d{dy, dy} : vector2d{-dy, dy};
    point_type centre;
    centre.position = centroid;
    make_square_points(centre, points[a].position + step);
    points[a].selected = true;
}

} // namespace vesk::gl::splines
