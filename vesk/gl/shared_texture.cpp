#include "vesk/gl/shared_texture.h"

#include "vesk/core/assert.h"
#include "vesk/gl/tex_manager.h"

#include <GL/glew.h>

namespace vesk::gl {

shared_texture::~shared_texture()
{
    destroy();
}

std::shared_ptr<shared_texture> shared_texture::duplicate() const
{
    auto copy = std::make_shared<shared_texture>(target_, managed_);
    copy->valid_ = valid_;
    copy->external_ = external_;
    copy->recyclable_ = recyclable_;
    copy->internal_format_ = internal_format_;
    copy->id_ = id_;
    copy->width_ = width_;
    copy->height_ = height_;
    copy->depth_ = depth_;
    return copy;
}

void shared_texture::destroy()
{
    if (valid_ && !external_) {
        if (managed_) {
            tex_manager::instance()->release_managed(*this);
        } else if (id_ != 0) {
            glDeleteTextures(1, &id_);
        }
    }
    id_ = 0;
    width_ = 0;
    height_ = 0;
    valid_ = false;
}

int64_t shared_texture::byte_size() const
{
    return static_cast<int64_t>(bits_per_texel(internal_format_) / 8) * depth_ * height_ * width_;
}

int32_t shared_texture::bits_per_texel(int32_t internal_format)
{
    switch (internal_format) {
    // Legacy component counts.
    case 1: return 8;
    case 2: return 16;
    case 3: return 24;
    case 4: return 32;
    // Unsized formats.
    case GL_RED: return 8;
    case GL_RGB: return 24;
    case GL_RGBA: return 32;
    case GL_LUMINANCE: return 24;
    case GL_LUMINANCE_ALPHA: return 32;
    case GL_DEPTH_COMPONENT: return 32;
    case GL_DEPTH_STENCIL: return 64;
    case GL_RG: return 16;
    // Sized formats.
    case GL_R3_G3_B2: return 8;
    case GL_RGB4: return 12;
    case GL_RGB5: return 15;
    case GL_RGB8: return 24;
    case GL_RGB10: return 30;
    case GL_RGB12: return 36;
    case GL_RGB16: return 48;
    case GL_RGBA2: return 8;
    case GL_RGBA4: return 16;
    case GL_RGB5_A1: return 16;
    case GL_RGBA8: return 32;
    case GL_RGB10_A2: return 32;
    case GL_RGBA12: return 48;
    case GL_RGBA16: return 64;
    case GL_R8: return 8;
    case GL_R16: return 16;
    case GL_RG8: return 16;
    case GL_RG16: return 32;
    case GL_R16F: return 16;
    case GL_R32F: return 32;
    case GL_RG16F: return 32;
    case GL_RG32F: return 64;
    case GL_R8I:
    case GL_R8UI: return 8;
    case GL_R16I:
    case GL_R16UI: return 16;
    case GL_R32I:
    case GL_R32UI: return 32;
    case GL_RG8I:
    case GL_RG8UI: return 16;
    case GL_RG16I:
    case GL_RG16UI: return 32;
    case GL_RG32I:
    case GL_RG32UI: return 64;
    case GL_RGB8I:
    case GL_RGB8UI: return 24;
    case GL_RGB16I:
    case GL_RGB16UI: return 48;
    case GL_RGB32I:
    case GL_RGB32UI: return 96;
    case GL_RGBA8I:
    case GL_RGBA8UI: return 32;
    case GL_RGBA16I:
    case GL_RGBA16UI: return 64;
    case GL_RGBA32I:
    case GL_RGBA32UI: return 128;
    case GL_RGBA32F: return 128;
    case GL_RGB32F: return 96;
    case GL_RGBA16F: return 64;
    case GL_RGB16F: return 48;
    case GL_R11F_G11F_B10F: return 32;
    case GL_RGB9_E5: return 32;
    case GL_SRGB8: return 24;
    case GL_SRGB8_ALPHA8: return 32;
    case GL_R8_SNORM: return 8;
    case GL_RG8_SNORM: return 16;
    case GL_RGB8_SNORM: return 24;
    case GL_RGBA8_SNORM: return 32;
    case GL_R16_SNORM: return 16;
    case GL_RG16_SNORM: return 32;
    case GL_RGB16_SNORM: return 48;
    case GL_RGB10_A2UI: return 32;
    default: break;
    }
    VESK_ASSERT(0);
    return 128;
}

} // namespace vesk::gl
