// Projector and camera drawing (projector_render.h).

#include "vesk/sg/projector_render.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/picture/png_io.h"
#include "vesk/sg/display_frustum.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/projector.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

namespace vesk::sg {

namespace {

double direction_length(const vector3& v)
{
    return std::sqrt(v.dot(v));
}

void emit_vertex(const vector3& p)
{
    glVertex3dv(p.data());
}

// Depth writes off for the length of a scope, on again after it.
struct depth_writes_off {
    depth_writes_off() { glDepthMask(GL_FALSE); }
    ~depth_writes_off() { glDepthMask(GL_TRUE); }
    depth_writes_off(const depth_writes_off&) = delete;
    depth_writes_off& operator=(const depth_writes_off&) = delete;
};

void wire_cube()
{
    static const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                     {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    glBegin(GL_LINES);
    for (const auto& e : edges)
        for (const int c : e)
            glVertex3d(c & 1 ? 0.5 : -0.5, c & 2 ? 0.5 : -0.5, c & 4 ? 0.5 : -0.5);
    glEnd();
}

void wire_shape(int mode, const matrix3x4& world)
{
    gl::state_keeper keep_polygon_mode(gl::graphic_state::polygon_mode);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glPushMatrix();
    multiply_gl_matrix(world);
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricDrawStyle(quadric, GLU_LINE);
    if (mode == 3) {
        gluSphere(quadric, 1.0, 10, 10);
    } else if (mode == 2) {
        // Axis y, centred on the origin: GLU's cylinder runs along z from 0.
        glRotated(-90.0, 1.0, 0.0, 0.0);
        glTranslated(0.0, 0.0, -0.5);
        gluCylinder(quadric, 0.5, 0.5, 1.0, 20, 1);
    } else {
        wire_cube();
    }
    gluDeleteQuadric(quadric);
    glPopMatrix();
}

} // namespace

bool is_calibration_inconsistent(const virtual_camera& camera)
{
    const auto& calibration = camera.get_view_control().get_calibration();
    return calibration.has_enough_points() && !calibration.has_projection_calibration();
}

void draw_frustum(virtual_camera& camera, const double color[4])
{
    if (is_calibration_inconsistent(camera))
        return;
    const matrix3x4 world = camera.get_world_matrix(true);
    const double opacity = camera.get_opacity();
    const double silhouette = camera.get_silhouette_opacity();
    glColor4d(color[0], color[1], color[2], opacity * 0.5 * silhouette * color[3]);
    const int mode = camera.get_view_control().get_projection_mode();
    if (mode == 2 || mode == 3 || mode == 4 || mode == 5) {
        wire_shape(mode, world);
        return;
    }
    display_frustum f;
    if (!display_frustum_points(camera, f))
        return;
    const bool orthographic = mode == 1;
    if (!orthographic && !(camera.get_view_control().view_fovy > 0.0 && camera.get_view_control().view_fovy < 180.0))
        return;
    const GLboolean blend_was_on = glIsEnabled(GL_BLEND);
    gl::state_keeper keep_polygon_mode(gl::graphic_state::polygon_mode);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const vector3* c = f.c;
    // Translucent faces.
    if (!orthographic) {
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < 4; ++i) {
            emit_vertex(c[i]);
            emit_vertex(f.eye);
            emit_vertex(c[(i + 1) % 4]);
        }
        glEnd();
    } else {
        static const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        const vector3* corners[8] = {&c[0], &c[1], &c[2], &c[3], &f.n[0], &f.n[1], &f.n[2], &f.n[3]};
        glBegin(GL_QUADS);
        for (const auto& face : faces)
            for (const int k : face)
                emit_vertex(*corners[k]);
        glEnd();
    }
    // The up indicator on the outer side of the edge c2-c3.
    const vector3 a = c[2];
    const vector3 b = c[3];
    const vector3 up = c[2] - c[1];
    const vector3 indicator[3] = {a + (b - a) * 0.33 + up * 0.05, a + (b - a) * 0.5 + up * 0.25,
                                  a + (b - a) * 0.66 + up * 0.05};
    glBegin(GL_TRIANGLES);
    for (const vector3& p : indicator)
        emit_vertex(p);
    glEnd();

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const math::vector<4, double>& own = camera.projection_color;
    glColor4d(own[0], own[1], own[2], opacity * silhouette);
    if (!orthographic) {
        glBegin(GL_LINE_STRIP);
        const vector3* strip[] = {&c[0], &c[1], &c[2], &c[3], &c[0], &f.eye, &c[1], &f.eye, &c[2], &f.eye, &c[3]};
        for (const vector3* p : strip)
            emit_vertex(*p);
        glEnd();
    } else {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < 5; ++i)
            emit_vertex(c[i % 4]);
        glEnd();
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < 5; ++i)
            emit_vertex(f.n[i % 4]);
        glEnd();
        glBegin(GL_LINES);
        for (int i = 0; i < 4; ++i) {
            emit_vertex(c[i]);
            emit_vertex(f.n[i]);
        }
        glEnd();
    }
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < 4; ++i)
        emit_vertex(indicator[i % 3]);
    glEnd();

    const double alpha = opacity * silhouette * color[3];
    gl::state_keeper keep_point_size(gl::graphic_state::point_size);
    glPointSize(5.0f);
    glColor4d(1.0, 1.0, 0.0, alpha);
    glBegin(GL_POINTS);
    emit_vertex(f.eye);
    emit_vertex(f.axis_end);
    glEnd();
    glColor4d(0.5, 0.5, 0.5, alpha);
    glBegin(GL_LINES);
    emit_vertex(f.eye);
    emit_vertex(f.axis_end);
    glEnd();
    if (!camera.marker_points.empty()) {
        glPointSize(15.0f);
        glColor4d(0.0, 0.0, 1.0, alpha);
        glBegin(GL_POINTS);
        for (const vector3& p : camera.marker_points)
            emit_vertex(p);
        glEnd();
    }
    if (!blend_was_on)
        glDisable(GL_BLEND);
    glColor4d(1.0, 1.0, 1.0, 1.0);
}

void virtual_camera::render(const render_parameters&)
{
    if (get_opacity() == 0.0)
        return;
    depth_writes_off depth;
    const double color[4] = {projection_color[0], projection_color[1], projection_color[2], projection_color[3]};
    draw_frustum(*this, color);
}

void projector::render(const render_parameters&)
{
    depth_writes_off depth;
    if (!is_calibration_inconsistent(*this)) {
        std::shared_ptr<model_3d> body = model_library::instance()->find_model(device_model.model_file_name);
        if (!body)
            body = model_library::instance()->find_model(device_model.model_name);
        if (body) {
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glColor4d(projection_color[0], projection_color[1], projection_color[2], get_opacity());
            multiply_gl_matrix(get_parent_world_matrix());
            multiply_gl_matrix(display_frame_matrix(*this));
            body->draw_list();
            glPopMatrix();
        }
    }
    // The device record keeps no colour of its own here: the projection colour stands for it.
    const double color[4] = {projection_color[0], projection_color[1], projection_color[2], projection_color[3]};
    draw_frustum(*this, color);
}

double beam_length(const virtual_camera& display)
{
    const view_control& view = display.get_view_control();
    const double half = std::tan(view.view_fovy / 2.0 / 180.0 * std::numbers::pi);
    return 0.5 * std::sqrt(display.projector_power * 1000.0 / (view.view_aspect_ratio * 500.0)) / half;
}

double beam_alpha(double opacity, int64_t now_ms, double light_level)
{
    return opacity * (0.5 + 0.5 * std::cos(static_cast<double>(now_ms) / 1000.0)) * light_level;
}

namespace {

// Triangles of c4f_n3f_v3f records: alpha a at the apex (the eye), 0 at the far end.
struct beam_writer {
    const math::vector<4, double>& colour;
    vector3 normal;
    double alpha;
    void apex(const vector3& p) const
    {
        glColor4d(colour[0], colour[1], colour[2], alpha);
        glNormal3dv(normal.data());
        emit_vertex(p);
    }
    void far_point(const vector3& p) const
    {
        glColor4d(colour[0], colour[1], colour[2], 0.0);
        glNormal3dv(normal.data());
        emit_vertex(p);
    }
};

bool beam_view_usable(projector& display)
{
    const view_control& view = display.get_view_control();
    return view.projection_mode == 0 && view.view_fovy > 0.0 && view.view_fovy < 180.0;
}

} // namespace

void draw_projector_beam(projector& display, int64_t now_ms)
{
    if (display.display_type != projector_type)
        return;
    const double a = beam_alpha(display.get_opacity(), now_ms, 1.0);
    const math::vector<4, double>& colour = display.projection_color;
    glColor4d(colour[0], colour[1], colour[2], a);
    if (is_calibration_inconsistent(display) || !beam_view_usable(display))
        return;
    display_frustum f;
    if (!display_frustum_points(display, f))
        return;
    const vector3 axis = vector3_normalized(f.axis_end - f.eye);
    const double L = beam_length(display);
    vector3 directions[4];
    bool all_long = direction_length(f.axis_end - f.eye) > 0.0;
    for (int i = 0; i < 4; ++i) {
        directions[i] = f.c[i] - f.eye;
        all_long = all_long && direction_length(directions[i]) > 0.0;
        directions[i] = vector3_normalized(directions[i]);
    }
    vector3 far_points[4];
    for (int i = 0; i < 4; ++i)
        far_points[i] = all_long ? f.c[i] + directions[i] * (L / directions[i].dot(axis)) : f.c[i];
    const beam_writer w{colour, axis, a};
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 4; ++i) {
        w.far_point(far_points[i]);
        w.far_point(far_points[(i + 1) % 4]);
        w.apex(f.eye);
    }
    glEnd();
}

void draw_moving_light_beam(projector& display, int64_t now_ms, double light_level)
{
    if (display.display_type != moving_light_type)
        return;
    const double a = beam_alpha(display.get_opacity(), now_ms, light_level);
    const math::vector<4, double>& colour = display.projection_color;
    glColor4d(colour[0], colour[1], colour[2], a);
    if (!beam_view_usable(display))
        return;
    display_frustum f;
    if (!display_frustum_points(display, f))
        return;
    vector3 axis = f.axis_end - f.eye;
    axis = vector3_normalized(axis);
    const double L = beam_length(display);
    const matrix4x4& inverse = display.get_view_control().get_inverse_view_projection_matrix();
    vector3 points[20];
    for (int i = 0; i < 20; ++i) {
        const double angle = i * 2.0 * std::numbers::pi / 20.0;
        const double ndc[4] = {std::cos(angle), std::sin(angle), -1.0, 1.0};
        double r[4] = {0, 0, 0, 0};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                r[row] += inverse(row, col) * ndc[col];
        vector3 p{{r[0] / r[3], r[1] / r[3], r[2] / r[3]}};
        const vector3 d = p - f.eye;
        if (direction_length(d) > 0.0) {
            const vector3 u = vector3_normalized(d);
            p = p + u * (L / u.dot(axis));
        }
        points[i] = p;
    }
    const beam_writer w{colour, axis, a};
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 20; ++i) {
        w.apex(f.eye);
        w.far_point(points[i]);
        w.far_point(points[(i + 1) % 20]);
    }
    glEnd();
}

logo_stamps::logo_stamps() = default;

logo_stamps::~logo_stamps()
{
    if (texture_ != 0)
        glDeleteTextures(1, &texture_);
}

void logo_stamps::draw(int width, int height, double alpha)
{
    if (texture_ == 0 && load_tried_)
        return;
    if (texture_ == 0) {
        load_tried_ = true;
        const std::string path =
            path_.empty() ? directory_manager::instance()->get_directory(skins_directory) + "logo.png" : path_;
        picture::picture_rgba logo;
        if (!picture::load_png(path, logo, true) || logo.empty())
            return;
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, logo.width(), logo.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     logo.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        logo_width_ = logo.width();
        logo_height_ = logo.height();
    }
    gl::state_keeper keep_texture(gl::graphic_state::texture_2d);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glColor4d(1.0, 1.0, 1.0, alpha);
    const double s = 0.2 * width;
    const double h = s * logo_height_ / logo_width_;
    for (const double cx : {0.2, 0.8})
        for (const double cy : {0.2, 0.8}) {
            const double x = cx * width - s / 2.0;
            const double y = cy * height - h / 2.0;
            glBegin(GL_QUADS);
            glTexCoord2d(0, 0);
            glVertex2d(x, y);
            glTexCoord2d(1, 0);
            glVertex2d(x + s, y);
            glTexCoord2d(1, 1);
            glVertex2d(x + s, y + h);
            glTexCoord2d(0, 1);
            glVertex2d(x, y + h);
            glEnd();
        }
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace vesk::sg
