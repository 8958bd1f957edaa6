#include "vesk/calibration_tools/fit_rigid_pose.h"

#include "vesk/math/rigid_transform.h"

namespace vesk::calibration_tools {

bool fit_rigid_pose(calibration::matrix34& target, const std::vector<calibration::vector3>& source,
                    const std::vector<calibration::vector3>& destination)
{
    calibration::matrix3 rotation;
    calibration::vector3 translation;
    if (!math::compute_rigid_transform(source, destination, rotation, translation))
        return false;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            target(r, c) = rotation(r, c);
        target(r, 3) = translation[r];
    }
    return true;
}

} // namespace vesk::calibration_tools
