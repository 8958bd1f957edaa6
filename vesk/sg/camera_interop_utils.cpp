#include "vesk/sg/camera_interop_utils.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vesk::sg {

namespace camera_interop {

void fill_camera_data(std::vector<camera_data>& records, const primitive& camera, double scale,
                      const math::matrix<3, 4, double>& reference)
{
    // clang-format off
    if (!VESK_ASSERT(camera.is_type_of( virtual_camera_type )))
        return;
    // clang-format on
    const auto* eye = dynamic_cast<const virtual_camera*>(&camera);
    if (eye == nullptr || records.empty())
        return;
    const view_control& view = eye->get_view_control();
    // The view's frame lies in the camera's parent space (the camera's own placement is that frame), so the
    // pose is reference x parent x camera frame.
    const auto pose =
        math::multiply_3x4(math::multiply_3x4(reference, camera.get_parent_world_matrix()), view.get_camera_frame());

    // The receiving side looks along +x where the view looks along -z: turn by +90 degrees about y.
    double m[3][3];
    for (int r = 0; r < 3; ++r) {
        // [cos 90, 0, sin 90; 0, 1, 0; -sin 90, 0, cos 90] = [0 0 1; 0 1 0; -1 0 0]
        m[r][0] = -pose(r, 2);
        m[r][1] = pose(r, 1);
        m[r][2] = pose(r, 0);
    }
    for (int c = 0; c < 3; ++c) {
        double length = std::sqrt(m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c]);
        if (length < 0.00001)
            length = 0.00001;
        for (int r = 0; r < 3; ++r)
            m[r][c] /= length;
    }
    // Trace method with the largest-diagonal fallbacks.
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (m[2][1] - m[1][2]) / s;
        y = (m[0][2] - m[2][0]) / s;
        z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        w = (m[2][1] - m[1][2]) / s;
        x = 0.25 * s;
        y = (m[0][1] + m[1][0]) / s;
        z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        w = (m[0][2] - m[2][0]) / s;
        x = (m[0][1] + m[1][0]) / s;
        y = 0.25 * s;
        z = (m[1][2] + m[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        w = (m[1][0] - m[0][1]) / s;
        x = (m[0][2] + m[2][0]) / s;
        y = (m[1][2] + m[2][1]) / s;
        z = 0.25 * s;
    }

    auto& values = records.front().values;
    const auto resolution = eye->get_resolution();
    values[2] = resolution[0];
    values[3] = resolution[1];
    values[4] = view.view_aspect_ratio;
    const double vertical = (view.overscan + 1.0) * view.view_fovy;
    const double half_tan = std::tan(vertical / 2.0 * std::numbers::pi / 180.0);
    values[5] = half_tan == 0.0
                    ? vertical
                    : 2.0 * std::atan2(view.view_aspect_ratio / 2.0, 0.5 / half_tan) * 180.0 / std::numbers::pi;
    values[6] = vertical;
    values[7] = pose(0, 3) * scale;
    values[8] = pose(2, 3) * scale;
    values[9] = pose(1, 3) * scale;
    values[10] = w;
    values[11] = x;
    values[12] = z;
    values[13] = y;
    values[14] = view.calib_interface.get_distortion_k1();
    values[15] = view.calib_interface.get_distortion_k2();
}

double get_camera_latency(int camera_id, const camera_latency_source* source)
{
    if (source == nullptr) {
        VESK_LOG_ONCE(log_level::info, "sg",
                      "No camera tracking device: camera latencies are unavailable until a tracking system is set up.");
        return -1.0;
    }
    std::vector<double> samples;
    if (!source->get_camera_latency_samples(camera_id, samples))
        return -1.0;
    if (samples.empty())
        return -1000.0; // the median -1 s, in ms
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2] * 1000.0;
}

} // namespace camera_interop

double choose_nearest_equivalent_angle(double angle, double reference, double lower, double upper)
{
    if (!std::isfinite(angle) || !std::isfinite(reference) || !std::isfinite(lower) || !std::isfinite(upper))
        return angle;
    // A range wider than this many turns is not a fixture's; it would only make the scan long.
    constexpr double max_turns = 1.0e6;
    if ((upper - lower) / 360.0 > max_turns || std::fabs(angle - lower) / 360.0 > max_turns)
        return angle;
    double best = angle;
    double best_distance = std::numeric_limits<double>::max();
    double value = angle;
    while (value < lower)
        value += 360.0;
    for (; value <= upper; value += 360.0)
        if (std::fabs(value - reference) < best_distance) {
            best = value;
            best_distance = std::fabs(value - reference);
        }
    value = angle - 360.0;
    while (value > upper)
        value -= 360.0;
    for (; value >= lower; value -= 360.0)
        if (std::fabs(value - reference) < best_distance) {
            best = value;
            best_distance = std::fabs(value - reference);
        }
    return best;
}

math::quaternion& euler_to_quaternion(math::quaternion& out, double a0, double a1, double a2, int order)
{
    static constexpr int safe[4] = {0, 1, 2, 0};
    static constexpr int next[4] = {1, 2, 0, 1};
    int code = order;
    const int frame = code & 1;
    code >>= 1;
    const int repetition = code & 1;
    code >>= 1;
    const int parity = code & 1;
    code >>= 1;
    const int i = safe[code & 3];
    const int j = next[i + parity];
    const int k = next[i + 1 - parity];
    if (frame == 1)
        std::swap(a0, a2);
    if (parity == 1)
        a1 = -a1;
    const double ti = a0 * 0.5, tj = a1 * 0.5, th = a2 * 0.5;
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    double a[3];
    if (repetition == 1) {
        a[i] = cj * (cs + sc);
        a[j] = sj * (cc + ss);
        a[k] = sj * (cs - sc);
        out.w = cj * (cc - ss);
    } else {
        a[i] = cj * sc - sj * cs;
        a[j] = cj * ss + sj * cc;
        a[k] = cj * cs - sj * sc;
        out.w = cj * cc + sj * ss;
    }
    if (parity == 1)
        a[j] = -a[j];
    out.x = a[0];
    out.y = a[1];
    out.z = a[2];
    return out;
}

void multiply(math::quaternion& q, const math::quaternion& r)
{
    const math::quaternion p = q;
    q.w = p.w * r.w - p.x * r.x - p.y * r.y - p.z * r.z;
    q.x = p.w * r.x + p.x * r.w + p.y * r.z - p.z * r.y;
    q.y = p.w * r.y + p.y * r.w + p.z * r.x - p.x * r.z;
    q.z = p.w * r.z + p.z * r.w + p.x * r.y - p.y * r.x;
}

} // namespace vesk::sg
