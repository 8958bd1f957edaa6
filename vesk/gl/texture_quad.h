#pragma once

// Private steps of the texture layer: enabling texture targets (fixed-function state, which a core-profile
// context refuses) and the rectangle quad from client arrays. Not part of the component's contents.

#include <cstdint>

namespace vesk::gl::texture_quad {

// Draws a four-vertex GL_TRIANGLE_STRIP from client arrays of 2D positions and texture coordinates
// (indices 0, 1, 2, 3). The array and element buffer bindings are cleared for the draw and put back.
void draw_client_strip(const float positions[8], const float texcoords[8]);

// glEnable / glDisable of a texture target, skipped on a core-profile context (where targets are not
// enabled and the call is an error). The profile is looked up once per context and thread.
void enable_target(uint32_t target);
void disable_target(uint32_t target);

} // namespace vesk::gl::texture_quad
