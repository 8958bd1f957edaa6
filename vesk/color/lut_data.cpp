#include "vesk/color/lut_data.h"

#include "vesk/color/central_difference_gradient.h"
#include "vesk/core/assert.h"

#include <algorithm>

namespace vesk::color {

lut_data::rgb lut_data::get_entry(int32_t a, int32_t b, int32_t c, const std::vector<rgb>& entries) const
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

void lut_data::reset()
{
    lut_res_ = 0;
    size_ = 0;
    entries_.clear();
    sample_points_.clear();
}

lut_fit_objective lut_data::fit_objective(const lut_fit_cost& cost) const
{
    return [this, &cost](const std::vector<double>& x, std::vector<double>& gradient) {
        const auto f = [this, &cost](const std::vector<double>& point) { return cost(*this, point); };
        return central_difference_gradient(f, x, gradient, 1e-8);
    };
}

} // namespace vesk::color
