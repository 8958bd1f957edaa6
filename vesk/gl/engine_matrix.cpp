#include "vesk/gl/engine.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

namespace vesk::gl {

namespace engine_matrix_detail {

using vec3f = math::vector<3, float>;

vec3f cross(const vec3f& a, const vec3f& b)
{
    return vec3f{{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}

// A zero vector stays zero.
vec3f normalised(const vec3f& v)
{
    const float length = std::sqrt(v.dot(v));
    if (length == 0.0f)
        return v;
    return vec3f{{v[0] / length, v[1] / length, v[2] / length}};
}

} // namespace engine_matrix_detail

void engine::push_modelview_matrix(bool load_identity)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (load_identity)
        glLoadIdentity();
}

void engine::push_projection_matrix(bool load_identity)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    if (load_identity)
        glLoadIdentity();
}

void engine::pop_modelview_matrix()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void engine::pop_projection_matrix()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void engine::push_ortho(float left, float right, float bottom, float top, float near_plane, float far_plane)
{
    push_projection_matrix(true);
    glOrtho(left, right, bottom, top, near_plane, far_plane);
    push_modelview_matrix(true);
}

void engine::ortho(double left, double right, double bottom, double top, double near_plane, double far_plane)
{
    glOrtho(left, right, bottom, top, near_plane, far_plane);
}

void engine::perspective(float field_of_view, float aspect, float near_plane, float far_plane)
{
    gluPerspective(field_of_view, aspect, near_plane, far_plane);
}

void engine::pop_ortho()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void engine::push_camera(float field_of_view, float aspect, float half_width, float half_height, const point3& eye,
                         const point3& target, const point3& up, const math::vector<2, double>& lens_shift,
                         bool exchange_axes, float far_plane)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (field_of_view != 0.0f) {
        double fov = field_of_view;
        double ratio = aspect;
        if (exchange_axes) {
            const double to_radians = std::numbers::pi / 180.0;
            fov = 2.0 * std::atan(ratio * std::tan(fov * to_radians / 2.0)) / to_radians;
            ratio = 1.0 / ratio;
        }
        glTranslatef(static_cast<float>(-lens_shift[0]), static_cast<float>(-lens_shift[1]), 0.0f);
        gluPerspective(fov, ratio, static_cast<double>(0.001f), far_plane);
    } else {
        glOrtho(-1, 1, -1, 1, 0, far_plane);
        if (half_width == 0.0f)
            half_width = 0.1f;
        if (half_height == 0.0f)
            half_height = 0.1f;
        glScalef(1.0f / half_width, 1.0f / half_height, 1.0f);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2]);
}

void engine::look_at(const math::vector<3, float>& eye, const math::vector<3, float>& centre,
                     const math::vector<3, float>& up)
{
    using namespace engine_matrix_detail;
    const vec3f f = normalised(vec3f{{centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]}});
    const vec3f s = normalised(cross(f, up));
    const vec3f u = cross(s, f);
    // Rows (s, 0), (u, 0), (-f, 0), (0, 0, 0, 1), written in GL's column order.
    const GLfloat m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    glMultMatrixf(m);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
}

} // namespace vesk::gl
