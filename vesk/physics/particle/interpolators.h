#pragma once

#include <cstdint>

namespace vesk::interpolators {

// A particle value that moves from min to max along an interpolation curve; the particle modules
// give the members their meaning, exposed parameters only store, show and save them.
struct float_interpolator {
    float val = 0;
    float min = 0;
    float max = 1;
    int32_t interpolation = 3;
    float param = 1;
};

struct float3_interpolator {
    float val[3] = {0, 0, 0};
    float min[3] = {0, 0, 0};
    float max[3] = {1, 1, 1};
    int32_t interpolation = 3;
    float param = 1;
};

} // namespace vesk::interpolators
