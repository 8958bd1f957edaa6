#pragma once

// Two immediate drawing routines used by the UI, the effects and the calibration views, drawn from
// client arrays (compatibility profile).
//
// draw_quad: the quad (x, y) .. (x + width, y + height) with texture coordinates (0, 0) .. (1, 1) (flip
// exchanges the first and third corner's coordinates), in the given primitive mode (callers pass GL_QUADS);
// with ortho it is drawn in a (0, 1) x (0, 1) orthographic pass and the matrix mode ends at GL_MODELVIEW.
// The caller binds and enables the texture, if any.
// draw_segment: one line in the current colour and width; leaves the texture-coordinate array disabled.
//
// Threads: the drawing GL thread, one call at a time (the routines share their vertex arrays).

#include <cstdint>

namespace vesk::gl {

void draw_quad(float x, float y, float width, float height, uint32_t primitive_mode, bool ortho, bool flip);
void draw_segment(float x1, float y1, float x2, float y2);

} // namespace vesk::gl
