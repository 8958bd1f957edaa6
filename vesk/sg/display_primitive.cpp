#include "vesk/sg/display_primitive.h"

#include "vesk/core/assert.h"
#include "vesk/math/rotations.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/virtual_camera.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace vesk::sg {

namespace {

using std::numbers::pi;
constexpr double smallest_pyramid = 0.01;

std::mutex& control_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<dmx_fixture_control>& control_slot()
{
    static std::shared_ptr<dmx_fixture_control> control;
    return control;
}

// Rx(x) Ry(y) Rz(z) of angles in degrees: the order the primitive composes its rotation in.
matrix3x3 rotation_of_degrees(const vector3& degrees)
{
    const auto about = [](int axis, double angle) {
        const double a = angle / 360.0 * 2.0 * pi;
        const double c = std::cos(a);
        const double s = std::sin(a);
        matrix3x3 m = matrix3x3::identity();
        const int i = (axis + 1) % 3;
        const int j = (axis + 2) % 3;
        m(i, i) = c;
        m(i, j) = -s;
        m(j, i) = s;
        m(j, j) = c;
        return m;
    };
    return about(0, degrees[0]) * about(1, degrees[1]) * about(2, degrees[2]);
}

vector3 frame_origin(const view_control& view)
{
    return vector3{{view.frame(0, 3), view.frame(1, 3), view.frame(2, 3)}};
}

} // namespace

// --- DMX ------------------------------------------------------------------------------------------------------------

std::shared_ptr<dmx_fixture_control> dmx_fixture_control::instance()
{
    const std::lock_guard lock(control_mutex());
    return control_slot();
}

void dmx_fixture_control::set_instance(std::shared_ptr<dmx_fixture_control> control)
{
    const std::lock_guard lock(control_mutex());
    control_slot() = std::move(control);
}

void set_fixture_pan_tilt(const primitive& p, double pan, double tilt)
{
    const projector_animation_key* key = get_current_projector_key(p);
    if (key == nullptr)
        return;
    const std::shared_ptr<dmx_fixture_control> control = dmx_fixture_control::instance();
    if (!control) {
        VESK_LOG_ONCE(1, "sg",
                      "set_fixture_pan_tilt : no DMX manager is running, so moving lights are not moved. Start "
                      "the DMX manager to drive the fixtures.");
        return;
    }
    double pan_min = 0.0, pan_max = 0.0, tilt_min = 0.0, tilt_max = 0.0;
    control->get_fixture_pan_tilt_range(key->fix_id, pan_min, pan_max, tilt_min, tilt_max);
    pan = std::clamp(pan, 0.0, 1.0);
    tilt = std::clamp(tilt, 0.0, 1.0);
    control->set_fixture_pan(key->fix_id, pan_min + (pan_max - pan_min) * pan);
    control->set_fixture_tilt(key->fix_id, tilt_min + (tilt_max - tilt_min) * tilt);
}

// --- Virtual camera --------------------------------------------------------------------------------------------------

void virtual_camera::set_scale_abs(const vector3& v, bool to_key)
{
    vector3 scale = v;
    if (scale[2] <= 0.0)
        scale[2] = smallest_pyramid;
    primitive::set_scale_abs(scale, to_key);
    view_control& view = get_view_control();
    const vector3 origin = frame_origin(view);
    vector3 d = view.get_look_at() - origin;
    const double length = d.length();
    if (length != 0.0) {
        d = d * (scale[2] / length);
        view.look_at_point(origin + d);
        // Aiming rescales the pyramid with the distance; the scale's z is its length.
        view.pyramid_length = scale[2];
    } else {
        view.look_at_point(origin + d);
    }
    layout_array();
}

void virtual_camera::set_local_matrix(const matrix3x4& m, bool flag)
{
    // The matrix carries the whole pose: the view's own pan and tilt would turn it twice.
    get_view_control().set_pan_tilt(0.0, 0.0);
    primitive::set_local_matrix(m, flag);
}

void virtual_camera::set_from_view(const view_control& view)
{
    primitive::set_translation_abs(frame_origin(view), true);
    matrix3x3 rotation;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation(r, c) = view.frame(r, c);
    const vector3 radians =
        math::quaternion_to_euler(math::quaternion_from_matrix(rotation), math::euler_order_xyz_rotating);
    primitive::set_rotation_abs(radians * (180.0 / pi), true);
}

void virtual_camera::sync_from_view()
{
    set_from_view(get_view_control());
}

void virtual_camera::set_fovy(double degrees)
{
    // The view hands the value on to its calibration when the calibration follows the view.
    get_view_control().set_fovy(degrees);
}

// --- Projector -------------------------------------------------------------------------------------------------------

void projector::set_display_kind(int t)
{
    struct kind_defaults {
        const char* name;
        vector4 colour;
        double aspect;
        double fovy;
        int32_t width;
        int32_t height;
    };
    kind_defaults d;
    switch (t) {
    case projector_type: d = {"Projector", {{0.2, 1.0, 0.2, 1.0}}, 16.0 / 9.0, 30.0, 1920, 1080}; break;
    case camera_type: d = {"Camera", {{0.2, 0.2, 1.0, 1.0}}, 1.25, 46.0, 1280, 1024}; break;
    case moving_light_type: d = {"Moving Light", {{1.0, 0.5, 0.2, 1.0}}, 1.0, 5.0, 1, 1}; break;
    default: VESK_ASSERT(t == projector_type || t == camera_type || t == moving_light_type); return;
    }
    display_type = t;
    projection_color = d.colour;
    view_control& view = get_view_control();
    view.view_aspect_ratio = d.aspect;
    view.set_fovy(d.fovy);
    projector_resolution = math::vector<2, int32_t>{{d.width, d.height}};
    device_model = device_model_database::instance()->find_device_model(t, "Empty");
    // A label the user never edited follows the kind's name.
    if (get_name() == get_model_name())
        set_name(d.name);
    set_model_name(d.name, false);
    invalidate_recursive();
}

bool projector::layout_array()
{
    const int32_t columns = pda.aw;
    const int32_t rows = pda.ah;
    if (columns == 1 && rows == 1)
        return true;
    const std::vector<primitive*> children = get_children();
    if (static_cast<int64_t>(columns) * rows != static_cast<int64_t>(children.size()) + 1)
        return false;

    const view_control& view = get_view_control();
    const vector3 forward = vector3_normalized(view.get_forward());
    vector3 target = view.get_look_at();
    if (pda.ad == 2 || pda.ad == 3)
        target = frame_origin(view) + forward * pda.atl;
    const matrix3x3 r = rotation_of_degrees(get_rotation_abs());

    size_t next = 0;
    for (int32_t c = 0; c < columns && next < children.size(); ++c) {
        for (int32_t row = 0; row < rows && next < children.size(); ++row) {
            const double cc = c - columns / 2;
            const double rr = row - rows / 2;
            if (cc == 0.0 && row == rows / 2)
                continue; // this projector's own cell
            vector3 offset{{cc * pda.awo, rr * pda.aho, 0.0}};
            if (pda.ad == 2) {
                const double a = cc / columns * 2.0 * pi;
                offset = vector3{{pda.z_offset * std::sin(a), rr * pda.aho, pda.awo * (std::cos(a) - 1.0)}};
            } else if (pda.ad == 3) {
                const double a = cc * pda.awo / 50.0 * 2.0 * pi;
                offset = vector3{{std::sin(a), rr * pda.aho, std::cos(a) - 1.0}};
            }
            const vector3 moved = r * offset;
            primitive* child = children[next++];
            child->set_translation_abs(get_translation_abs() + moved, true);
            if (auto* display = dynamic_cast<virtual_camera*>(child)) {
                view_control& child_view = display->get_view_control();
                child_view.look_at_point(pda.alt ? target : view.get_look_at() + moved);
                display->set_from_view(child_view);
                display->layout_array();
            }
        }
    }
    return true;
}

} // namespace vesk::sg
