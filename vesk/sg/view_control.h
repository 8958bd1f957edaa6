#pragma once

#include "vesk/calibration_tools/calibration_3d_interface.h"
#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"
#include "vesk/sg/fixture_preset.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace vesk::sg {

class primitive;

// The affine and vector types the scene shares: three rows of four doubles (3x3 part, translation in the
// fourth column, implied last row 0 0 0 1), and vectors of doubles.
using matrix3x4 = math::matrix<3, 4, double>;
using matrix3x3 = math::matrix<3, 3, double>;
using matrix4x4 = math::matrix<4, 4, double>;
using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;

// One eye looking into the scene: the pose and lens of a projector, the view of a camera or virtual camera,
// the editor's views. Projector keys keep lists of them; a virtual camera holds one of its own.
//
// Conventions: `frame` is [R | t] from view to the owner's parent space; the view looks along its negative
// z axis; pan turns about the frame's y axis, tilt about the eye's x axis after pan
// (orientation = Ry(pan) * Rx(tilt)); the camera frame C is `frame` with that orientation applied; the
// look-at point is C * (0, 0, -distance). Pan and tilt in radians, fields of view in degrees. Every matrix
// kept here is row-major except the two captured GL copies (`model_view_matrix`, `projection_matrix`),
// which are in GL's column-major order.
//
// View maths: the projection and model-view are computed here in double precision with the formulas of
// glOrtho, gluPerspective, gluLookAt, glScale and glTranslate (the overscan scale and the lens-shift
// translation, which GL took in single precision, are rounded to float first), then loaded with
// glLoadMatrixd. The captured copies are these doubles, not a read-back of GL's float stacks; only the
// viewport is read from GL. compute_matrices gives the same matrices without GL.
//
// A calibrated view (enough points, projector/camera kind) takes its projection from the calibration
// interface; a camera frame that cannot be inverted there is reported (at most once a second) and gives
// the all-zero view it always gave.
//
// Threads: a value without a lock; the main thread edits it, the drawing thread runs compute_projection
// and apply_gl_view (they need a current GL context). Owners serialise access.
class view_control {
public:
    using calibration_interface = calibration_tools::calibration_3d_interface;

    // The two matrices of one projection, row-major.
    struct matrices {
        matrix4x4 projection = matrix4x4::identity();
        matrix4x4 model_view = matrix4x4::identity();
    };

    view_control();

    // Every field takes part in copies (captured matrices, flags and custom matrices included).
    view_control(const view_control&) = default;
    view_control(view_control&&) = default;
    view_control& operator=(const view_control&) = default;
    view_control& operator=(view_control&&) = default;

    // Pose and lens compared exactly (NaN differs): the frame, pan, tilt, distance, c_offset, overscan,
    // view_fovy, view_aspect_ratio, ortho sizes, pyramid_length, projection_mode.
    friend bool operator!=(const view_control& a, const view_control& b);
    friend bool operator==(const view_control& a, const view_control& b) { return !(a != b); }

    // --- Defaults and pose ---------------------------------------------------------------------------------
    // The reset values; leaves the derived matrices, prim_ref_id, fix_data and calib_interface alone and
    // clears use_custom_matrix and custom_matrices.
    void reset();
    void set_position(const vector3& position);
    void set_rotation(const matrix3x3& rotation); // rows of the frame's rotation; translation kept
    // R = Rx(x) * Ry(y) * Rz(z), degrees; translation, pan and tilt kept.
    void set_rotation_degrees(double x, double y, double z);
    void set_pan(double value) { pan = value; }
    void set_tilt(double value) { tilt = value; }
    void set_pan_tilt(double pan_value, double tilt_value)
    {
        pan = pan_value;
        tilt = tilt_value;
    }
    void set_overscan(double value); // clamped to 0..1
    // Also hands the field of view to the calibration when the calibration follows the view.
    void set_fovy(double degrees);
    // Also hands (-x, y) to the calibration when the calibration follows the view.
    void set_lens_offset(double x, double y);
    void set_prim_ref_id(int32_t id) { prim_ref_id = id; }
    // Nothing for a null primitive or the present reference. Otherwise the primitive becomes the reference;
    // with `with_points` its model's vertices become the calibration's points (not reset); the calibration's
    // pose becomes the primitive's composed transformation.
    void set_reference_primitive(const primitive* reference, bool with_points);

    // --- Derived quantities --------------------------------------------------------------------------------
    matrix3x3 get_orientation() const;  // Ry(pan) * Rx(tilt)
    matrix3x4 get_camera_frame() const; // C
    vector3 get_forward() const;        // minus C's third axis
    vector3 get_position() const;       // the eye
    vector3 get_look_at() const;        // C * (0, 0, -distance)
    vector3 get_look_at_point() const { return get_look_at(); }
    vector3 get_up() const; // second column of the frame's rotation
    double get_fovy(bool with_overscan) const;
    double get_horizontal_fov(bool with_overscan) const;

    // --- Navigation ----------------------------------------------------------------------------------------
    // Aims the orbit at a point of the parent space without changing the frame; returns the new pan.
    double look_at_point(const vector3& point);
    void set_look_at_height(double y);
    void dolly(double x);                      // the eye moves toward the look-at point by 0.1 x of the way
    void zoom(double x);                       // keeps the look-at point
    double orbit(double d_pan, double d_tilt); // turns about the look-at point; returns the new pan
    void truck(double dx, double dy);
    void truck_horizontal(double dx) { truck(dx, 0.0); }

    // --- Calibration ---------------------------------------------------------------------------------------
    // The view takes the calibration's lens and pose (projector/camera kind with enough points and a computed
    // calibration) or is aimed from a fixture calibration; otherwise nothing changes.
    void apply_calibration(const matrix3x4& parent);

    // --- Projection ----------------------------------------------------------------------------------------
    // The projection and model-view of the view for a parent transform, an aspect ratio and a matrix put in
    // front of the lens; changes what compute_projection changes (use_custom_matrix, the orthographic sizes,
    // the aim of a custom view). No GL.
    matrices compute_matrices(const matrix3x4& parent, double aspect, const matrix4x4& lens_prefix);
    // compute_matrices, then pushes and loads both GL stacks (one push left on each, mode model-view).
    void compute_projection(const matrix3x4& parent, double aspect, const matrix4x4& lens_prefix);
    // compute_projection with (parent, view_aspect_ratio, identity); captures the matrices, the derived
    // view-projection, its inverse and the world rotation, reads the viewport; leaves the GL stacks as they
    // were.
    void apply_gl_view(const matrix3x4& parent);
    // The same capture without GL (the viewport stays as it was), for headless callers and tests.
    void capture_view(const matrix3x4& parent);

    // --- Visibility (the embedded fixture preset's items) ----------------------------------------------------
    void add_visibility_id(int32_t id);
    void remove_visibility_id(int32_t id);
    std::vector<int32_t> get_visibility_ids(bool include_blockers) const;

    // --- Accessors ------------------------------------------------------------------------------------------
    double get_gl_near() const { return gl_near; }
    double get_gl_far() const { return gl_far; }
    double get_ortho_width() const { return ortho_width; }
    double get_ortho_height() const { return ortho_height; }
    double get_overscan() const { return overscan; }
    int32_t get_prim_ref_id() const { return prim_ref_id; }
    int32_t get_projection_mode() const { return projection_mode; }
    calibration_interface& get_calibration() { return calib_interface; }
    const calibration_interface& get_calibration() const { return calib_interface; }
    sg::fixture_preset& get_fixture_preset() { return fix_data; }
    const sg::fixture_preset& get_fixture_preset() const { return fix_data; }
    const matrix4x4& get_view_projection_matrix() const { return view_projection_matrix; }
    const matrix4x4& get_inverse_view_projection_matrix() const { return inverse_view_projection_matrix; }
    const matrix3x3& get_world_rotation() const { return world_rotation; }

    // --- XML -----------------------------------------------------------------------------------------------
    std::ostream& write_xml(std::ostream& out) const;
    // Reads <view_control> (tags in any order, older eye/look-at forms rebuilt into a frame); any other first
    // token puts the stream back and leaves the view as it was.
    std::istream& read_xml(std::istream& in);

    // --- Fields (declaration order of the saved form) ------------------------------------------------------
    matrix3x4 frame = matrix3x4::identity();
    double pan = 0.0;
    double tilt = 0.0;
    double distance = 2.0;
    vector2 c_offset{};      // lens shift in normalised device units
    double overscan = 0.0;   // 0..1
    double view_fovy = 53.0; // 0 selects the orthographic projection
    double view_aspect_ratio = 16.0 / 9.0;
    double ortho_width = 20.0;
    double ortho_height = 20.0;
    double pyramid_length = 2.0;
    double max_plength = 0.0; // bound of the drawn pyramid when above 0
    bool portrait_mode = false;
    int32_t projection_mode = 0; // 1 orthographic, any other value perspective
    double fmin = 0.0;
    double fmax = 0.0;
    double gl_near = 0.1;
    double gl_far = 500.0;
    double model_view_matrix[16]{}; // GL order, captured by apply_gl_view
    double projection_matrix[16]{}; // GL order, captured by apply_gl_view
    int32_t viewport[4]{0, 0, 1, 1};
    bool use_custom_matrix = false; // the projection came from the calibration
    bool custom_matrices = false;   // projection and model-view supplied from outside
    matrix4x4 view_projection_matrix = matrix4x4::identity();
    matrix4x4 inverse_view_projection_matrix = matrix4x4::identity();
    matrix3x3 world_rotation = matrix3x3::identity();
    matrix4x4 custom_projection_matrix = matrix4x4::identity();
    matrix4x4 custom_model_view_matrix = matrix4x4::identity();
    int32_t prim_ref_id = -1;
    sg::fixture_preset fix_data;
    calibration_interface calib_interface;

private:
    void load_into_gl(const matrices& m);
    void capture(const matrices& m, const matrix3x4& parent);
    // Enough points and a computed projector/camera calibration, or a fixture calibration.
    bool calibration_follows_view() const;
};

// [F.R * R | F.t].
matrix3x4 transform_point_rotation(const matrix3x4& frame, const matrix3x3& rotation);
// The rows of a rotation, each followed by the matching translation component.
matrix3x4 make_affine(const matrix3x3& rotation, const vector3& translation);
// A 3x4 affine as 4x4 with the last row 0 0 0 1.
matrix4x4 to_matrix4(const matrix3x4& affine);

} // namespace vesk::sg
