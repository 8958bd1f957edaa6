#pragma once

// The lazily made GL and effect state of the per-output drawing, owned by sg_ui: the pattern effects, the
// capture texture of the key warp, the kept static-blending framebuffer, and which missing pattern kinds were
// already reported.
//
// Threads: the maps and the effects are touched under sg_ui's lazy mutex. Framebuffers belong to one GL
// context and each output thread has its own, so the static-blending target and the warp capture are kept
// per drawing thread: a thread uses only its own entry (made under the mutex), outside the mutex.

#include "vesk/gl/gl_font.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx.h"
#include "vesk/sg/projector_render.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace vesk::sg {

struct sg_ui_lazy_state {
    // Slots 1 "solid color", 2 "test pattern", 3 "linear_gradient", 4 "circular_gradient"; 0 and 5 empty.
    std::array<std::unique_ptr<media::fx::light_fx>, 6> pattern_effects;
    std::set<std::string> reported_missing;
    struct thread_targets {
        gl::texture_rectangle warp_capture;
        uint32_t static_framebuffer = 0; // kept across static pre-renders
        uint32_t static_depth = 0;
        uint32_t static_msaa_framebuffer = 0;
        uint32_t static_msaa_color = 0;
        uint32_t plain_depth = 0;             // the single-sample depth of weights kept for real-time blending
        std::unique_ptr<gl::font> label_font; // the output label's font, made on first use
        logo_stamps marks;                    // the identification pattern's pulsing marks
        int static_width = 0;
        int static_height = 0;
    };
    std::map<std::thread::id, thread_targets> targets;
    // Real-time weights kept per display and drawing thread (two windows may show one display at once): the
    // mask and what it was computed from.
    struct kept_weights {
        gl::texture_rectangle mask{true};
        uint64_t signature = 0;
    };
    std::map<std::pair<std::thread::id, int32_t>, kept_weights> weights;
};

} // namespace vesk::sg
