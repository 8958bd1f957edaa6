#include "vesk/sg/object_manipulator.h"

#include <cmath>
#include <limits>

namespace vesk::sg {

std::atomic<uint64_t> object_manipulator::blink_counter_{0};
std::atomic<int64_t> object_manipulator::last_report_ms_{std::numeric_limits<int64_t>::min()};

namespace {

constexpr double pick_tolerance_px = 20.0;
constexpr double point_pick_limit_px = 10000.0;

// Column-major 4x4 times a point (w = 1).
std::array<double, 4> manipulator_transform(const std::array<double, 16>& m, const std::array<double, 4>& p)
{
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
    return out;
}

} // namespace

bool object_manipulator::project_handle_point(const math::vector<3, double>& point, double& px, double& py) const
{
    const std::array<double, 4> world = manipulator_transform(object_matrix, {point[0], point[1], point[2], 1.0});
    const std::array<double, 4> clip = manipulator_transform(mvp, world);
    if (clip[3] == 0.0)
        return false;
    const double wx = (clip[0] / clip[3] + 1.0) * viewport[2] / 2.0 + viewport[0];
    const double wy = (clip[1] / clip[3] + 1.0) * viewport[3] / 2.0 + viewport[1];
    px = wx - viewport[0];
    py = viewport[3] - (wy - viewport[1]);
    return true;
}

void object_manipulator::pick_axis(int mouse_x, int mouse_y, int mode)
{
    if (mode == 1) {
        const auto ring = [&](int axis) { return ring_distance ? ring_distance(mouse_x, mouse_y, axis) : -1.0; };
        const double dx = ring(1);
        const double dy = ring(2);
        const double dz = ring(3);
        if (dx <= dy && dx <= dz && dx < pick_tolerance_px)
            picked_axis = 1;
        else if (dx >= dy && dy <= dz && dy < pick_tolerance_px)
            picked_axis = 2;
        else if (dx >= dz && dy >= dz && dz < pick_tolerance_px)
            picked_axis = 3;
        else
            picked_axis = -1;
        return;
    }

    double best = 0.0;
    double px = 0.0;
    double py = 0.0;
    double px0 = 0.0;
    double py0 = 0.0;
    for (int i = 0; i < 3; ++i) {
        math::vector<3, double> tip{{0.0, 0.0, 0.0}};
        tip[i] = size;
        // A tip at w = 0 keeps the previous tip's position.
        project_handle_point(tip, px, py);
        if (i == 0) {
            px0 = px;
            py0 = py;
        }
        const double distance = std::sqrt((px - mouse_x) * (px - mouse_x) + (py - mouse_y) * (py - mouse_y));
        if (i == 0 || distance < best) {
            best = distance;
            picked_axis = i;
            double a = px - px0;
            double b = py - py0;
            if (i == 0 && mode == 2) {
                a = 1.0;
                b = 1.0;
            }
            const double length = std::sqrt(a * a + b * b + 1.0);
            pick_direction = math::vector<3, double>{{a / length, b / length, 1.0 / length}};
        }
    }
    if (best > pick_tolerance_px)
        picked_axis = -1;
}

int object_manipulator::pick_nearest_point(const std::vector<math::vector<3, double>>& points, int x, int y) const
{
    double best = point_pick_limit_px;
    int picked = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        const std::array<double, 4> eye =
            manipulator_transform(point_model_view, {points[i][0], points[i][1], points[i][2], 1.0});
        const std::array<double, 4> clip = manipulator_transform(point_projection, eye);
        if (clip[3] == 0.0)
            continue;
        const double wx = (clip[0] / clip[3] + 1.0) * viewport[2] / 2.0 + viewport[0];
        const double wy = (clip[1] / clip[3] + 1.0) * viewport[3] / 2.0 + viewport[1];
        const double px = wx - viewport[0];
        const double py = viewport[3] - (wy - viewport[1]);
        const double distance = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
        if (distance < best) {
            best = distance;
            picked = static_cast<int>(i);
        }
    }
    return picked;
}

bool object_manipulator::next_blink_is_green()
{
    const uint64_t count = blink_counter_.fetch_add(1, std::memory_order_relaxed) + 1;
    return (count / 10) % 2 == 1;
}

bool object_manipulator::take_report_slot(int64_t now_ms)
{
    int64_t last = last_report_ms_.load(std::memory_order_relaxed);
    // Before the first report the slot is open; two threads racing for it: one wins.
    while (last == std::numeric_limits<int64_t>::min() || now_ms - last > 1000) {
        if (last_report_ms_.compare_exchange_weak(last, now_ms, std::memory_order_relaxed))
            return true;
    }
    return false;
}

math::matrix<4, 4, double> rotation_matrix(double angle, const math::vector<3, double>& axis)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = axis[0];
    const double y = axis[1];
    const double z = axis[2];
    math::matrix<4, 4, double> m;
    const double rows[4][4] = {
        {x * x * (1 - c) + c, x * y * (1 - c) - z * s, x * z * (1 - c) + y * s, 0.0},
        {x * y * (1 - c) + z * s, y * y * (1 - c) + c, y * z * (1 - c) - x * s, 0.0},
        {x * z * (1 - c) - y * s, y * z * (1 - c) + x * s, z * z * (1 - c) + c, 0.0},
        {0.0, 0.0, 0.0, 1.0},
    };
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            m(r, k) = rows[r][k];
    return m;
}

} // namespace vesk::sg
