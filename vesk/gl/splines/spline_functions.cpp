#include "vesk/gl/splines/spline_functions.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vesk::gl::splines {

vector2d rotate_vector(const vector2d& v, double angle)
{
    if (v.length() <= geometry_epsilon)
        return v;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return vector2d{v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

double signed_angle(const vector2d& a, const vector2d& b)
{
    const double la = a.length();
    const double lb = b.length();
    if (la * lb < geometry_epsilon)
        return 0.0;
    const double cosine = std::clamp(a.dot(b) / (la * lb), -1.0, 1.0);
    const double angle = std::acos(cosine);
    return (a.x() * b.y() - a.y() * b.x()) < 0 ? -angle : angle;
}

void normalize_vector(vector2d& v)
{
    const double length = v.length();
    if (length == 0.0 || !std::isfinite(length)) {
        v = vector2d{};
        return;
    }
    v *= 1.0 / length;
}

vector2d normalized(vector2d v)
{
    normalize_vector(v);
    return v;
}

template <int dimension_t>
int32_t next_free_point_id(const std::vector<control_point<dimension_t>>& points)
{
    std::vector<int32_t> ids;
    ids.reserve(points.size());
    for (const auto& point : points)
        ids.push_back(point.id);
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != static_cast<int32_t>(i))
            return static_cast<int32_t>(i);
    return static_cast<int32_t>(ids.size());
}

template int32_t next_free_point_id(const std::vector<control_point<2>>&);
template int32_t next_free_point_id(const std::vector<control_point<3>>&);

double bezier_component(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

double solve_bezier_parameter(const control_point<2>& first, const control_point<2>& second, double t,
                              double previous_t, double x, double tolerance, int depth)
{
    const double p0 = first.position.x();
    const double p1 = first.ease_out.x();
    const double p2 = second.ease_in.x();
    const double p3 = second.position.x();
    // The recursion of the search, unrolled and bounded.
    for (; depth < max_bezier_search_depth; ++depth) {
        if (!(x >= p0 && x <= p3))
            return -1.0;
        const double diff = bezier_component(p0, p1, p2, p3, t) - x;
        if (std::fabs(diff) < tolerance)
            return t;
        const double step = std::fabs(t - previous_t) / 2.0;
        previous_t = t;
        t = diff < 0 ? t + step : t - step;
    }
    VESK_LOG_EVERY(5000, 1, "gl.splines",
                   "solve_bezier_parameter : no parameter found for x = " + std::to_string(x) +
                       " (the segment's x does not reach it within the tolerance); the point is left out.");
    return -1.0;
}

} // namespace vesk::gl::splines
