#pragma once

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk::color {

class cube_lut_data;

// The cost of a candidate table (its entries flattened into x) for the fit of a cube_lut_data.
using lut_fit_cost = std::function<double(const cube_lut_data& data, const std::vector<double>& x)>;

// The value-and-gradient function handed to the L-BFGS minimiser: cost at x, gradient out.
using lut_fit_objective = std::function<double(const std::vector<double>& x, std::vector<double>& gradient)>;

// The lattice of colour calibration: n = lut_res_ grid points per axis, n^3 entries. Entry (r, g, b),
// red fastest, sits at r + n * (g + n * b) in both colour lists; its reference colour is
// (r, g, b) / (n - 1). A lattice needs n >= 2: one point has no cell to interpolate in.
// Threads: a value; its owner serialises access.
class cube_lut_data {
public:
    using rgb = math::vector<3, double>;

    int32_t lut_res_ = 0;            // n, grid points per axis
    int64_t size_ = 0;               // n^3
    std::vector<rgb> entries_;       // the measured colour of each grid point
    std::vector<rgb> sample_points_; // the reference (lattice) colours

    int64_t get_size() const { return size_; }
    const std::vector<rgb>& get_sample_points() const { return sample_points_; }

    // Appends the n^3 reference colours in lattice order. A resolution below 2 is reported
    // ("lut_res_ > 1") and appends nothing.
    void build_lattice();

    // Trilinear evaluation of a lattice of n^3 RGB nodes given as 3 * n^3 doubles, node (a, b, c)
    // at (a * n + b) * n + c (blue fastest, unlike the colour lists), a taking red. Colours outside
    // 0..1 extrapolate from the border cell. A resolution below 2 or too few nodes is reported and
    // gives `colour` back unchanged.
    rgb sample(const std::vector<double>& nodes, const rgb& colour) const;

    // The entry (a, b, c) of `entries` (callers pass this table's own), indices clamped to the
    // grid. Along an axis that leaves the grid the component takes the identity table's value at
    // that edge (0 below, 1 above). A grid that does not fit the list is reported and gives (0, 0, 0).
    rgb get_entry(int32_t a, int32_t b, int32_t c, const std::vector<rgb>& entries) const;

    // Resolution 0, no entries, no sample points.
    void reset();

    // Resolution n, n^3 entries counted, both lists emptied, then the lattice built.
    void reset(int32_t resolution);

    // The objective of a fit of this table under `cost`: central differences with step 1e-8.
    // It keeps references to this table and to `cost`; both must outlive it.
    lut_fit_objective fit_objective(const lut_fit_cost& cost) const;
};

} // namespace vesk::color
