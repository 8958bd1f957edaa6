#pragma once

// render_parameters: what the scene renderer asks of a primitive's `render` in one of its passes. Every kind
// reads the fields it needs and ignores the others; the record travels by reference in the call, so two
// output threads drawing the same scene never share one.
//
//   id                 the id the pass draws for (an output pass gives the id of the view's owner); -1 none
//   use_callback       an object with a render callback calls it (without: such an object draws nothing)
//   use_display_lists  meshes are drawn through their cached display lists
//   world_transform    the world matrix is applied; otherwise the parent's and the primitive's local matrices
//   translucent        the pass draws translucent surfaces (measurements blend when their opacity is below 1)
//   outline_pass       the silhouette pass (line smoothing for anti-aliased silhouettes)
//   show_offset_ghost  an object with offsets also draws a grey ghost at its place without them
//   color              red, green, blue, alpha; a red below 0 keeps the current GL colour; alpha multiplies
//                      the primitive's opacity
//
// Threads: a plain value.

#include <cstdint>

namespace vesk::sg {

struct render_parameters {
    int32_t id = -1;
    bool use_callback = false;
    bool use_display_lists = true;
    bool world_transform = false;
    bool translucent = false;
    bool outline_pass = false;
    bool show_offset_ghost = false;
    double color[4] = {-1.0, 0.0, 0.0, 1.0};
};

} // namespace vesk::sg
