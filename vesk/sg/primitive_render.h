#pragma once

// Drawing of the other primitive kinds (primitive_render.cpp): the `render` bodies of null, curve,
// measurement, volumetric, Corvax, particle-system and depth-sensor primitives, and the Corvax coverage grid.
// The LED processor and the automation primitive draw nothing.
//
// A curve draws its path and the cursor at `ct` (curve_path.h); a measurement its points, dashed legs and
// labels. A kind whose source is not in this program yet (a particle node graph, a depth-sensor device, the
// volumetric "stack fx" effect, the tracking hub's tracker drawing) draws its own geometry only: the standard transform
// and nothing from the missing source. Labels (a null primitive's light-tracker id) are drawn with the
// engine's label font in an orthographic projection of the viewport, only when their projected depth lies
// in [0, 1].
//
//   standard transform ....... push; world matrix with world_transform, else the parent's then the own local
//                              matrix and scale freeze; pop after
//   coverage_cell_colour ..... (1 - t, t, 0) with t = (v - d) / (c - d): d = n(n-1)/2 pairs of the minimum ray
//                              count n, c = m(m-1)/2 with m = 5 below 5 else n + 2; cells below d not drawn
//   coverage_cell_position ... the cell's lower corner in the reconstruction box
//
// Threads: the thread whose GL context is current; the coverage map is swapped in whole by the grid update
// (corvax_grid.h), never read while it is written.

#include "vesk/sg/deformation.h"
#include "vesk/sg/primitive_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::sg {

class corvax_primitive;
class primitive;
struct render_parameters;

void apply_standard_transform(const primitive& p, const render_parameters& parameters);

// Cells below the first count return false (not drawn); colour in rgb[3].
bool coverage_cell_colour(int32_t count, int32_t min_ray_count, double rgb[3]);
vector3 coverage_cell_position(int32_t cell, uint32_t resolution, const corvax_settings& settings);
void draw_coverage_grid(const corvax_primitive& corvax, const std::optional<corvax_snapshot>& device);

// The label text of a null primitive (its light-tracker id above 0), empty for none.
std::string null_primitive_label(int32_t lt_id);

} // namespace vesk::sg
