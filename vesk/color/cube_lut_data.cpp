#include "vesk/color/cube_lut_data.h"

#include "vesk/color/central_difference_gradient.h"
#include "vesk/core/assert.h"

#include <algorithm>
#include <cmath>

namespace vesk::color {

cube_lut_data::rgb cube_lut_data::get_entry(int32_t a, int32_t b, int32_t c, const std::vector<rgb>& entries) const
{
    const int64_t last = static_cast<int64_t>(lut_res_) - 1;
    const auto clamp = [last](int32_t index) { return std::clamp<int64_t>(index, 0, std::max<int64_t>(last, 0)); };
    const int64_t index =
        static_cast<int64_t>(lut_res_) * (static_cast<int64_t>(lut_res_) * clamp(c) + clamp(b)) + clamp(a);
    if (!VESK_ASSERT(lut_res_ > 0 && index < static_cast<int64_t>(entries.size()),
                     "The colour table has fewer entries than its resolution needs."))
        return {};

    rgb entry = entries[static_cast<size_t>(index)];
    const int32_t indices[3] = {a, b, c};
    for (int axis = 0; axis < 3; ++axis) {
        if (indices[axis] < 0)
            entry[axis] = 0.0;
        else if (indices[axis] > last)
            entry[axis] = 1.0;
    }
    return entry;
}

void cube_lut_data::reset()
{
    lut_res_ = 0;
    size_ = 0;
    entries_.clear();
    sample_points_.clear();
}

void cube_lut_data::reset(int32_t resolution)
{
    reset();
    lut_res_ = resolution;
    size_ = static_cast<int64_t>(resolution) * resolution * resolution;
    build_lattice();
}

void cube_lut_data::build_lattice()
{
    if (!VESK_ASSERT(lut_res_ > 1))
        return;
    const int32_t n = lut_res_;
    const double step = 1.0 / static_cast<double>(n - 1);
    sample_points_.reserve(sample_points_.size() + static_cast<size_t>(n) * n * n);
    for (int32_t b = 0; b < n; ++b)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t r = 0; r < n; ++r)
                sample_points_.push_back({{r * step, g * step, b * step}});
}

cube_lut_data::rgb cube_lut_data::sample(const std::vector<double>& nodes, const rgb& colour) const
{
    // One point per axis has no cell to interpolate in: the lowest cell would start at index -1.
    const int64_t n = lut_res_;
    if (!VESK_ASSERT(n > 1 && static_cast<int64_t>(nodes.size()) >= 3 * n * n * n,
                     "A lattice needs at least two points per axis and 3 * n^3 values."))
        return colour;

    const double s = static_cast<double>(n - 1);
    int64_t cell[3];
    double fraction[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double position = s * colour[axis];
        // Truncation toward zero, kept inside the lattice so far-away colours (and NaN) extrapolate
        // from the border cell instead of reading outside the nodes.
        const double truncated = position >= 1.0 ? std::trunc(std::min(position, s)) : 0.0;
        cell[axis] = std::min<int64_t>(static_cast<int64_t>(truncated), n - 2);
        fraction[axis] = position - static_cast<double>(cell[axis]);
    }

    rgb result{};
    for (int corner = 0; corner < 8; ++corner) {
        const int d[3] = {(corner >> 2) & 1, (corner >> 1) & 1, corner & 1};
        double weight = 1.0;
        for (int axis = 0; axis < 3; ++axis)
            weight *= d[axis] ? fraction[axis] : 1.0 - fraction[axis];
        const int64_t node = ((cell[0] + d[0]) * n + (cell[1] + d[1])) * n + (cell[2] + d[2]);
        for (int channel = 0; channel < 3; ++channel)
            result[channel] += weight * nodes[static_cast<size_t>(3 * node + channel)];
    }
    return result;
}

lut_fit_objective cube_lut_data::fit_objective(const lut_fit_cost& cost) const
{
    return [this, &cost](const std::vector<double>& x, std::vector<double>& gradient) {
        const auto f = [this, &cost](const std::vector<double>& point) { return cost(*this, point); };
        return central_difference_gradient(f, x, gradient, 1e-8);
    };
}

} // namespace vesk::color
