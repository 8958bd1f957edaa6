#include "vesk/gl/splines/smooth_control_points.h"

#include <cmath>

namespace vesk::gl::splines {

std::vector<control_point<2>> make_smooth_control_points(const std::vector<math::vector<2, double>>& points)
{
    constexpr double third = 0.33333;
    const size_t n = points.size();
    std::vector<control_point<2>> out(n);
    for (size_t k = 0; k < n; ++k) {
        out[k].position = points[k];
        out[k].ease_in = points[k];
        out[k].ease_out = points[k];
    }
    // Equal neighbouring x values have no slope: those handles stay on their point.
    for (size_t k = 1; k + 1 < n; ++k) {
        const double a = points[k].x() - points[k - 1].x();
        const double b = points[k + 1].x() - points[k].x();
        if (a == 0.0 || b == 0.0 || a + b == 0.0)
            continue;
        const double m = ((points[k].y() - points[k - 1].y()) / a) * (b / (a + b)) +
                         ((points[k + 1].y() - points[k].y()) / b) * (a / (a + b));
        out[k].ease_in = {points[k].x() - a * third, points[k].y() - a * third * m};
        out[k].ease_out = {points[k].x() + b * third, points[k].y() + b * third * m};
    }
    if (n >= 3) {
        const double x0 = points[0].x();
        const double y0 = points[0].y();
        const double span_first = out[1].ease_in.x() - x0;
        if (span_first != 0.0) {
            const double d = span_first * third;
            out[0].ease_out = {x0 + d, y0 + d * (out[1].ease_in.y() - y0) / span_first};
        }
        const size_t last = n - 1;
        const double xl = points[last].x();
        const double yl = points[last].y();
        const double e = xl - out[last - 1].ease_out.x();
        if (e != 0.0)
            out[last].ease_in = {xl - e * third, yl - e * third * (yl - out[last - 1].ease_out.y()) / e};
    } else if (n == 2) {
        out[0].ease_out = {points[0].x() + third, points[0].y() + third};
        out[1].ease_in = {points[1].x() - third, points[1].y() - third};
    }
    return out;
}

} // namespace vesk::gl::splines
