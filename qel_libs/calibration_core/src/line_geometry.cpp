#include "vesk/calibration/line_geometry.h"

#include <cmath>

namespace vesk::calibration {

double line_closest_points(const math::vector<3, double>& origin_1, const math::vector<3, double>& direction_1,
                           const math::vector<3, double>& origin_2, const math::vector<3, double>& direction_2,
                           math::vector<3, double>& midpoint)
{
    const math::vector<3, double> delta = origin_2 - origin_1;
    const double b = direction_1.dot(direction_1);
    const double a = direction_2.dot(direction_2);
    const double c = direction_1.dot(direction_2);
    const double den = a * b - c * c;
    const double delta_d1 = delta.dot(direction_1);
    const double delta_d2 = delta.dot(direction_2);
    double s1 = 0.0;
    double s2 = 0.0;
    if (std::fabs(den) < 2.220446049250313e-16) {
        s2 = -delta_d1 / c;
    } else {
        s1 = (delta_d1 * a - delta_d2 * c) / den;
        s2 = (delta_d1 * c - delta_d2 * b) / den;
    }
    const math::vector<3, double> point_1 = origin_1 + s1 * direction_1;
    const math::vector<3, double> point_2 = origin_2 + s2 * direction_2;
    midpoint = (point_1 + point_2) * 0.5;
    return (point_2 - point_1).length();
}

} // namespace vesk::calibration
