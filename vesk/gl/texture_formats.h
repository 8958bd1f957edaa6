#pragma once

// Classification of GL pixel formats and internal formats, for uploads, read-backs and the transfer
// statistics. The per-handle questions (texture::has_alpha, texture::is_fixed_point_format) live on the
// handle; the bits per texel of the pools on shared_texture.

#include <cstdint>

namespace vesk::gl {

// Bytes of one pixel of client data in the given format and type (packed types count as one whole
// value); 0 for an unknown format or type.
int32_t bytes_per_pixel(uint32_t format, uint32_t type);

// True for the formats and internal formats that carry alpha: GL_RGBA, GL_BGRA, GL_RGBA2, GL_RGBA4,
// GL_RGB5_A1, GL_RGBA8, GL_RGBA12, GL_RGBA16, GL_COMPRESSED_RGBA, GL_COMPRESSED_SRGB_ALPHA,
// GL_SRGB8_ALPHA8, GL_RGBA16F, GL_RGBA32F, GL_RGBA16UI, GL_RGBA32UI, GL_RGBA8I, GL_RGBA16I, GL_RGBA32I and
// GL_RGBA8_SNORM. (GL_RGB10_A2 and GL_RGBA8UI are not in the list; texture::has_alpha differs from it.)
bool has_alpha_channel(uint32_t format);

// True for GL_RGBA, GL_RGBA32F and GL_RGBA16F only.
bool is_rgba_format(uint32_t format);

} // namespace vesk::gl
