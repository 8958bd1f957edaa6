#pragma once

// Small operations of the scene that other subsystems call: a virtual camera as the camera data record the
// node graph's camera-tracking module sends, a tracking camera's latency, the choice of an equivalent pan or
// tilt angle, and the two quaternion operations of the object manipulator.
//
// Threads: the caller's; get_camera_latency copies the camera under the tracking device's mutex.

#include "vesk/math/matrix.h"
#include "vesk/math/quaternion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vesk::sg {

class primitive;

// 17 doubles: 0 camera id, 1 time stamp (ms), 2 width, 3 height, 4 aspect, 5 horizontal and 6 vertical field
// of view (degrees, overscan included), 7-9 position x, z, y times the scale, 10 quaternion w, 11-13 x, z, y,
// 14 k1, 15 k2, 16 packet counter.
struct camera_data {
    std::array<double, 17> values{};
    camera_data() { values[0] = -1.0; }
};

// The tracking hub as this unit asks it: the Corvax device's median latency samples of a camera. The null
// hub (until camera tracking lands) has no device.
class camera_latency_source {
public:
    virtual ~camera_latency_source() = default;
    // False when there is no Corvax device (or its device type is not 3) or no camera with that id;
    // otherwise the camera's latency samples in seconds.
    virtual bool get_camera_latency_samples(int camera_id, std::vector<double>& samples) const = 0;
};

namespace camera_interop {

// Fills records[0] from a camera of the virtual-camera family; asserts and does nothing for another kind or
// an empty list.
void fill_camera_data(std::vector<camera_data>& records, const primitive& camera, double scale,
                      const math::matrix<3, 4, double>& reference);
// Median latency in ms; -1 without device or camera, -1000 without a sample. Null source: the null hub.
double get_camera_latency(int camera_id, const camera_latency_source* source = nullptr);

} // namespace camera_interop

// The equivalent of angle (plus or minus whole turns) inside [lower, upper] nearest to reference; the angle
// itself when none lies inside. Degrees.
double choose_nearest_equivalent_angle(double angle, double reference, double lower, double upper);

// Ken Shoemake's Euler angle conversion; the axis-order code packs inner axis (bits 3-4), parity (bit 2),
// repetition (bit 1) and frame (bit 0).
math::quaternion& euler_to_quaternion(math::quaternion& out, double a0, double a1, double a2, int order);
// q := q x r
void multiply(math::quaternion& q, const math::quaternion& r);

} // namespace vesk::sg
