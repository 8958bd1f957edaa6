#pragma once

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk::color {

class lut_data;

// The cost of a candidate table (its entries flattened into x) for the fit of a lut_data.
using lut_fit_cost = std::function<double(const lut_data& data, const std::vector<double>& x)>;

// The value-and-gradient function handed to the L-BFGS minimiser: cost at x, gradient out.
using lut_fit_objective = std::function<double(const std::vector<double>& x, std::vector<double>& gradient)>;

// A sampled 3D colour table of lut_res_^3 grid points. Entry (a, b, c), a fastest, sits at
// lut_res_ * (lut_res_ * c + b) + a; its sample point is (a, b, c) / (lut_res_ - 1).
// Threads: a value; its owner serialises access.
class lut_data {
public:
    using rgb = math::vector<3, double>;

    int32_t lut_res_ = 0;            // grid points per axis
    int64_t size_ = 0;               // lut_res_^3
    std::vector<rgb> entries_;       // the output colour of each grid point
    std::vector<rgb> sample_points_; // the grid coordinates

    int64_t get_size() const { return size_; }
    const std::vector<rgb>& get_sample_points() const { return sample_points_; }

    // The entry (a, b, c) of `entries` (callers pass this table's own), indices clamped to the
    // grid. Along an axis that leaves the grid the component takes the identity table's value at
    // that edge (0 below, 1 above). A grid that does not fit the list is reported and gives (0, 0, 0).
    rgb get_entry(int32_t a, int32_t b, int32_t c, const std::vector<rgb>& entries) const;

    // Resolution 0, no entries, no sample points.
    void reset();

    // The objective of a fit of this table under `cost`: central differences with step 1e-8.
    // It keeps references to this table and to `cost`; both must outlive it.
    lut_fit_objective fit_objective(const lut_fit_cost& cost) const;
};

} // namespace vesk::color
