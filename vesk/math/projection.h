#pragma once

#include <cmath>

namespace vesk::math {

// Normalised focal length of a field of view in degrees: 0.5 / tan(fov / 2); 90 degrees gives 0.5.
inline double focal_from_fov(double fov_degrees)
{
    const double pi = 3.141592653589793;
    return 0.5 / std::tan(fov_degrees * 0.5 / 180.0 * pi);
}

} // namespace vesk::math
