#include "vesk/sg/curve_path.h"

#include "vesk/sg/display_frustum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vesk::sg {

namespace {

constexpr int samples_per_segment = 20;
constexpr double look_ahead = 0.01;

vector3 origin_in_world(const primitive& p)
{
    return p.get_world_position(vector3{{0.0, 0.0, 0.0}}, false);
}

// Segment i of the path: from a's position, pulled by its ease out and b's ease in, to b's position.
vector3 bezier(const curve_control_point& a, const curve_control_point& b, double u)
{
    return bezier_point(a.position, a.ease_out, b.ease_in, b.position, u);
}

matrix3x3 rotation_z(double a)
{
    matrix3x3 m = matrix3x3::identity();
    m(0, 0) = std::cos(a);
    m(0, 1) = -std::sin(a);
    m(1, 0) = std::sin(a);
    m(1, 1) = std::cos(a);
    return m;
}

matrix3x3 rotation_y(double a)
{
    matrix3x3 m = matrix3x3::identity();
    m(0, 0) = std::cos(a);
    m(0, 2) = std::sin(a);
    m(2, 0) = -std::sin(a);
    m(2, 2) = std::cos(a);
    return m;
}

matrix3x3 path_frame(const vector3& point, const vector3& ahead, int32_t direction_axis)
{
    const vector3 f = vector3_normalized(ahead - point);
    vector3 s{{0.0, 0.0, 1.0}};
    if (std::abs(std::abs(f[1]) - 1.0) >= 2.220446049250313e-16)
        s = vector3_normalized(vector3{{-f[2], 0.0, f[0]}});
    const vector3 v = vector3_normalized(s.cross(f));
    matrix3x3 frame;
    for (int r = 0; r < 3; ++r) {
        frame(r, 0) = f[r];
        frame(r, 1) = v[r];
        frame(r, 2) = s[r];
    }
    constexpr double pi = std::numbers::pi;
    switch (direction_axis) {
    case curve_primitive::axis_y: return frame * rotation_z(-pi / 2.0);
    case curve_primitive::axis_z: return frame * rotation_y(pi / 2.0);
    case curve_primitive::axis_x_inv: return frame * rotation_z(pi);
    case curve_primitive::axis_y_inv: return frame * rotation_z(pi / 2.0);
    case curve_primitive::axis_z_inv: return frame * rotation_y(-pi / 2.0);
    default: return frame;
    }
}

} // namespace

std::vector<curve_control_point> get_curve_control_points(const curve_primitive& curve)
{
    std::vector<curve_control_point> out;
    for (const primitive* child : curve.get_children()) {
        curve_control_point point;
        point.position = origin_in_world(*child);
        point.ease_in = point.position;
        point.ease_out = point.position;
        point.selected = child->sel;
        const std::vector<primitive*> handles = child->get_children();
        if (handles.size() >= 2) {
            point.ease_in = origin_in_world(*handles[0]);
            point.ease_out = origin_in_world(*handles[1]);
            point.selected = point.selected || handles[0]->sel || handles[1]->sel;
        }
        out.push_back(point);
    }
    return out;
}

void evaluate_curve(const std::vector<curve_control_point>& points, int32_t direction_axis, double x, vector3& point,
                    matrix3x3& frame, int32_t& segment)
{
    vector3 ahead{{0.0, 0.0, 0.0}};
    const size_t n = points.size();
    if (n >= 2) {
        // lengths[i][s]: the path length from the start to sample s of segment i; lengths[n - 1][0] the total.
        std::vector<std::array<double, samples_per_segment>> lengths(n, std::array<double, samples_per_segment>{});
        double total = 0.0;
        vector3 previous = points[0].position;
        for (size_t i = 0; i + 1 < n; ++i) {
            for (int s = 0; s < samples_per_segment; ++s) {
                const vector3 b = bezier(points[i], points[i + 1], static_cast<double>(s) / samples_per_segment);
                total += (b - previous).length();
                lengths[i][static_cast<size_t>(s)] = total;
                previous = b;
            }
        }
        total += (points[n - 1].position - previous).length();
        lengths[n - 1][0] = total;
        // A path of length 0 holds no fraction (and would divide by zero).
        for (size_t i = 0; total > 0.0 && i + 1 < n; ++i) {
            if (!(lengths[i][0] / total <= x && x <= lengths[i + 1][0] / total))
                continue;
            for (size_t s = 0; s < samples_per_segment; ++s) {
                const double a = lengths[i][s] / total;
                const double b = (s + 1 < samples_per_segment ? lengths[i][s + 1] : lengths[i + 1][0]) / total;
                if (a <= x && x <= b && b != a) {
                    const double u = (static_cast<double>(s) + (x - a) / (b - a)) / samples_per_segment;
                    point = bezier(points[i], points[i + 1], u);
                    ahead = bezier(points[i], points[i + 1], u + look_ahead);
                    segment = static_cast<int32_t>(i);
                    break;
                }
            }
        }
    } else if (n == 1) {
        point = points[0].position;
    }
    frame = path_frame(point, ahead, direction_axis);
}

void evaluate_curve(const curve_primitive& curve, double x, vector3& point, matrix3x3& frame, int32_t& segment)
{
    evaluate_curve(get_curve_control_points(curve), curve.direction_axis, x, point, frame, segment);
}

std::vector<std::vector<vector3>> get_curve_strips(const std::vector<curve_control_point>& points, double density)
{
    std::vector<std::vector<vector3>> strips;
    if (points.size() < 2)
        return strips;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        std::vector<vector3> strip;
        if (!strips.empty())
            strip.push_back(strips.back().back());
        const double chord = (points[i + 1].position - points[i].position).length();
        const int steps = std::max(4, static_cast<int>(std::floor(chord * density)));
        for (int s = 0; s < steps; ++s) {
            vector3 v = bezier(points[i], points[i + 1], static_cast<double>(s) / steps);
            if (points[i].interpolation == 2)
                v[1] = points[i].position[1];
            strip.push_back(v);
        }
        if (i + 2 == points.size())
            strip.push_back(points[i + 1].position);
        strips.push_back(std::move(strip));
    }
    return strips;
}

} // namespace vesk::sg
