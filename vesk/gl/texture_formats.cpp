#include "vesk/gl/texture_formats.h"

#include <GL/glew.h>

namespace vesk::gl {

int32_t bytes_per_pixel(uint32_t format, uint32_t type)
{
    switch (type) {
    // Packed types: one value holds the whole pixel.
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV: return 1;
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return 2;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
    case GL_UNSIGNED_INT_24_8: return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV: return 8;
    default: break;
    }
    int32_t component_bytes = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: component_bytes = 1; break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT: component_bytes = 2; break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT: component_bytes = 4; break;
    default: return 0;
    }
    int32_t components = 0;
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
    case GL_RED_INTEGER:
    case GL_GREEN_INTEGER:
    case GL_BLUE_INTEGER: components = 1; break;
    case GL_RG:
    case GL_LUMINANCE_ALPHA:
    case GL_RG_INTEGER:
    case GL_DEPTH_STENCIL: components = 2; break;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB_INTEGER:
    case GL_BGR_INTEGER: components = 3; break;
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA_INTEGER:
    case GL_BGRA_INTEGER: components = 4; break;
    default: return 0;
    }
    return components * component_bytes;
}

bool has_alpha_channel(uint32_t format)
{
    switch (format) {
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA2:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGBA12:
    case GL_RGBA16:
    case GL_COMPRESSED_RGBA:
    case GL_COMPRESSED_SRGB_ALPHA:
    case GL_SRGB8_ALPHA8:
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_RGBA16UI:
    case GL_RGBA32UI:
    case GL_RGBA8I:
    case GL_RGBA16I:
    case GL_RGBA32I:
    case GL_RGBA8_SNORM: return true;
    default: return false;
    }
}

bool is_rgba_format(uint32_t format)
{
    return format == GL_RGBA || format == GL_RGBA32F || format == GL_RGBA16F;
}

} // namespace vesk::gl
