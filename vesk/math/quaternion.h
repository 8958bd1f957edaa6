#pragma once

namespace vesk::math {

// A rotation as a quaternion; w is the scalar part. The default is the identity rotation.
struct quaternion {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    bool operator==(const quaternion&) const = default;
};

} // namespace vesk::math
