#pragma once

#include <array>

namespace vesk::calibration_tools {

// The display colour (r, g, b, a) of an error value with the stops low < mid < high: green below low,
// green to yellow up to mid, yellow to red up to high, red above.
std::array<double, 4> error_color_ramp(double value, double low, double mid, double high);

} // namespace vesk::calibration_tools
