#pragma once

#include "vesk/math/vector/vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::calibration_tools {

// Finds, among a fixed set of 2D points, the nearest one to a query within a radius. A kd-tree kept
// implicitly in an array of point indices: a range of more than 8 entries is a node split at its middle
// entry (the median on the node's axis), its halves the subtrees; smaller ranges are leaves scanned
// in order. The root splits on x and each level below on the other axis.
// Threads: built once; concurrent queries are safe.
class point_index_2d {
public:
    using point = math::vector<2, double>;
    static constexpr size_t leaf_size = 8;

    explicit point_index_2d(const std::vector<point>& points);

    // Arranges order[first, last) as a subtree splitting on `axis` (0 x, 1 y).
    void build_range(size_t first, size_t last, int axis);
    // Searches order[first, last): best_position becomes the position in `order` of a point strictly
    // nearer than sqrt(best_distance_squared), the nearest one met, and best_distance_squared its
    // squared distance. Start with best_position = order().size() and the squared radius.
    void nearest_in_range(const point& query, size_t first, size_t last, int axis, size_t& best_position,
                          double& best_distance_squared) const;
    // The index (into the points given) of the nearest point strictly within the radius; false when none.
    bool find_nearest(const point& query, double radius_squared, size_t& index) const;

    const std::vector<point>& points() const { return points_; }
    const std::vector<uint64_t>& order() const { return order_; }

private:
    std::vector<point> points_;
    std::vector<uint64_t> order_;
};

} // namespace vesk::calibration_tools
