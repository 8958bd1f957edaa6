#pragma once

// The physics component: particles (they arrive with the particle system). Header-only for now.
//
//   particle/interpolators.h ... float_interpolator, float3_interpolator: a particle value moving from min to
//                                max along an interpolation curve (namespace vesk::interpolators)

#include "vesk/physics/particle/interpolators.h"
