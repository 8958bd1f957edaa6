#include "vesk/sg/view_control.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/sg/view_control_xml.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>
#include <string>

namespace vesk::sg {

namespace {

using std::numbers::pi;
constexpr double degrees_to_radians = pi / 180.0;

matrix3x3 rotation_x(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0, 0, c, -s, 0, s, c}};
}

matrix3x3 rotation_y(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
}

matrix3x3 rotation_z(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{c, -s, 0, s, c, 0, 0, 0, 1}};
}

matrix3x3 multiply3(const matrix3x3& a, const matrix3x3& b)
{
    matrix3x3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
    return m;
}

matrix3x3 linear_part(const matrix3x4& m)
{
    matrix3x3 r;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            r(row, c) = m(row, c);
    return r;
}

vector3 column(const matrix3x4& m, int c)
{
    return {{m(0, c), m(1, c), m(2, c)}};
}

vector3 translation(const matrix3x4& m)
{
    return column(m, 3);
}

void set_translation(matrix3x4& m, const vector3& t)
{
    for (int r = 0; r < 3; ++r)
        m(r, 3) = t[r];
}

vector3 add(const vector3& a, const vector3& b)
{
    return {{a[0] + b[0], a[1] + b[1], a[2] + b[2]}};
}

vector3 sub(const vector3& a, const vector3& b)
{
    return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}

vector3 scaled(const vector3& a, double k)
{
    return {{a[0] * k, a[1] * k, a[2] * k}};
}

// The formulas of the GL and GLU matrix calls, in double, row-major.
matrix4x4 scale_matrix(double x, double y, double z)
{
    matrix4x4 m = matrix4x4::identity();
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

matrix4x4 translate_matrix(double x, double y, double z)
{
    matrix4x4 m = matrix4x4::identity();
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

matrix4x4 ortho_matrix(double l, double r, double b, double t, double n, double f)
{
    matrix4x4 m = matrix4x4::identity();
    m(0, 0) = 2.0 / (r - l);
    m(0, 3) = -(r + l) / (r - l);
    m(1, 1) = 2.0 / (t - b);
    m(1, 3) = -(t + b) / (t - b);
    m(2, 2) = -2.0 / (f - n);
    m(2, 3) = -(f + n) / (f - n);
    return m;
}

// gluPerspective: a degenerate request (no depth range, no opening, no aspect) leaves the matrix as it was.
matrix4x4 perspective_matrix(double fovy, double aspect, double z_near, double z_far)
{
    const double radians = fovy / 2.0 * pi / 180.0;
    const double delta_z = z_far - z_near;
    const double sine = std::sin(radians);
    if (delta_z == 0.0 || sine == 0.0 || aspect == 0.0)
        return matrix4x4::identity();
    const double cotangent = std::cos(radians) / sine;
    matrix4x4 m{};
    m(0, 0) = cotangent / aspect;
    m(1, 1) = cotangent;
    m(2, 2) = -(z_far + z_near) / delta_z;
    m(2, 3) = -2.0 * z_near * z_far / delta_z;
    m(3, 2) = -1.0;
    return m;
}

void normalize(vector3& v)
{
    const double r = std::sqrt(v.dot(v));
    if (r == 0.0)
        return;
    v = scaled(v, 1.0 / r);
}

// gluLookAt.
matrix4x4 look_at_matrix(const vector3& eye, const vector3& centre, const vector3& up_hint)
{
    vector3 forward = sub(centre, eye);
    normalize(forward);
    vector3 side = forward.cross(up_hint);
    normalize(side);
    const vector3 up = side.cross(forward);
    matrix4x4 m = matrix4x4::identity();
    for (int c = 0; c < 3; ++c) {
        m(0, c) = side[c];
        m(1, c) = up[c];
        m(2, c) = -forward[c];
    }
    return math::matrix4_multiply(m, translate_matrix(-eye[0], -eye[1], -eye[2]));
}

void to_gl_order(const matrix4x4& m, double* out16)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out16[c * 4 + r] = m(r, c);
}

} // namespace

matrix3x4 transform_point_rotation(const matrix3x4& frame, const matrix3x3& rotation)
{
    const matrix3x3 r = multiply3(linear_part(frame), rotation);
    return make_affine(r, translation(frame));
}

matrix3x4 make_affine(const matrix3x3& rotation, const vector3& t)
{
    matrix3x4 m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m(r, c) = rotation(r, c);
        m(r, 3) = t[r];
    }
    return m;
}

matrix4x4 to_matrix4(const matrix3x4& affine)
{
    matrix4x4 m = matrix4x4::identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = affine(r, c);
    return m;
}

view_control::view_control()
{
    reset();
    prim_ref_id = -1;
}

bool operator!=(const view_control& a, const view_control& b)
{
    // Written with == so that NaN counts as different.
    for (int i = 0; i < 12; ++i)
        if (!(a.frame[i] == b.frame[i]))
            return true;
    return !(a.pan == b.pan && a.tilt == b.tilt && a.distance == b.distance && a.c_offset[0] == b.c_offset[0] &&
             a.c_offset[1] == b.c_offset[1] && a.overscan == b.overscan && a.view_fovy == b.view_fovy &&
             a.view_aspect_ratio == b.view_aspect_ratio && a.ortho_width == b.ortho_width &&
             a.ortho_height == b.ortho_height && a.pyramid_length == b.pyramid_length &&
             a.projection_mode == b.projection_mode);
}

void view_control::reset()
{
    frame = matrix3x4::identity();
    frame(2, 3) = 2.0;
    pan = 0.0;
    tilt = 0.0;
    distance = 2.0;
    c_offset = vector2{};
    overscan = 0.0;
    view_fovy = 53.0;
    view_aspect_ratio = 16.0 / 9.0;
    ortho_width = 20.0;
    ortho_height = 20.0;
    pyramid_length = 2.0;
    max_plength = 0.0;
    portrait_mode = false;
    projection_mode = 0;
    fmin = 0.0;
    fmax = 0.0;
    gl_near = 0.1;
    gl_far = 500.0;
    to_gl_order(matrix4x4::identity(), model_view_matrix);
    to_gl_order(matrix4x4::identity(), projection_matrix);
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = 1;
    viewport[3] = 1;
    use_custom_matrix = false;
    custom_matrices = false;
}

void view_control::set_position(const vector3& position)
{
    set_translation(frame, position);
}

void view_control::set_rotation(const matrix3x3& rotation)
{
    frame = make_affine(rotation, translation(frame));
}

void view_control::set_rotation_degrees(double x, double y, double z)
{
    const matrix3x3 r =
        multiply3(multiply3(rotation_x(x * pi / 180.0), rotation_y(y * pi / 180.0)), rotation_z(z * pi / 180.0));
    set_rotation(r);
}

void view_control::set_overscan(double value)
{
    overscan = std::clamp(value, 0.0, 1.0);
}

bool view_control::calibration_follows_view() const
{
    return (calib_interface.has_enough_points() && calib_interface.has_projection_calibration()) ||
           calib_interface.is_fixture_calibration();
}

void view_control::set_fovy(double degrees)
{
    view_fovy = degrees;
    if (calibration_follows_view())
        calib_interface.set_field_of_view(degrees);
}

void view_control::set_lens_offset(double x, double y)
{
    c_offset = vector2{{x, y}};
    if (calibration_follows_view()) {
        calib_interface.set_principal_point_x(-x);
        calib_interface.set_principal_point_y(y);
    }
}

matrix3x3 view_control::get_orientation() const
{
    return multiply3(rotation_y(pan), rotation_x(tilt));
}

matrix3x4 view_control::get_camera_frame() const
{
    return transform_point_rotation(frame, get_orientation());
}

vector3 view_control::get_forward() const
{
    return scaled(column(get_camera_frame(), 2), -1.0);
}

vector3 view_control::get_position() const
{
    return translation(frame);
}

vector3 view_control::get_look_at() const
{
    return math::transform_point(get_camera_frame(), vector3{{0.0, 0.0, -distance}});
}

vector3 view_control::get_up() const
{
    return column(frame, 1);
}

double view_control::get_fovy(bool with_overscan) const
{
    return with_overscan ? view_fovy * (1.0 + overscan) : view_fovy;
}

double view_control::get_horizontal_fov(bool with_overscan) const
{
    const double v = get_fovy(with_overscan);
    const double b = std::tan(v / 2.0 * degrees_to_radians);
    if (b == 0.0)
        return v;
    return 2.0 * std::atan2(view_aspect_ratio * 0.5, 0.5 / b) / degrees_to_radians;
}

double view_control::look_at_point(const vector3& point)
{
    const vector3 q = math::transform_point(math::inverse_affine(frame), point);
    const double h = std::sqrt(q.dot(q));
    const double old = distance == 0.0 ? 1.0 : distance;
    distance = h;
    pyramid_length *= h / old;
    if (h > 0.0) {
        tilt = std::asin(q[1] / h);
        pan = std::atan2(-q[0], -q[2]);
    }
    return pan;
}

void view_control::set_look_at_height(double y)
{
    vector3 target = get_look_at();
    target[1] = y;
    look_at_point(target);
}

void view_control::dolly(double x)
{
    const vector3 eye = get_position();
    set_position(add(eye, scaled(sub(get_look_at(), eye), 0.1 * x)));
}

void view_control::zoom(double x)
{
    const double k = std::exp(-0.1 * x);
    if (view_fovy > 0.0) {
        const vector3 before = get_look_at();
        distance = std::max(k * distance, 0.01);
        set_position(add(get_position(), sub(before, get_look_at())));
    } else if (!(ortho_width < 0.01 && x > 0.0)) {
        ortho_width = k * ortho_width;
        ortho_height = ortho_width / view_aspect_ratio;
    }
}

double view_control::orbit(double d_pan, double d_tilt)
{
    const vector3 before = get_look_at();
    pan -= d_pan;
    tilt -= d_tilt;
    set_position(add(get_position(), sub(before, get_look_at())));
    return pan;
}

void view_control::truck(double dx, double dy)
{
    const double s = 0.1 * distance;
    const matrix3x4 c = get_camera_frame();
    const vector3 move = add(scaled(column(c, 0), -dx), scaled(column(c, 1), dy));
    set_position(add(get_position(), scaled(move, s)));
}

void view_control::apply_calibration(const matrix3x4& parent)
{
    calibration_interface& k = calib_interface;
    if (k.has_enough_points() && k.has_projection_calibration()) {
        double shift_x = 0.0, shift_y = 0.0, fov = view_fovy, focal_ratio = 1.0;
        k.get_view_parameters(shift_x, shift_y, fov, focal_ratio);
        c_offset = vector2{{-shift_x, shift_y}};
        view_fovy = fov;
        // World to camera is the calibration's view times its pose; the frame lives in the parent's space.
        const matrix3x4 camera_from_parent =
            math::multiply_3x4(math::multiply_3x4(k.get_gl_modelview_matrix(), k.get_pose_transform()), parent);
        frame = math::inverse_affine(camera_from_parent);
        pan = 0.0;
        tilt = 0.0;
    } else if (k.is_fixture_calibration()) {
        const matrix3x4 negated = k.get_projection_parameters() * -1.0;
        frame = math::inverse_affine(math::multiply_3x4(negated, parent));
        look_at_point(math::transform_point(frame, column(k.get_pose_transform(), 1)));
    }
}

view_control::matrices view_control::compute_matrices(const matrix3x4& parent, double aspect,
                                                      const matrix4x4& lens_prefix)
{
    matrices out;
    calibration_interface& k = calib_interface;
    matrix3x4 world = math::multiply_3x4(parent, get_camera_frame());
    const float overscan_scale = static_cast<float>(1.0 / (1.0 + overscan));

    if (k.has_enough_points() && k.is_projection_kind()) {
        use_custom_matrix = true;
        if (math::determinant_3x3(linear_part(world)) == 0.0) {
            // The frame (or a parent transform) collapsed an axis: the inverse is all zeros and the view
            // draws nothing. Say so, at most once a second, instead of leaving a blank output unexplained.
            VESK_LOG_EVERY(1000, 1, "sg",
                           "view_control::compute_projection : the camera frame of a calibrated view cannot be "
                           "inverted (a zero scale or a collapsed parent transform), so the view draws nothing. "
                           "Reset the view's pose or its parent's scale.");
        }
        out.model_view = to_matrix4(math::inverse_affine(world));
        matrix4x4 p = matrix4x4::identity();
        if (overscan > 0.0)
            p = scale_matrix(overscan_scale, overscan_scale, 1.0);
        p = math::matrix4_multiply(p, lens_prefix);
        out.projection = math::matrix4_multiply(p, k.get_projection_matrix(gl_near, gl_far));
        return out;
    }

    use_custom_matrix = false;
    if (custom_matrices) {
        out.projection = custom_projection_matrix;
        vector3 target = get_look_at();
        target[1] = translation(frame)[1];
        look_at_point(target);
        world = math::multiply_3x4(parent, get_camera_frame());
    } else if (projection_mode == 1 || view_fovy == 0.0) {
        if (ortho_width == 0.0)
            ortho_width = 0.1;
        if (ortho_height == 0.0)
            ortho_height = 0.1;
        view_aspect_ratio = ortho_width / ortho_height;
        out.projection = math::matrix4_multiply(ortho_matrix(-1, 1, -1, 1, gl_near, gl_far),
                                                scale_matrix(1.0 / ortho_width, 1.0 / ortho_height, 1.0));
    } else {
        matrix4x4 p = matrix4x4::identity();
        if (overscan > 0.0)
            p = scale_matrix(overscan_scale, overscan_scale, 1.0);
        p = math::matrix4_multiply(p, lens_prefix);
        double f = view_fovy;
        double a = aspect;
        if (portrait_mode && aspect != 0.0) {
            a = 1.0 / aspect;
            const double t = std::tan(f / 2.0 * degrees_to_radians);
            if (t != 0.0)
                f = 2.0 * std::atan2(0.5 * view_aspect_ratio, 0.5 / t) / degrees_to_radians;
        }
        double sx = c_offset[0], sy = c_offset[1];
        // "Ready": the fixture kind's lens-shift flag, enough points for the projector/camera kind.
        if (k.uses_lens_shift()) {
            const double half = f / 2.0 * degrees_to_radians;
            sx = k.get_principal_point()[0] / half;
            sy = k.get_principal_point()[1] / half;
        }
        p = math::matrix4_multiply(p, translate_matrix(static_cast<float>(-sx), static_cast<float>(-sy), 0.0));
        out.projection = math::matrix4_multiply(p, perspective_matrix(f, a, gl_near, gl_far));
    }

    const vector3 eye = translation(world);
    const matrix4x4 look = look_at_matrix(eye, sub(eye, column(world, 2)), column(world, 1));
    out.model_view = custom_matrices ? math::matrix4_multiply(custom_model_view_matrix, look) : look;
    return out;
}

void view_control::compute_projection(const matrix3x4& parent, double aspect, const matrix4x4& lens_prefix)
{
    load_into_gl(compute_matrices(parent, aspect, lens_prefix));
}

void view_control::load_into_gl(const matrices& m)
{
    double gl[16];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    to_gl_order(m.projection, gl);
    glLoadMatrixd(gl);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    to_gl_order(m.model_view, gl);
    glLoadMatrixd(gl);
}

void view_control::capture(const matrices& m, const matrix3x4& parent)
{
    to_gl_order(m.model_view, model_view_matrix);
    to_gl_order(m.projection, projection_matrix);
    view_projection_matrix = math::matrix4_multiply(m.projection, m.model_view);
    inverse_view_projection_matrix = math::inverse_4x4(view_projection_matrix);
    world_rotation = multiply3(linear_part(get_camera_frame()), linear_part(parent));
}

void view_control::capture_view(const matrix3x4& parent)
{
    capture(compute_matrices(parent, view_aspect_ratio, matrix4x4::identity()), parent);
}

void view_control::apply_gl_view(const matrix3x4& parent)
{
    // The captured copies are the doubles loaded, not a read-back of GL's stacks (which may keep single
    // precision); only the viewport comes from GL.
    const matrices m = compute_matrices(parent, view_aspect_ratio, matrix4x4::identity());
    load_into_gl(m);
    capture(m, parent);
    GLint gl_viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, gl_viewport);
    for (int i = 0; i < 4; ++i)
        viewport[i] = gl_viewport[i];
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void view_control::add_visibility_id(int32_t id)
{
    if (fix_data.find_item(id))
        return;
    fix_data.items.push_back(visibility_item{id, false});
}

void view_control::remove_visibility_id(int32_t id)
{
    auto& items = fix_data.items;
    const auto it = std::find_if(items.begin(), items.end(), [id](const visibility_item& i) { return i.id == id; });
    if (it != items.end())
        items.erase(it);
}

std::vector<int32_t> view_control::get_visibility_ids(bool include_blockers) const
{
    std::vector<int32_t> ids;
    for (const visibility_item& item : fix_data.items)
        if (include_blockers || !item.blocker)
            ids.push_back(item.id);
    return ids;
}

} // namespace vesk::sg

// --- XML -------------------------------------------------------------------------------------------------------

namespace vesk::sg {

namespace {

void write_vector(std::ostream& out, const vector3& v)
{
    string_utils::write_double(out, v[0]);
    out << ' ';
    string_utils::write_double(out, v[1]);
    out << ' ';
    string_utils::write_double(out, v[2]);
}

void write_value(std::ostream& out, const char* open, double value, const char* close)
{
    out << open;
    string_utils::write_double(out, value);
    out << close;
}

// Rotation by `angle` about a unit axis.
matrix3x3 axis_rotation(const vector3& axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return {{t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c, t * y * z - s * x,
             t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
}

} // namespace

std::ostream& view_control::write_xml(std::ostream& out) const
{
    out << "<view_control>\n<frame> ";
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            string_utils::write_double(out, frame(r, c));
            if (c < 3)
                out << ' ';
        }
        if (r < 2)
            out << '\n';
    }
    out << " </frame>\n";
    write_value(out, "<pan> ", pan, " </pan>\n");
    write_value(out, "<tilt> ", tilt, " </tilt>\n");
    write_value(out, "<distance> ", distance, " </distance>\n");
    const vector3 up = get_up();
    out << "<view_eye> ";
    write_vector(out, get_position());
    out << " </view_eye>\n<view_look_at> ";
    write_vector(out, get_look_at());
    out << " </view_look_at>\n<view_up_vector> ";
    write_vector(out, up);
    out << " </view_up_vector>\n";
    out << "<up_vector_locked> " << (up[0] == 0.0 && up[1] == 1.0 && up[2] == 0.0 ? 1 : 0) << " </up_vector_locked>\n";
    out << "<c_offset> ";
    string_utils::write_double(out, c_offset[0]);
    out << ' ';
    string_utils::write_double(out, c_offset[1]);
    out << " </c_offset>\n";
    write_value(out, "<overscan> ", overscan, " </overscan>\n");
    write_value(out, "<view_fovy> ", view_fovy, " </view_fovy>\n");
    write_value(out, "<ortho_width> ", ortho_width, " </ortho_width>\n");
    write_value(out, "<ortho_height> ", ortho_height, " </ortho_height>\n");
    write_value(out, "<view_aspect_ratio> ", view_aspect_ratio, " </view_aspect_ratio>\n");
    write_value(out, " <pyramid_length> ", pyramid_length, " </pyramid_length>\n");
    write_value(out, " <max_plength> ", max_plength, " </max_plength>\n");
    out << " <portrait_mode> " << (portrait_mode ? 1 : 0) << " </portrait_mode>\n";
    out << " <projection_mode> " << projection_mode << " </projection_mode>\n";
    write_value(out, " <fmin> ", fmin, " </fmin>\n");
    write_value(out, " <fmax> ", fmax, " </fmax>\n");
    write_value(out, " <gl_near> ", gl_near, " </gl_near>\n");
    write_value(out, " <gl_far> ", gl_far, " </gl_far>\n");
    out << " <prim_ref_id> " << prim_ref_id << " </prim_ref_id>\n";
    out << " <calib_interface> ";
    calib_interface.write_xml(out);
    out << " </calib_interface>\n";
    out << "<vis_iter_v2>\n";
    fix_data.write_xml(out);
    out << "\n</vis_iter_v2>\n";
    out << "</view_control>\n";
    return out;
}

std::istream& view_control::read_xml(std::istream& in)
{
    if (!view_xml::open_element(in, "<view_control>"))
        return in;
    fix_data.items.clear();

    bool has_frame = false;
    vector3 eye{}, look{}, up{};
    const auto value = [&in](auto& field, const char* close) {
        in >> field;
        view_xml::expect_close(in, close, __FILE__, __LINE__);
    };
    const auto flag = [&in](bool& field, const char* close) {
        int v = 0;
        in >> v;
        field = v != 0;
        view_xml::expect_close(in, close, __FILE__, __LINE__);
    };
    const auto triple = [&in](vector3& v, const char* close) {
        in >> v[0] >> v[1] >> v[2];
        view_xml::expect_close(in, close, __FILE__, __LINE__);
    };

    std::string token;
    bool closed = false;
    while (view_xml::next_token(in, token)) {
        if (token == "</view_control>") {
            closed = true;
            break;
        }
        if (token == "<frame>") {
            for (int i = 0; i < 12; ++i)
                in >> frame[i];
            has_frame = true;
            view_xml::expect_close(in, "</frame>", __FILE__, __LINE__);
        } else if (token == "<pan>") {
            value(pan, "</pan>");
        } else if (token == "<tilt>") {
            value(tilt, "</tilt>");
        } else if (token == "<distance>") {
            value(distance, "</distance>");
        } else if (token == "<c_offset>") {
            in >> c_offset[0] >> c_offset[1];
            view_xml::expect_close(in, "</c_offset>", __FILE__, __LINE__);
        } else if (token == "<overscan>") {
            value(overscan, "</overscan>");
        } else if (token == "<view_fovy>") {
            value(view_fovy, "</view_fovy>");
        } else if (token == "<ortho_width>") {
            value(ortho_width, "</ortho_width>");
        } else if (token == "<ortho_height>") {
            value(ortho_height, "</ortho_height>");
        } else if (token == "<view_aspect_ratio>") {
            value(view_aspect_ratio, "</view_aspect_ratio>");
        } else if (token == "<pyramid_length>") {
            value(pyramid_length, "</pyramid_length>");
        } else if (token == "<max_plength>") {
            value(max_plength, "</max_plength>");
        } else if (token == "<portrait_mode>") {
            flag(portrait_mode, "</portrait_mode>");
        } else if (token == "<projection_mode>") {
            value(projection_mode, "</projection_mode>");
        } else if (token == "<fmin>") {
            value(fmin, "</fmin>");
        } else if (token == "<fmax>") {
            value(fmax, "</fmax>");
        } else if (token == "<gl_near>") {
            value(gl_near, "</gl_near>");
        } else if (token == "<gl_far>") {
            value(gl_far, "</gl_far>");
        } else if (token == "<use_custom_matrix>") {
            flag(use_custom_matrix, "</use_custom_matrix>");
        } else if (token == "<prim_ref_id>") {
            value(prim_ref_id, "</prim_ref_id>");
        } else if (token == "<calib_interface>") {
            calib_interface.read_xml(in);
            view_xml::expect_close(in, "</calib_interface>", __FILE__, __LINE__);
        } else if (token == "<vis_iter_v2>") {
            fix_data.read_xml(in);
            view_xml::expect_close(in, "</vis_iter_v2>", __FILE__, __LINE__);
        } else if (token == "<vis_iter>") {
            int32_t id = -1;
            value(id, "</vis_iter>");
            fix_data.items.push_back(visibility_item{id, false});
        } else if (token == "<view_eye>") {
            triple(eye, "</view_eye>");
        } else if (token == "<view_look_at>") {
            triple(look, "</view_look_at>");
        } else if (token == "<view_up_vector>") {
            triple(up, "</view_up_vector>");
        } else if (token == "<view_origin_x>") {
            value(eye[0], "</view_origin_x>");
        } else if (token == "<view_origin_y>") {
            value(eye[1], "</view_origin_y>");
        } else if (token == "<view_dolly>") {
            value(eye[2], "</view_dolly>");
        } else if (token == "<view_center_x>") {
            value(look[0], "</view_center_x>");
        } else if (token == "<view_center_y>") {
            value(look[1], "</view_center_y>");
        } else if (token == "<view_center_z>") {
            value(look[2], "</view_center_z>");
        }
        if (!in)
            break;
    }
    if (!closed)
        view_xml::check_close(in ? token : std::string(), "</view_control>", __FILE__, __LINE__);

    if (!has_frame && closed) {
        // Older files kept eye, look-at point and up vector: the frame turns (0, 1, 0) onto the up vector.
        const double angle = std::acos(std::clamp(up[1], -1.0, 1.0));
        vector3 axis = vector3{{0.0, 1.0, 0.0}}.cross(up);
        matrix3x3 rotation = matrix3x3::identity();
        const double squared = axis.dot(axis);
        if (squared > 0.0)
            rotation = axis_rotation(scaled(axis, 1.0 / std::sqrt(squared)), angle);
        frame = make_affine(rotation, eye);
        look_at_point(look);
    }
    return in;
}

} // namespace vesk::sg
