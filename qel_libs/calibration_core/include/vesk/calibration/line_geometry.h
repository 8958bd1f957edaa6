#pragma once

#include "vesk/math/vector/vector.h"

namespace vesk::calibration {

// Closest approach of two lines, each an origin and a direction: writes the midpoint of the shortest
// segment between them and returns that segment's length. Parallel lines (|a*b - c^2| below the
// double epsilon) use the first origin and its perpendicular foot on the second line. A zero
// direction gives a result that is not a number.
double line_closest_points(const math::vector<3, double>& origin_1, const math::vector<3, double>& direction_1,
                           const math::vector<3, double>& origin_2, const math::vector<3, double>& direction_2,
                           math::vector<3, double>& midpoint);

} // namespace vesk::calibration
