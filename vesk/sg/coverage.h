#pragma once

// Mask blending and coverage, the scene update's step after a change: with "Real-Time Blending" the mask
// cache of the current preset is rebuilt and the projectors' static blend textures are dropped (the stored
// per-projector masks of the blending interface stay in their files: this path never uploads them); then
// every object's `mask_quad` becomes the part of its texture the participating projectors (the displays in
// `per_projector_content_ids`) see, measured on the GPU: each projector draws each visible splitting object
// with tex_coord_fp into a 128 x 128 target, and the covered pixels (blue above 128) widen the quad, with
// wrap-around in u; a margin of 0.05 is added inside the unit square.
//
// Threads: main thread, main GL context current, before the views are drawn.

#include "vesk/math/quad.h"

#include <cstdint>
#include <vector>

namespace vesk::sg {

class scene_graph;
class primitive;

// The whole step (the scene's `mask_blending`): nothing unless mask_blending_pending; clears it.
void update_mask_blending(scene_graph& scene);

// The stored masks are dropped from the projectors: with method 7 nothing is uploaded.
void update_projector_masks(scene_graph& scene, bool has_preset);

// Coverage arithmetic, as the pass does it.
inline constexpr int coverage_target_size = 128;
// The quad widened by one covered texel (u, v) with wrap-around in u.
void widen_coverage(math::quad& quad, double u, double v);
// The quad after all texels of one image (u shifted back into 0..1).
void finish_coverage(math::quad& quad);
// The 0.05 margin inside the unit square (only for a quad with points).
void add_coverage_margin(math::quad& quad);
// One read-back (BGR bytes, 128 x 128) applied to the quad.
void apply_coverage_image(math::quad& quad, const std::vector<uint8_t>& bgr, int width, int height);

} // namespace vesk::sg
