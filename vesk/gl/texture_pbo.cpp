#include "vesk/gl/texture_pbo.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/monitoring/profile_scope.h"

#include <GL/glew.h>

namespace vesk::gl {

namespace texture_pbo_detail {

constexpr int pbo_recycler_setting = 43;
constexpr int pbo_optimize_setting = 44;

void report(const char* text)
{
    log_error << log_module("texture_pbo") << text << log_end();
}

} // namespace texture_pbo_detail

texture_pbo::texture_pbo()
{
    annotated_lock lock(mutex_);
    current_buffer_ = 0;
}

texture_pbo::~texture_pbo()
{
    destroy();
}

bool texture_pbo::is_ready_locked() const
{
    if (!pbo_buffers_ || !pbo_buffers_->is_valid() || pbo_buffers_->count() == 0)
        return false;
    for (int32_t i = 0; i < pbo_buffers_->count(); ++i)
        if (pbo_buffers_->buffer_id(i) == 0)
            return false;
    return true;
}

bool texture_pbo::is_ready()
{
    annotated_lock lock(mutex_);
    return is_ready_locked();
}

bool texture_pbo::is_write_buffer_locked()
{
    annotated_lock lock(mutex_);
    return write_buffer_locked_;
}

int32_t texture_pbo::current_buffer()
{
    annotated_lock lock(mutex_);
    return current_buffer_;
}

bool texture_pbo::init(int32_t width, int32_t height, int32_t buffer_size, int32_t internal_format)
{
    annotated_lock lock(mutex_);
    monitoring::profile_scope scope("pbo::init");
    if (!VESK_ASSERT(buffer_size > 0))
        return false;
    if (is_ready_locked())
        destroy_locked();
    const int32_t count = config_singleton::get_menu_setting(texture_pbo_detail::pbo_optimize_setting) ? 3 : 2;
    pbo_buffers_ = tex_manager::instance()->get_pbo_buffers(buffer_size, count);
    // Each slot gets a storage of its own (a copied handle would share one).
    while (textures_.size() > static_cast<size_t>(count))
        textures_.pop_back();
    while (textures_.size() < static_cast<size_t>(count))
        textures_.emplace_back(true);
    if (current_buffer_ >= count)
        current_buffer_ = 0;
    for (texture_rectangle& slot : textures_)
        if (!slot.is_valid() || slot.width() != width || slot.height() != height ||
            slot.get_internal_format() != internal_format)
            slot.put_data(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
    return true;
}

void* texture_pbo::get_write_buffer()
{
    annotated_lock lock(mutex_);
    monitoring::profile_scope scope("pbo::swap/get_write_buffer");
    if (!VESK_ASSERT(write_buffer_ == 0)) {
        write_buffer_locked_ = true;
        upload_offset_ = 0;
        return write_buffer_;
    }
    if (!VESK_ASSERT((bool)pbo_buffers_)) {
        texture_pbo_detail::report("get_write_buffer - failed, pbo not initialized.");
        return nullptr;
    }
    if (is_ready_locked())
        current_buffer_ = (current_buffer_ + 1) % pbo_buffers_->count();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
    if (!config_singleton::get_menu_setting(texture_pbo_detail::pbo_optimize_setting))
        glBufferData(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->size(), nullptr, GL_STREAM_DRAW);
    void* pPixelsPBO = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (!VESK_ASSERT(pPixelsPBO != 0)) {
        texture_pbo_detail::report("get_write_buffer - failed, unable to map pbo buffer.");
        return nullptr;
    }
    write_buffer_ = pPixelsPBO;
    write_buffer_locked_ = true;
    upload_offset_ = 0;
    return write_buffer_;
}

void texture_pbo::set_upload_offset(uint32_t offset)
{
    annotated_lock lock(mutex_);
    upload_offset_ = offset;
}

void texture_pbo::release_write_buffer()
{
    annotated_lock lock(mutex_);
    monitoring::profile_scope scope("pbo::release_write_buffer");
    if (!write_buffer_locked_ || write_buffer_ == nullptr || !pbo_buffers_)
        return;
    write_buffer_locked_ = false;
    has_new_data_ = true;
    write_buffer_ = nullptr;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
    if (glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_FALSE)
        texture_pbo_detail::report("release_write_buffer - failed, Couldn't unmap pixel buffer object.");
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void texture_pbo::put_data(int32_t width, int32_t height, const void*, uint32_t format, int32_t internal_format,
                           uint32_t data_type)
{
    annotated_lock lock(mutex_);
    monitoring::profile_scope scope("pbo::put_data");
    if (!VESK_ASSERT(!write_buffer_locked_)) {
        texture_pbo_detail::report("put_data - failed, write_buffer_locked.");
        return;
    }
    if (!VESK_ASSERT((bool)pbo_buffers_)) {
        texture_pbo_detail::report("put_data - failed, pbo_buffer not initialized.");
        return;
    }
    // clang-format off
    const bool buffer_valid = VESK_ASSERT(pbo_buffers_->buffer_id( current_buffer_ ) != 0);
    // clang-format on
    if (!buffer_valid) {
        texture_pbo_detail::report("put_data - failed, current buffer invalid.");
        return;
    }
    if (!VESK_ASSERT((write_buffer_) == 0, "texdpbo::put_data - called before release_write_buffer"))
        return;
    const bool ready = VESK_ASSERT(is_valid(), "texture_pbo::put_data : PBO not valid");
    if (!ready || !has_new_data_ || static_cast<size_t>(current_buffer_) >= textures_.size())
        return;
    texture_rectangle& slot = textures_[static_cast<size_t>(current_buffer_)];
    slot.bind();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
    // With an unpack buffer bound, the data argument of the upload is a byte offset into it.
    const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(upload_offset_));
    slot.put_data(width, height, offset, format, internal_format, data_type, true);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

texture_rectangle* texture_pbo::current_texture()
{
    annotated_lock lock(mutex_);
    if (static_cast<size_t>(current_buffer_) >= textures_.size())
        return nullptr;
    return &textures_[static_cast<size_t>(current_buffer_)];
}

void texture_pbo::destroy()
{
    annotated_lock lock(mutex_);
    destroy_locked();
}

void texture_pbo::destroy_locked()
{
    monitoring::profile_scope scope("pbo::destroy");
    if (!VESK_ASSERT(!write_buffer_locked_))
        return;
    if (config_singleton::get_menu_setting(texture_pbo_detail::pbo_recycler_setting)) {
        if (pbo_buffers_)
            tex_manager::instance()->recycle_pbo_buffers(pbo_buffers_);
    } else {
        tex_manager::instance()->flush_pbo_pool();
        write_buffer_ = nullptr;
        upload_offset_ = 0;
        write_buffer_locked_ = false;
        has_new_data_ = false;
    }
    pbo_buffers_.reset();
    for (texture_rectangle& slot : textures_)
        slot.reset();
}

} // namespace vesk::gl
