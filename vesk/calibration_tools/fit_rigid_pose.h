#pragma once

#include "vesk/calibration/projection_model.h"

#include <vector>

namespace vesk::calibration_tools {

// The rigid transform that carries the source points onto the destination points (paired by index),
// written as rotation rows and translation into `target`. False, `target` unchanged, when the fit
// fails (no points, lists of different lengths).
bool fit_rigid_pose(calibration::matrix34& target, const std::vector<calibration::vector3>& source,
                    const std::vector<calibration::vector3>& destination);

} // namespace vesk::calibration_tools
