#pragma once

// The graphics engine: the stateless front to the fixed-function GL state and the small shapes drawn with
// it. Every operation acts on the GL context current on the calling thread; the object has no data.
//
//   translators ......... translate_*_to_gl: the engine's enumerations (engine_enums.h) to GL enums; an
//                         untranslated value logs a WARNING (module "graphics") and gives GL_INVALID_ENUM
//   capability switches . set_blend ... set_texture_rectangle: glEnable / glDisable
//   value setters ....... set_color, set_clear_color, set_line_width, set_point_size, line_stipple,
//                         set_hint, set_polygon_mode (no GL call when an argument is untranslated)
//   clears and getters .. clear*, get_*_matrix, get_viewport, get_point_size, get_line_stipple_pattern
//   debug groups ........ push_debug_group / pop_debug_group, only with the "use_debug_groups" GL option
//   2D shapes ........... draw_point ... draw_ellipse_ring, through GFX::draw_vertex_array (2D vertices)
//   3D shapes ........... draw_line_3d ... draw_bounding_box (3D vertices)
//   matrix stacks ....... push/pop of modelview and projection, orthographic passes, perspective, camera,
//                         look_at
//
// No shape sets colour, blending, depth or texture state: the caller sets them first (a state_keeper
// puts them back). Every push is paired with a pop by the caller.
//
// Threads: any thread with a current GL context; shapes of one vertex layout from one thread at a time.

#include "vesk/core/singleton.h"
#include "vesk/gl/engine_enums.h"
#include "vesk/gl/gfx_draw_vertex_array.h" // the streamed draw the shapes use, with the vertex layouts
#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk::gl {

class engine : public singleton<engine> {
    friend class singleton<engine>;

public:
    using point3 = math::vector<3, double>;

    // Translators.
    uint32_t translate_graphic_state_to_gl(graphic_state state);
    uint32_t translate_graphic_cull_face_mode_to_gl(graphic_cull_face_mode mode);
    uint32_t translate_graphic_polygon_mode_to_gl(graphic_polygon_mode mode);
    uint32_t translate_graphic_hint_target_to_gl(graphic_hint_target target);
    uint32_t translate_graphic_hint_mode_to_gl(graphic_hint_mode mode);

    // Capability switches.
    void set_blend(bool on);
    void set_depth_test(bool on);
    void set_cull_face(bool on);
    void set_lighting(bool on);
    void set_line_smooth(bool on);
    void set_line_stipple(bool on);
    void set_multisample(bool on);
    void set_point_smooth(bool on);
    void set_polygon_smooth(bool on);
    void set_polygon_offset_fill(bool on);
    void set_polygon_offset_line(bool on);
    void set_texture_2d(bool on);
    void set_texture_rectangle(bool on);

    // Value setters.
    void set_color(float red, float green, float blue, float alpha);
    void set_color_vector(const math::vector<4, double>& colour);
    void set_clear_color(float red, float green, float blue, float alpha);
    void set_line_width(float width);
    void set_point_size(float size);
    void line_stipple(uint8_t factor, uint16_t pattern);
    void set_hint(graphic_hint_target target, graphic_hint_mode mode);
    void set_polygon_mode(graphic_cull_face_mode faces, graphic_polygon_mode mode);

    // Clears: colour and depth, colour only, depth only.
    void clear();
    void clear_color_buffer();
    void clear_depth_buffer();

    // Getters (matrices in GL's column order).
    void get_modelview_matrix(double matrix[16]);
    void get_projection_matrix(double matrix[16]);
    void get_viewport(int32_t viewport[4]);
    float get_point_size();
    void get_line_stipple_pattern(uint16_t& pattern);
    bool is_point_smooth_enabled();

    // GL debug groups (source application), only while the GL option use_debug_groups is on.
    void push_debug_group(const std::string& name);
    void pop_debug_group();

    // 2D shapes.
    void draw_point(float x, float y);
    void draw_line(float x1, float y1, float x2, float y2);
    void draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3);
    void draw_filled_rectangle(float x, float y, float width, float height);
    void draw_rectangle(float x, float y, float width, float height);
    void draw_box(float x1, float y1, float x2, float y2);
    // A filled disc as a fan that starts on the rim (segments + 1 rim vertices, no centre).
    void draw_circle(float radius, int32_t segments, float centre_x, float centre_y);
    // A filled pie slice from start to end degrees (exchanged when start > end; y runs clockwise). Equal
    // angles, a segment count below 1 or non-finite angles draw nothing, log a warning and give false.
    bool draw_circle_sector(int32_t centre_x, int32_t centre_y, int32_t radius, int32_t segments, float start_angle,
                            float end_angle);
    void draw_ring(float outer_radius, float thickness, int32_t segments, float centre_x, float centre_y);
    void draw_ellipse_ring(float radius_x, float radius_y, float thickness, int32_t segments, float centre_x,
                           float centre_y);

    // 3D shapes.
    void draw_line_3d(const point3& a, const point3& b);
    // Dashes about 0.01 units long with gaps of the same length.
    void draw_dashed_line_3d(const point3& a, const point3& b);
    void draw_cube(float edge, float centre_x, float centre_y, float centre_z);
    // p[0..3] one face in cyclic order, p[4..7] the opposite face with p[4] opposite p[0].
    void draw_hexahedron(const std::array<point3, 8>& p);
    void draw_cylinder(float radius, float height, int32_t segments);
    void draw_sphere(float radius, int32_t slices, int32_t stacks);
    // The outline of the box (minimum, maximum corner) transformed by the rows of a row-major 4x4 matrix.
    void draw_bounding_box(const point3& minimum, const point3& maximum, const math::matrix<4, 4, double>& transform);

    // Matrix stacks.
    void push_modelview_matrix(bool load_identity);
    void push_projection_matrix(bool load_identity); // leaves the matrix mode at GL_PROJECTION
    void pop_modelview_matrix();
    void pop_projection_matrix(); // leaves the matrix mode at GL_PROJECTION
    // Projection: push, identity, glOrtho; then modelview: push, identity. Closed by pop_ortho.
    void push_ortho(float left, float right, float bottom, float top, float near_plane, float far_plane);
    void ortho(double left, double right, double bottom, double top, double near_plane, double far_plane);
    void perspective(float field_of_view, float aspect, float near_plane, float far_plane);
    // Pops the projection and the modelview matrix (the mode ends at GL_MODELVIEW).
    void pop_ortho();
    // A perspective (field of view in degrees) or orthographic (field of view 0) camera looking from eye
    // at target; closed by pop_ortho.
    void push_camera(float field_of_view, float aspect, float half_width, float half_height, const point3& eye,
                     const point3& target, const point3& up, const math::vector<2, double>& lens_shift,
                     bool exchange_axes, float far_plane);
    // Multiplies the current matrix by the look-at transform (computed in float, like gluLookAt).
    void look_at(const math::vector<3, float>& eye, const math::vector<3, float>& centre,
                 const math::vector<3, float>& up);

private:
    engine() = default;
    ~engine() = default;
};

// A disc drawn in immediate mode as a fan around its centre; with unit_ortho the drawing is wrapped in a
// (0, 1) x (0, 1) orthographic pass.
void draw_filled_circle(float centre_x, float centre_y, float radius, int32_t segments, bool unit_ortho);

} // namespace vesk::gl
