#pragma once

// The lazily made GL and effect state of the per-output drawing, owned by sg_ui and touched only under its
// lazy mutex: the pattern effects, the float-display program, the capture texture of the key warp, the
// kept static-blending framebuffer, and which missing pattern kinds were already reported.
//
// Threads: the output drawing threads, one at a time (sg_ui's lazy mutex).

#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx.h"

#include <array>
#include <memory>
#include <set>
#include <string>

namespace vesk::sg {

struct sg_ui_lazy_state {
    // Slots 1 "solid color", 2 "test pattern", 3 "linear_gradient", 4 "circular_gradient"; 0 and 5 empty.
    std::array<std::unique_ptr<media::fx::light_fx>, 6> pattern_effects;
    std::set<std::string> reported_missing;
    uint32_t float_display_program = 0; // a separable fragment program, 0 until made
    bool float_display_failed = false;
    gl::texture_rectangle warp_capture;
    uint32_t static_framebuffer = 0; // kept across static pre-renders
    uint32_t static_depth = 0;
    uint32_t static_msaa_framebuffer = 0;
    uint32_t static_msaa_color = 0;
    int static_width = 0;
    int static_height = 0;
};

} // namespace vesk::sg
