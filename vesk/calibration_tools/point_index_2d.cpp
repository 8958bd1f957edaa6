#include "vesk/calibration_tools/point_index_2d.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesk::calibration_tools {

point_index_2d::point_index_2d(const std::vector<point>& points) : points_(points), order_(points.size())
{
    std::iota(order_.begin(), order_.end(), uint64_t{0});
    build_range(0, order_.size(), 0);
}

void point_index_2d::build_range(size_t first, size_t last, int axis)
{
    while (last - first > leaf_size) {
        const size_t mid = first + (last - first) / 2;
        // NaN coordinates sort after all numbers, so the selection always sees a strict weak order.
        std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(first),
                         order_.begin() + static_cast<std::ptrdiff_t>(mid),
                         order_.begin() + static_cast<std::ptrdiff_t>(last), [this, axis](uint64_t a, uint64_t b) {
                             const double ca = points_[a][axis];
                             const double cb = points_[b][axis];
                             if (std::isnan(ca))
                                 return false;
                             return std::isnan(cb) || ca < cb;
                         });
        axis = 1 - axis;
        build_range(first, mid, axis);
        first = mid + 1;
    }
}

void point_index_2d::nearest_in_range(const point& query, size_t first, size_t last, int axis, size_t& best_position,
                                      double& best_distance_squared) const
{
    auto distance_squared = [&](size_t position) {
        const point& p = points_[order_[position]];
        const double dx = p[0] - query[0];
        const double dy = p[1] - query[1];
        return dx * dx + dy * dy;
    };
    while (last - first > leaf_size) {
        const size_t mid = first + (last - first) / 2;
        const double d2 = distance_squared(mid);
        if (d2 < best_distance_squared) {
            best_position = mid;
            best_distance_squared = d2;
        }
        if (best_distance_squared == 0.0)
            return;
        const double delta = points_[order_[mid]][axis] - query[axis];
        const bool near_is_left = delta >= 0.0;
        axis = 1 - axis;
        if (near_is_left)
            nearest_in_range(query, first, mid, axis, best_position, best_distance_squared);
        else
            nearest_in_range(query, mid + 1, last, axis, best_position, best_distance_squared);
        if (!(best_distance_squared > delta * delta))
            return;
        if (near_is_left)
            first = mid + 1;
        else
            last = mid;
    }
    for (size_t position = first; position < last; ++position) {
        const double d2 = distance_squared(position);
        if (d2 < best_distance_squared) {
            best_position = position;
            best_distance_squared = d2;
        }
    }
}

bool point_index_2d::find_nearest(const point& query, double radius_squared, size_t& index) const
{
    size_t position = order_.size();
    double best = radius_squared;
    nearest_in_range(query, 0, order_.size(), 0, position, best);
    if (position == order_.size())
        return false;
    index = static_cast<size_t>(order_[position]);
    return true;
}

} // namespace vesk::calibration_tools
