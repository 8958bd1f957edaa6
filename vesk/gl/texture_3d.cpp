#include "vesk/gl/texture_3d.h"

#include "vesk/core/assert.h"
#include "vesk/gl/texture_quad.h"
#include "vesk/gl/texture_statistics.h"
#include "vesk/monitoring/profile_scope.h"

#include <GL/glew.h>

namespace vesk::gl {

texture_3d::texture_3d(bool managed) : texture(GL_TEXTURE_3D, managed) {}

void texture_3d::put_data(int32_t width, int32_t height, const void* data, uint32_t format, int32_t internal_format,
                          uint32_t data_type, bool)
{
    put_data(width, height, 1, 0, 1, data, format, internal_format, data_type);
}

void texture_3d::put_data(int32_t width, int32_t height, int32_t depth, const void* data, uint32_t format,
                          int32_t internal_format, uint32_t data_type)
{
    put_data(width, height, depth, 0, depth, data, format, internal_format, data_type);
}

void texture_3d::put_data(int32_t width_, int32_t height_, int32_t depth_, int32_t first_slice, int32_t slice_count,
                          const void* data, uint32_t format, int32_t internal_format, uint32_t data_type)
{
    monitoring::profile_scope scope("texture_3d::put_data");
    if (!VESK_ASSERT(width_ > 0 && height_ > 0 && depth_ > 0) || !storage_)
        return;
    texture_quad::enable_target(target_);
    bind();
    glTexParameteri(target_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(target_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    shared_texture& s = *storage_;
    if (s.width_ != width_ || s.height_ != height_ || s.depth_ != depth_ || s.internal_format_ != internal_format) {
        monitoring::profile_scope allocate_scope("texture_3d::put_data() - allocate + upload");
        s.width_ = width_;
        s.height_ = height_;
        s.depth_ = depth_;
        s.internal_format_ = internal_format;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage3D(target_, 0, internal_format, width_, height_, depth_, 0, format, data_type, nullptr);
    }
    if (data != nullptr) {
        monitoring::profile_scope upload_scope("texture_3d::put_data() - upload");
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage3D(target_, 0, 0, 0, first_slice, s.width_, s.height_, slice_count, format, data_type, data);
        texture_statistics::add_write(texture_statistics::megabytes(width_, height_, slice_count, format, data_type));
    }
    mark_allocated();
    glBindTexture(target_, 0);
    texture_quad::disable_target(target_);
}

void texture_3d::allocate(int32_t width, int32_t height, int32_t depth, int32_t internal_format)
{
    put_data(width, height, depth, 0, 1, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE);
}

void texture_3d::load_texture_matrix(bool identity)
{
    glMatrixMode(GL_TEXTURE);
    if (identity)
        glLoadIdentity();
    glScalef(static_cast<float>(width()), static_cast<float>(height()), static_cast<float>(depth()));
    glMatrixMode(GL_MODELVIEW);
}

void texture_3d::reset_texture_matrix()
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace vesk::gl
