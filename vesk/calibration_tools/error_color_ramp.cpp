#include "vesk/calibration_tools/error_color_ramp.h"

namespace vesk::calibration_tools {

std::array<double, 4> error_color_ramp(double value, double low, double mid, double high)
{
    if (value < low)
        return {0.0, 1.0, 0.0, 1.0};
    if (value > high)
        return {1.0, 0.0, 0.0, 1.0};
    if (value < mid)
        return {(value - low) / (mid - low), 1.0, 0.0, 1.0};
    return {1.0, 1.0 - (value - mid) / (high - mid), 0.0, 1.0};
}

} // namespace vesk::calibration_tools
