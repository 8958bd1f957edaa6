// The manipulator's measurement tools: placing a new measurement's two points and grabbing an existing one's
// ends or break point with the mouse ray.

#include "vesk/gl/engine.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/object_manipulator.h"

#include <GL/glew.h>

#include <cmath>
#include <limits>

namespace vesk::sg {

namespace {

using vec3 = math::vector<3, double>;

constexpr double measurement_grab_distance = 0.4;
constexpr double double_epsilon = std::numeric_limits<double>::epsilon();

double dot(const vec3& a, const vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
vec3 minus(const vec3& a, const vec3& b)
{
    return vec3{{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}
double distance(const vec3& a, const vec3& b)
{
    return std::sqrt(dot(minus(a, b), minus(a, b)));
}

} // namespace

bool ray_segment_closest_point(const vec3& origin, const vec3& direction, const vec3& start, const vec3& end,
                               vec3& point)
{
    const vec3 along = minus(end, start);
    const vec3 from_start = minus(origin, start);
    const double length = std::sqrt(dot(along, along));
    if (std::sqrt(dot(from_start, from_start)) < double_epsilon ||
        std::sqrt(dot(direction, direction)) < double_epsilon || length < double_epsilon)
        return false;
    const double a = dot(direction, direction);
    const double b = dot(direction, along);
    const double c = dot(along, along);
    const double denominator = c * a - b * b;
    if (std::fabs(denominator) < double_epsilon)
        return false;
    const double d = dot(direction, from_start);
    const double e = dot(along, from_start);
    const double t_ray = (b * e - c * d) / denominator;
    const double t_segment = (a * e - b * d) / denominator;
    const vec3 on_ray{
        {origin[0] + t_ray * direction[0], origin[1] + t_ray * direction[1], origin[2] + t_ray * direction[2]}};
    const vec3 on_segment{
        {start[0] + t_segment * along[0], start[1] + t_segment * along[1], start[2] + t_segment * along[2]}};
    if (distance(on_ray, on_segment) >= 1.0)
        return false;
    if (distance(on_segment, start) >= length || distance(on_segment, end) >= length)
        return false;
    point = on_segment;
    return true;
}

bool measurement_hit_test(const measurement_primitive& measurement, const vec3& origin, const vec3& direction,
                          vec3& point)
{
    const std::vector<vec3> points = measurement.get_world_model_vertices();
    if (points.size() < 2)
        return false;
    const vec3& a = points[0];
    const vec3& b = points[1];
    if (!measurement.line_broken || points.size() < 3)
        return ray_segment_closest_point(origin, direction, a, b, point);
    const vec3& c = points[2];
    vec3 hit{{0.0, 0.0, 0.0}};
    if (ray_segment_closest_point(origin, direction, a, c, hit)) {
        if (distance(hit, a) > measurement_grab_distance && distance(hit, c) > measurement_grab_distance)
            return false;
        point = hit;
        return true;
    }
    if (ray_segment_closest_point(origin, direction, c, b, hit) && distance(hit, b) <= measurement_grab_distance) {
        point = hit;
        return true;
    }
    return false;
}

void object_manipulator::place_measurement_point(const measurement_point& point, primitive* object)
{
    auto* measurement = dynamic_cast<measurement_primitive*>(object);
    if (measurement == nullptr)
        return;
    measurement->points.resize(3);
    if (new_press) {
        new_press = false;
        measurement->points[measurement_primitive::start_point] = point;
    } else {
        measurement->points[measurement_primitive::final_point] = point;
    }
    const vec3& a = measurement->points[measurement_primitive::start_point].position;
    const vec3& b = point.position;
    GLfloat point_size = 1.0f;
    GLfloat line_width = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &point_size);
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    glColor4d(0.3, 0.3, 0.5, 1.0);
    glPointSize(5.0f);
    glBegin(GL_POINTS);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], b[1], b[2]);
    glEnd();
    glLineWidth(2.5f);
    gl::engine::instance()->draw_dashed_line_3d(a, b);
    glPointSize(point_size);
    glLineWidth(line_width);
}

void object_manipulator::edit_measurement_point(const vec3& ray_origin, const vec3& ray_direction,
                                                const measurement_point& point, const std::vector<primitive*>& objects)
{
    if (new_press) {
        vec3 hit{{0.0, 0.0, 0.0}};
        for (primitive* object : objects) {
            const auto* measurement = dynamic_cast<const measurement_primitive*>(object);
            if (measurement != nullptr && measurement_hit_test(*measurement, ray_origin, ray_direction, hit)) {
                measurement_object = object;
                break;
            }
        }
        auto* edited = dynamic_cast<measurement_primitive*>(measurement_object);
        if (edited != nullptr) {
            edited->points.resize(3);
            const std::vector<vec3> ends = edited->get_world_model_vertices();
            break_point_follows = false;
            if (distance(hit, ends[0]) <= measurement_grab_distance) {
                edited->points[measurement_primitive::start_point] = edited->points[measurement_primitive::final_point];
            } else if (distance(hit, ends[1]) <= measurement_grab_distance) {
            } else {
                edited->line_broken = true;
                break_point_follows = true;
            }
        }
    }
    if (auto* edited = dynamic_cast<measurement_primitive*>(measurement_object); edited != nullptr) {
        edited->points.resize(3);
        edited->points[break_point_follows ? measurement_primitive::angle_point : measurement_primitive::final_point] =
            point;
    }
    new_press = false;
}

} // namespace vesk::sg
