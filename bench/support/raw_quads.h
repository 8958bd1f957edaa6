#pragma once

// What the UI benchmarks share: the raw OpenGL peer they are measured against (textured, blended quads from
// a buffer filled once, one draw call per quad or one for all); their ratios go through the shared reporter.

#include <GL/glew.h>

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace bench_support {

struct quad_rect {
    float x, y, w, h;
};

// Draws the quads into the framebuffer (surface_width x surface_height, y downwards) with a rectangle
// texture of texture_w x texture_h, once per iteration of the state, each iteration ended by glFinish.
void run_raw_textured_quads(benchmark::State& state, const std::vector<quad_rect>& quads, int texture_w, int texture_h,
                            GLuint framebuffer, int surface_width, int surface_height, bool per_quad);

// The raw peer of a UI frame drawn through one batch: the given numbers of textured quads (a rectangle
// texture of texture_w x texture_h), flat quads and glyph quads (7 x 11 cells of a luminance-alpha atlas),
// spread over the rectangles, from a buffer filled once, one draw call per kind, blending on; each
// iteration ended by glFinish.
struct quad_counts {
    int textured = 0, flat = 0, glyph = 0;
};
void run_raw_mixed_quads(benchmark::State& state, const std::vector<quad_rect>& rects, const quad_counts& counts,
                         int texture_w, int texture_h, GLuint framebuffer, int surface_width, int surface_height);

} // namespace bench_support
