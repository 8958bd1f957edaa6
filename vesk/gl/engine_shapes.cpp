#include "vesk/core/log_stream.h"
#include "vesk/gl/draw_sink.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vesk::gl {

namespace engine_shapes_detail {

using v2 = gl_vertex_v2f;
using v3 = gl_vertex_v3f;

constexpr double two_pi = 2.0 * std::numbers::pi;

// More points than a dashed line may have: a longer line (or a non-finite one) draws nothing rather than
// allocating without bound.
constexpr double max_dash_points = 1.0e6;

v3 to_v3(const engine::point3& p)
{
    return v3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

void before_direct_draw();

void draw_2d(const std::vector<v2>& vertices, GLenum mode)
{
    before_direct_draw();
    GFX::draw_vertex_array(vertices, mode);
}

void draw_3d(const std::vector<v3>& vertices, GLenum mode)
{
    before_direct_draw();
    GFX::draw_vertex_array(vertices, mode);
}

// A shape the sink of the thread (if any) does not take is drawn here: what the sink holds goes first.
void before_direct_draw()
{
    if (draw_sink* sink = draw_sink::current())
        sink->flush();
}

bool offer_strip(float x0, float y0, float x1, float y1)
{
    draw_sink* sink = draw_sink::current();
    if (sink == nullptr)
        return false;
    const float strip[16] = {x0, y0, 0, 0, x0, y1, 0, 0, x1, y0, 0, 0, x1, y1, 0, 0};
    return sink->take_strip(0, strip, 4);
}

} // namespace engine_shapes_detail

thread_local draw_sink* draw_sink::current_ = nullptr;

void engine::draw_point(float x, float y)
{
    engine_shapes_detail::draw_2d({{x, y}}, GL_POINTS);
}

void engine::draw_line(float x1, float y1, float x2, float y2)
{
    engine_shapes_detail::draw_2d({{x1, y1}, {x2, y2}}, GL_LINES);
}

void engine::draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    engine_shapes_detail::draw_2d({{x1, y1}, {x2, y2}, {x3, y3}}, GL_TRIANGLES);
}

void engine::draw_filled_rectangle(float x, float y, float width, float height)
{
    if (engine_shapes_detail::offer_strip(x, y, x + width, y + height))
        return;
    engine_shapes_detail::draw_2d({{x, y}, {x, y + height}, {x + width, y}, {x + width, y + height}},
                                  GL_TRIANGLE_STRIP);
}

void engine::draw_rectangle(float x, float y, float width, float height)
{
    engine_shapes_detail::draw_2d({{x, y + height}, {x, y}, {x + width, y}, {x + width, y + height}}, GL_LINE_LOOP);
}

void engine::draw_box(float x1, float y1, float x2, float y2)
{
    if (engine_shapes_detail::offer_strip(x1, y1, x2, y2))
        return;
    engine_shapes_detail::draw_2d({{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}}, GL_TRIANGLE_STRIP);
}

void engine::draw_circle(float radius, int32_t segments, float centre_x, float centre_y)
{
    std::vector<engine_shapes_detail::v2> vertices;
    if (segments >= 0)
        vertices.reserve(static_cast<size_t>(segments) + 1);
    for (int32_t i = 0; i <= segments; ++i) {
        const double angle = static_cast<double>(i) / segments * engine_shapes_detail::two_pi;
        vertices.push_back({static_cast<float>(centre_x + radius * std::cos(angle)),
                            static_cast<float>(centre_y + radius * std::sin(angle))});
    }
    engine_shapes_detail::draw_2d(vertices, GL_TRIANGLE_FAN);
}

bool engine::draw_circle_sector(int32_t centre_x, int32_t centre_y, int32_t radius, int32_t segments, float start_angle,
                                float end_angle)
{
    if (start_angle > end_angle)
        std::swap(start_angle, end_angle);
    const float step = (end_angle - start_angle) / static_cast<float>(segments);
    // The angle advances in float: equal angles, no segments, or a step too small to move the angle would
    // never reach the end.
    if (segments < 1 || !std::isfinite(start_angle) || !std::isfinite(end_angle) || !(step > 0.0f) ||
        start_angle + step == start_angle) {
        log_warning << log_module("graphics")
                    << "engine::draw_circle_sector : invalid sector : the start and end angles must differ and the "
                       "segment count must be at least 1 (start "
                    << start_angle << ", end " << end_angle << ", segments " << segments << ")" << log_end();
        return false;
    }
    std::vector<engine_shapes_detail::v2> vertices;
    vertices.reserve(static_cast<size_t>(segments) + 2);
    vertices.push_back({static_cast<float>(centre_x), static_cast<float>(centre_y)});
    // At most one rim vertex per segment boundary, whatever the float rounding does.
    float angle = start_angle;
    for (int64_t i = 0; end_angle >= angle && i <= segments; ++i, angle += step) {
        const double radians = static_cast<double>(angle) * std::numbers::pi / 180.0;
        vertices.push_back({static_cast<float>(centre_x + radius * std::cos(radians)),
                            static_cast<float>(centre_y - radius * std::sin(radians))});
    }
    engine_shapes_detail::draw_2d(vertices, GL_TRIANGLE_FAN);
    return true;
}

void engine::draw_ring(float outer_radius, float thickness, int32_t segments, float centre_x, float centre_y)
{
    draw_ellipse_ring(outer_radius, outer_radius, thickness, segments, centre_x, centre_y);
}

void engine::draw_ellipse_ring(float radius_x, float radius_y, float thickness, int32_t segments, float centre_x,
                               float centre_y)
{
    std::vector<engine_shapes_detail::v2> vertices;
    auto at = [&](int64_t i, double rx, double ry) {
        const double angle = static_cast<double>(i) / segments * engine_shapes_detail::two_pi;
        vertices.push_back(
            {static_cast<float>(centre_x + rx * std::cos(angle)), static_cast<float>(centre_y + ry * std::sin(angle))});
    };
    for (int64_t i = 0; i <= segments;) {
        at(i, radius_x, radius_y);
        ++i;
        at(i, static_cast<double>(radius_x) - thickness, static_cast<double>(radius_y) - thickness);
        ++i;
    }
    engine_shapes_detail::draw_2d(vertices, GL_TRIANGLE_STRIP);
}

void engine::draw_line_3d(const point3& a, const point3& b)
{
    engine_shapes_detail::draw_3d({engine_shapes_detail::to_v3(a), engine_shapes_detail::to_v3(b)}, GL_LINES);
}

void engine::draw_dashed_line_3d(const point3& a, const point3& b)
{
    const point3 delta{{b[0] - a[0], b[1] - a[1], b[2] - a[2]}};
    const double n = std::sqrt(delta.dot(delta)) / 0.01;
    if (!std::isfinite(n) || n > engine_shapes_detail::max_dash_points)
        return;
    std::vector<engine_shapes_detail::v3> vertices;
    for (int64_t k = 1; static_cast<double>(k - 1) < n - 1; ++k) {
        const double f = static_cast<double>(k) / (n + 1);
        vertices.push_back(
            engine_shapes_detail::to_v3(point3{{a[0] + f * delta[0], a[1] + f * delta[1], a[2] + f * delta[2]}}));
    }
    engine_shapes_detail::draw_3d(vertices, GL_LINES);
}

void engine::draw_cube(float edge, float centre_x, float centre_y, float centre_z)
{
    const float h = edge / 2;
    auto v = [&](int sx, int sy, int sz) {
        return engine_shapes_detail::v3{centre_x + sx * h, centre_y + sy * h, centre_z + sz * h};
    };
    const int faces[6][4][3] = {
        {{-1, -1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, 1}},     {{1, -1, -1}, {1, 1, -1}, {-1, -1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, 1, 1}}, {{1, -1, 1}, {1, 1, 1}, {1, -1, -1}, {1, 1, -1}},
        {{-1, -1, 1}, {-1, -1, -1}, {1, -1, 1}, {1, -1, -1}}, {{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1}},
    };
    for (const auto& face : faces) {
        std::vector<engine_shapes_detail::v3> strip;
        for (const auto& s : face)
            strip.push_back(v(s[0], s[1], s[2]));
        engine_shapes_detail::draw_3d(strip, GL_TRIANGLE_STRIP);
    }
}

void engine::draw_hexahedron(const std::array<point3, 8>& p)
{
    const int strips[6][4] = {{0, 3, 1, 2}, {5, 1, 6, 2}, {4, 5, 7, 6}, {0, 3, 4, 7}, {0, 4, 1, 5}, {3, 7, 2, 6}};
    for (const auto& indices : strips) {
        std::vector<engine_shapes_detail::v3> strip;
        for (int i : indices)
            strip.push_back(engine_shapes_detail::to_v3(p[i]));
        engine_shapes_detail::draw_3d(strip, GL_TRIANGLE_STRIP);
    }
}

void engine::draw_cylinder(float radius, float height, int32_t segments)
{
    std::vector<engine_shapes_detail::v3> vertices;
    for (int32_t i = 0; i <= segments; ++i) {
        const float theta = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * 3.1415927f;
        const float x = radius * std::cos(theta);
        const float z = radius * std::sin(theta);
        vertices.push_back({x, height / 2, z});
        vertices.push_back({x, -height / 2, z});
    }
    engine_shapes_detail::draw_3d(vertices, GL_TRIANGLE_STRIP);
}

void engine::draw_sphere(float radius, int32_t slices, int32_t stacks)
{
    const double pi = std::numbers::pi;
    for (int32_t i = 0; i < stacks; ++i) {
        const double phi0 = static_cast<double>(i) / stacks * pi - pi / 2;
        const double phi1 = static_cast<double>(i + 1) / stacks * pi - pi / 2;
        std::vector<engine_shapes_detail::v3> strip;
        for (int32_t j = 0; j <= slices; ++j) {
            const double theta = static_cast<double>(j) / slices * engine_shapes_detail::two_pi;
            strip.push_back({static_cast<float>(radius * std::cos(phi0) * std::cos(theta)),
                             static_cast<float>(radius * std::sin(phi0)),
                             static_cast<float>(radius * std::cos(phi0) * std::sin(theta))});
            strip.push_back({static_cast<float>(radius * std::cos(phi1) * std::cos(theta)),
                             static_cast<float>(radius * std::sin(phi1)),
                             static_cast<float>(radius * std::cos(phi1) * std::sin(theta))});
        }
        engine_shapes_detail::draw_3d(strip, GL_TRIANGLE_STRIP);
    }
}

void engine::draw_bounding_box(const point3& minimum, const point3& maximum,
                               const math::matrix<4, 4, double>& transform)
{
    auto corner = [&](bool max_x, bool max_y, bool max_z) {
        const double x = max_x ? maximum[0] : minimum[0];
        const double y = max_y ? maximum[1] : minimum[1];
        const double z = max_z ? maximum[2] : minimum[2];
        point3 out;
        for (int i = 0; i < 3; ++i)
            out[i] = transform(i, 0) * x + transform(i, 1) * y + transform(i, 2) * z + transform(i, 3);
        return out;
    };
    // The four corners of a z face in drawing order: (x-min, y-max), (x-max, y-max), (x-max, y-min),
    // (x-min, y-min).
    const bool ring[4][2] = {{false, true}, {true, true}, {true, false}, {false, false}};
    for (bool max_z : {false, true})
        for (int i = 0; i < 4; ++i) {
            const auto& from = ring[i];
            const auto& to = ring[(i + 1) % 4];
            draw_line_3d(corner(from[0], from[1], max_z), corner(to[0], to[1], max_z));
        }
    for (const auto& c : ring)
        draw_line_3d(corner(c[0], c[1], false), corner(c[0], c[1], true));
}

void draw_filled_circle(float centre_x, float centre_y, float radius, int32_t segments, bool unit_ortho)
{
    engine_shapes_detail::before_direct_draw();
    if (unit_ortho) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(centre_x, centre_y, 0);
    for (int32_t i = 0; i <= segments; ++i) {
        const double angle = static_cast<double>(i) / segments * engine_shapes_detail::two_pi;
        glVertex3f(static_cast<float>(centre_x + radius * std::cos(angle)),
                   static_cast<float>(centre_y + radius * std::sin(angle)), 0);
    }
    glEnd();
    if (unit_ortho) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

} // namespace vesk::gl
