#pragma once

// Reading the current read framebuffer back into pictures or memory (pack alignment 1 for every read).

#include "vesk/picture/picture.h"

#include <cstdint>

namespace vesk::gl {

// Reads (x, y, width, height) into a three-byte-per-pixel picture (format GL_RGB or GL_BGR), resizing it
// first when its size differs; adds the megabytes to "GL Read:". Non-positive sizes are reported and
// read nothing.
void read_pixels_to_picture(int32_t x, int32_t y, int32_t width_, int32_t height_,
                            picture::picture<uint8_t, 3>& picture, uint32_t format);
// The same into a one-byte-per-pixel picture (format GL_RED).
void read_pixels_to_image(int32_t x, int32_t y, int32_t width_, int32_t height_, picture::picture<uint8_t, 1>& image,
                          uint32_t format);
// glReadPixels into caller memory, or into the bound pixel-pack buffer at the offset passed as destination.
void read_pixels(int32_t x, int32_t y, int32_t width_, int32_t height_, void* destination, uint32_t format,
                 uint32_t data_type);

} // namespace vesk::gl
