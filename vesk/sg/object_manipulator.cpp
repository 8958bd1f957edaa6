#include "vesk/sg/object_manipulator.h"

#include "vesk/core/assert.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/math/rotations.h"
#include "vesk/sg/camera_interop_utils.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"

#include <algorithm>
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
        const auto ring = [&](int axis) {
            return ring_distance ? ring_distance(mouse_x, mouse_y, axis) : ring_screen_distance(mouse_x, mouse_y, axis);
        };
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

namespace {

constexpr double manipulator_degrees = 180.0 / 3.14159265358979323846;

// The primitive's rotation R = A . Rx . Ry . Rz (A: its additional axis and angle), as a 4x4.
math::matrix<4, 4, double> manipulator_object_rotation(const primitive& prim)
{
    math::vector<3, double> u = prim.get_axis_rotation();
    const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (n > 0.0)
        u = math::vector<3, double>{{u[0] / n, u[1] / n, u[2] / n}};
    const math::vector<3, double>& r = prim.get_rotation_abs();
    return rotation_matrix(prim.get_axis_rotation_angle() / manipulator_degrees, u) *
           rotation_matrix(r[0] / manipulator_degrees, {{1.0, 0.0, 0.0}}) *
           rotation_matrix(r[1] / manipulator_degrees, {{0.0, 1.0, 0.0}}) *
           rotation_matrix(r[2] / manipulator_degrees, {{0.0, 0.0, 1.0}});
}

} // namespace

void object_manipulator::drag_rotate(primitive& prim, int x, int y, int state, int button, bool world_axes,
                                     math::vector<3, double>& change)
{
    change = math::vector<3, double>{{0.0, 0.0, 0.0}};
    if (state == 0 && button == 0) {
        pick_axis(x, y, 1);
        selected_handle = picked_axis;
        if (selected_handle >= 1 && selected_handle <= 3) {
            math::vector<3, double> axis{{0.0, 0.0, 0.0}};
            axis[selected_handle - 1] = 1.0;
            if (world_axes) {
                // The rotation is applied in the object's frame: the scene's axis expressed there (R is a
                // rotation, so its inverse is its transpose).
                const math::matrix<4, 4, double> r = manipulator_object_rotation(prim);
                math::vector<3, double> local{{0.0, 0.0, 0.0}};
                for (int i = 0; i < 3; ++i)
                    for (int k = 0; k < 3; ++k)
                        local[i] += r(k, i) * axis[k];
                const double n = std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
                axis = n > 0.0 ? math::vector<3, double>{{local[0] / n, local[1] / n, local[2] / n}} : axis;
            }
            rotation_axis = axis;
            const math::vector<3, double>& angles = prim.get_rotation_abs();
            euler_to_quaternion(start_orientation, angles[0] / manipulator_degrees, angles[1] / manipulator_degrees,
                                angles[2] / manipulator_degrees, math::euler_order_xyz_rotating);
            drag_rotation = math::quaternion{0.0, 0.0, 0.0, 1.0};
        }
    } else if (state == 3 && button == 0 && selected_handle >= 1 && selected_handle <= 3) {
        double h = (x + y - previous_mouse[0] - previous_mouse[1]) * 0.25;
        if (ctrl && shift)
            h *= 0.001;
        else if (shift)
            h *= 0.01;
        h *= 0.1 * 0.5;
        const double s = std::sin(h);
        multiply(drag_rotation,
                 math::quaternion{rotation_axis[0] * s, rotation_axis[1] * s, rotation_axis[2] * s, std::cos(h)});
        math::quaternion turned = start_orientation;
        multiply(turned, drag_rotation);
        double length =
            std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z + turned.w * turned.w);
        if (!VESK_ASSERT(length > std::numeric_limits<double>::epsilon(), "quaternion length above epsilon"))
            length = 1.0;
        turned = math::quaternion{turned.x / length, turned.y / length, turned.z / length, turned.w / length};
        const math::vector<3, double> euler = math::quaternion_to_euler(turned, math::euler_order_xyz_rotating);
        const math::vector<3, double> before = prim.get_rotation_abs();
        const math::vector<3, double> after{
            {euler[0] * manipulator_degrees, euler[1] * manipulator_degrees, euler[2] * manipulator_degrees}};
        prim.set_rotation_abs(after, true);
        change = math::vector<3, double>{{after[0] - before[0], after[1] - before[1], after[2] - before[2]}};
    }
    if (state == 1) {
        selected_handle = -1;
        ctrl = alt = shift = false;
    }
    previous_mouse = {x, y};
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

double object_manipulator::ring_screen_distance(int x, int y, int axis) const
{
    if (axis < 1 || axis > 3)
        return -1.0;
    double best = std::numeric_limits<double>::max();
    for (int step = 0; step <= 36; ++step) {
        const double a = step * 10.0 / manipulator_degrees;
        const double r = size;
        std::array<double, 4> p{0.0, 0.0, 0.0, 1.0};
        if (axis == 1)
            p = {0.0, r * std::sin(a), r * std::cos(a), 1.0};
        else if (axis == 2)
            p = {r * std::sin(a), 0.0, r * std::cos(a), 1.0};
        else
            p = {r * std::sin(a), r * std::cos(a), 0.0, 1.0};
        const std::array<double, 4> clip = manipulator_transform(projection, manipulator_transform(model_view, p));
        if (clip[3] == 0.0)
            continue;
        const double wx = (clip[0] / clip[3] + 1.0) * viewport[2] / 2.0 + viewport[0];
        const double wy = (clip[1] / clip[3] + 1.0) * viewport[3] / 2.0 + viewport[1];
        const double px = wx - viewport[0];
        const double py = viewport[3] - (wy - viewport[1]);
        best = std::min(best, std::sqrt((px - x) * (px - x) + (py - y) * (py - y)));
    }
    return best;
}

math::vector<3, double> object_manipulator::offset_at_object(double dx, double dy) const
{
    double wx = 0.0;
    double wy = 0.0;
    double depth = 0.0;
    project_to_screen(0.0, 0.0, 0.0, model_view.data(), projection.data(), viewport.data(), &wx, &wy, &depth);
    // The window position already holds the viewport's origin, which the unprojection takes off again.
    double ox = 0.0;
    double oy = 0.0;
    double oz = 0.0;
    unproject_from_screen(wx + dx, wy + dy, depth, model_view.data(), projection.data(), viewport.data(), &ox, &oy,
                          &oz);
    return math::vector<3, double>{{ox, oy, oz}};
}

void object_manipulator::pick_handle(int x, int y, int mode)
{
    if (mode == 1) {
        pick_axis(x, y, 1);
        selected_handle = picked_axis;
        return;
    }
    double cx = 0.0;
    double cy = 0.0;
    const bool centre_seen = project_handle_point({{0.0, 0.0, 0.0}}, cx, cy);
    double best = pick_tolerance_px;
    selected_handle = -1;
    for (int handle = 0; handle <= 3; ++handle) {
        math::vector<3, double> end{{0.0, 0.0, 0.0}};
        if (handle > 0)
            end[handle - 1] = size;
        double px = 0.0;
        double py = 0.0;
        if (!centre_seen || !project_handle_point(end, px, py))
            continue;
        const double distance = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
        if (distance > best || (selected_handle >= 0 && distance == best))
            continue;
        best = distance;
        selected_handle = handle;
        // The centre scales evenly: its direction takes a drag right or down alike.
        const double a = handle == 0 ? 1.0 : px - cx;
        const double b = handle == 0 ? 1.0 : py - cy;
        const double length = std::sqrt(a * a + b * b + 1.0);
        pick_direction = math::vector<3, double>{{a / length, b / length, 1.0 / length}};
    }
}

double object_manipulator::axis_drag_amount(int x, int y) const
{
    double h = ((y - previous_mouse[1]) * pick_direction[1] + (x - previous_mouse[0]) * pick_direction[0]) * 0.01;
    if (ctrl && shift)
        h *= 0.001;
    else if (shift)
        h *= 0.01;
    return h;
}

namespace {

// The object's position in its own frame (R^T p) or back in the scene's (R p).
math::vector<3, double> manipulator_to_frame(const math::matrix<4, 4, double>& r, const math::vector<3, double>& p,
                                             bool inverse)
{
    math::vector<3, double> out{{0.0, 0.0, 0.0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            out[i] += (inverse ? r(k, i) : r(i, k)) * p[k];
    return out;
}

} // namespace

void object_manipulator::drag_move(primitive& prim, int x, int y, int state, int button, bool world_axes,
                                   math::vector<3, double>& change, bool calibration_point)
{
    change = math::vector<3, double>{{0.0, 0.0, 0.0}};
    auto* camera = calibration_point ? dynamic_cast<virtual_camera*>(&prim) : nullptr;
    auto* calibration = camera != nullptr ? &camera->get_view_control().get_calibration() : nullptr;
    const auto current_point = [&]() -> math::vector<3, double> {
        const std::vector<math::vector<3, double>> points = calibration->get_points_3d(false);
        const int index = calibration->get_current_point();
        if (index < 0 || static_cast<size_t>(index) >= points.size())
            return math::vector<3, double>{{0.0, 0.0, 0.0}};
        const math::vector<3, double>& p = points[static_cast<size_t>(index)];
        return prim.get_world_matrix(false) * math::vector<4, double>{{p[0], p[1], p[2], 1.0}};
    };
    if (state == 0 && button == 0) {
        pick_handle(x, y, 0);
        if (calibration != nullptr && selected_handle < 0) {
            const int picked = pick_nearest_point(calibration->get_points_3d(false), x, y);
            if (picked >= 0)
                calibration->set_current_point(picked);
        }
    } else if (state == 3 && button == 0 && selected_handle >= 0 && selected_handle <= 3) {
        const math::vector<3, double> start = calibration != nullptr ? current_point() : prim.get_translation_abs();
        const math::matrix<4, 4, double> r = manipulator_object_rotation(prim);
        math::vector<3, double> p = world_axes ? start : manipulator_to_frame(r, start, true);
        math::vector<3, double> offset = offset_at_object(x - previous_mouse[0], previous_mouse[1] - y);
        double factor = 1.0;
        if (shift)
            factor = ctrl ? 0.001 : 0.01;
        for (int i = 0; i < 3; ++i)
            if (selected_handle == 0 || selected_handle == i + 1)
                p[i] += offset[i] * factor;
        const math::vector<3, double> moved = world_axes ? p : manipulator_to_frame(r, p, false);
        change = math::vector<3, double>{{moved[0] - start[0], moved[1] - start[1], moved[2] - start[2]}};
        if (calibration != nullptr)
            calibration->set_current_point_3d(math::inverse_affine(prim.get_world_matrix(false)) *
                                              math::vector<4, double>{{moved[0], moved[1], moved[2], 1.0}});
        else
            prim.set_translation_abs(moved, true);
    }
    if (state == 1) {
        selected_handle = -1;
        ctrl = alt = shift = false;
    }
    previous_mouse = {x, y};
}

void object_manipulator::drag_move_ctrl(primitive& prim, int x, int y, int state, int button, bool world_axes,
                                        math::vector<3, double>& change)
{
    change = math::vector<3, double>{{0.0, 0.0, 0.0}};
    if (state == 0 && button == 0) {
        pick_handle(x, y, 0);
    } else if (state == 3 && button == 0 && selected_handle >= 0 && selected_handle <= 3) {
        const math::vector<3, double> start = prim.get_translation_abs();
        const math::matrix<4, 4, double> r = manipulator_object_rotation(prim);
        math::vector<3, double> p = world_axes ? start : manipulator_to_frame(r, start, true);
        if (selected_handle == 0) {
            const math::vector<3, double> offset = offset_at_object(x - previous_mouse[0], previous_mouse[1] - y);
            for (int i = 0; i < 3; ++i)
                p[i] += offset[i];
        } else {
            p[selected_handle - 1] += axis_drag_amount(x, y);
        }
        const math::vector<3, double> moved = world_axes ? p : manipulator_to_frame(r, p, false);
        change = math::vector<3, double>{{moved[0] - start[0], moved[1] - start[1], moved[2] - start[2]}};
        prim.set_translation_abs(moved, true);
    }
    if (state == 1) {
        selected_handle = -1;
        ctrl = alt = shift = false;
    }
    previous_mouse = {x, y};
}

void object_manipulator::drag_scale(primitive& prim, int x, int y, int state, int button,
                                    math::vector<3, double>& change)
{
    change = math::vector<3, double>{{0.0, 0.0, 0.0}};
    if (state == 0 && button == 0) {
        pick_handle(x, y, 2);
    } else if (state == 3 && button == 0 && selected_handle >= 0 && selected_handle <= 3) {
        const math::vector<3, double> before = prim.get_scale_abs();
        math::vector<3, double> after = before;
        const double h = axis_drag_amount(x, y);
        for (int i = 0; i < 3; ++i)
            if (selected_handle == 0 || selected_handle == i + 1)
                after[i] += h;
        change = math::vector<3, double>{{after[0] - before[0], after[1] - before[1], after[2] - before[2]}};
        prim.set_scale_abs(after, true);
    }
    if (state == 1) {
        selected_handle = -1;
        ctrl = alt = shift = false;
    }
    previous_mouse = {x, y};
}

void object_manipulator::handle_mouse(primitive* prim, int x, int y, int state, int button, bool ctrl_key, bool alt_key,
                                      bool shift_key, int tool_mode, bool world_axes, math::vector<3, double>& change)
{
    change = math::vector<3, double>{{0.0, 0.0, 0.0}};
    ctrl = state != 1 && ctrl_key;
    alt = state != 1 && alt_key;
    shift = state != 1 && shift_key;
    if (prim != nullptr && tool_mode != 3 && tool_mode != 4 && tool_mode != 6) {
        if (ctrl_key && !shift_key)
            drag_move_ctrl(*prim, x, y, state, button, world_axes, change);
        else if (tool_mode == 0 || tool_mode == 5)
            drag_move(*prim, x, y, state, button, world_axes, change, tool_mode == 5);
        else if (tool_mode == 1)
            drag_rotate(*prim, x, y, state, button, world_axes, change);
        else if (tool_mode == 2)
            drag_scale(*prim, x, y, state, button, change);
    }
    if (state == 1) {
        selected_handle = -1;
        ctrl = alt = shift = false;
    }
    previous_mouse = {x, y};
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
