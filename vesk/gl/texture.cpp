#include "vesk/gl/texture.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture_quad.h"
#include "vesk/monitoring/profile_scope.h"

#include <GL/glew.h>

#include <mutex>
#include <utility>

namespace vesk::gl {

namespace texture_detail {
constexpr int rgba16_timeline_setting = 36;
constexpr int recycler_setting = 43;
} // namespace texture_detail

texture::texture(uint32_t target, bool managed)
    : target_(target), storage_(std::make_shared<shared_texture>(target, managed))
{
}

texture::texture(uint32_t target, int32_t internal_format, uint32_t name, int32_t width, int32_t height, int32_t depth)
    : target_(target), storage_(std::make_shared<shared_texture>(target, true)), allocated_(true)
{
    storage_->valid_ = true;
    storage_->external_ = true;
    storage_->internal_format_ = internal_format;
    storage_->id_ = name;
    storage_->width_ = width;
    storage_->height_ = height;
    storage_->depth_ = depth;
}

texture::texture(const texture& other)
    : flipped_(other.flipped_), target_(other.target_), storage_(other.storage_), allocated_(other.allocated_)
{
}

texture& texture::operator=(const texture& other)
{
    if (this != &other) {
        flipped_ = other.flipped_;
        target_ = other.target_;
        allocated_ = other.allocated_;
        replace_storage(other.storage_);
    }
    return *this;
}

texture::~texture()
{
    // Leave the texture manager's list before the storage goes; only base members are read there, so
    // the list never sees a half-destroyed handle.
    if (registered_ && tex_manager::exists())
        tex_manager::instance()->unregister_texture(this);
    allocated_ = false;
}

bool texture::is_type(int32_t) const
{
    return false;
}

void texture::load_texture_matrix(bool) {}

void texture::reset_texture_matrix() {}

void texture::replace_storage(std::shared_ptr<shared_texture> storage)
{
    if (registered_) {
        // The texture list reads the storages of registered handles under the manager's lock.
        std::lock_guard<std::recursive_mutex> lock(tex_manager::mutex());
        storage_.swap(storage);
    } else {
        storage_.swap(storage);
    }
    // The old storage (now in the argument) is released here, outside the lock, by its last holder.
}

void texture::swap_handle(texture& other)
{
    if (registered_ || other.registered_) {
        std::lock_guard<std::recursive_mutex> lock(tex_manager::mutex());
        storage_.swap(other.storage_);
    } else {
        storage_.swap(other.storage_);
    }
    std::swap(flipped_, other.flipped_);
    std::swap(target_, other.target_);
    std::swap(allocated_, other.allocated_);
}

void texture::bind()
{
    if (!storage_) {
        log_error << log_module("gl.texture") << "texture::bind :: invalid texture." << log_end();
        return;
    }
    if (!storage_->valid_) {
        storage_->destroy();
        glGenTextures(1, &storage_->id_);
        storage_->valid_ = true;
    }
    glBindTexture(target_, storage_->id_);
}

void texture::unbind()
{
    glBindTexture(target_, 0);
    texture_quad::disable_target(target_);
}

void texture::enable()
{
    texture_quad::enable_target(target_);
}

void texture::allocate(int32_t width_p, int32_t height_p, int32_t depth, uint32_t format, int32_t internal_format,
                       uint32_t data_type, const void* data, bool force_upload)
{
    monitoring::profile_scope scope("texture::allocate_memory");
    if (!VESK_ASSERT(width_p > 0 && height_p > 0) || !storage_)
        return;
    allocated_ = true;
    texture_quad::enable_target(target_);

    const bool upload = data != nullptr || force_upload;
    bool keep = storage_->valid_ && storage_->width_ == width_p && storage_->height_ == height_p &&
                storage_->depth_ == depth && storage_->internal_format_ == internal_format;
    if (!keep && storage_->managed_ && config_singleton::get_menu_setting(texture_detail::recycler_setting)) {
        monitoring::profile_scope recycled_scope("texture::allocate() - get_recycled");
        std::shared_ptr<shared_texture> recycled =
            tex_manager::instance()->get_recycled(width_p, height_p, depth, internal_format, target_);
        if (recycled) {
            replace_storage(std::move(recycled));
            keep = true;
        }
    }
    if (keep) {
        bind();
        if (upload) {
            monitoring::profile_scope upload_scope("texture::allocate() - upload");
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(target_, 0, 0, 0, width_p, height_p, format, data_type, data);
        }
    } else {
        monitoring::profile_scope allocate_scope("texture::allocate() - allocate + upload");
        bind();
        storage_->width_ = width_p;
        storage_->height_ = height_p;
        storage_->internal_format_ = internal_format;
        storage_->depth_ = depth;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(target_, 0, internal_format, width_p, height_p, 0, format, data_type, data);
    }
    glTexParameteri(target_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(target_, 0);
    texture_quad::disable_target(target_);
    if (storage_->managed_ && storage_->valid_ && !registered_)
        tex_manager::instance()->register_texture(this);
}

void texture::allocate(int32_t width, int32_t height, int32_t internal_format)
{
    put_data(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
}

void texture::reset()
{
    const bool managed = storage_ ? storage_->managed_ : true;
    replace_storage(std::make_shared<shared_texture>(target_, managed));
    allocated_ = false;
}

uint32_t texture::get_id() const
{
    if (!storage_)
        return 0;
    const bool valid_ = storage_->valid_;
    if (!VESK_ASSERT(valid_))
        return 0;
    return storage_->id_;
}

int32_t texture::width() const
{
    return storage_ ? storage_->width_ : 0;
}

int32_t texture::height() const
{
    return storage_ ? storage_->height_ : 0;
}

int32_t texture::depth() const
{
    return storage_ ? storage_->depth_ : 0;
}

bool texture::is_valid() const
{
    return storage_ && storage_->valid_;
}

int32_t texture::get_internal_format() const
{
    return storage_ ? storage_->internal_format_ : GL_BGRA;
}

int64_t texture::byte_size() const
{
    return storage_ ? storage_->byte_size() : 0;
}

void texture::override_width(int32_t width)
{
    if (storage_ && storage_->width_ != width)
        storage_->width_ = width;
}

void texture::override_height(int32_t height)
{
    if (storage_ && storage_->height_ != height)
        storage_->height_ = height;
}

void texture::override_internal_format(int32_t internal_format)
{
    if (storage_ && storage_->internal_format_ != internal_format)
        storage_->internal_format_ = internal_format;
}

void texture::set_recyclable(bool recyclable)
{
    if (VESK_ASSERT(storage_ != nullptr))
        storage_->recyclable_ = recyclable;
}

bool texture::has_alpha() const
{
    if (!storage_)
        return false;
    switch (storage_->internal_format_) {
    case 4:
    case GL_RGBA:
    case GL_RGBA2:
    case GL_RGBA4:
    case GL_RGBA8:
    case GL_RGBA12:
    case GL_RGBA16:
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_SRGB8_ALPHA8:
    case GL_RGBA8UI:
    case GL_RGBA16UI:
    case GL_RGBA32UI:
    case GL_RGBA8I:
    case GL_RGBA16I:
    case GL_RGBA32I:
    case GL_RGBA8_SNORM: return true;
    default: return false;
    }
}

bool texture::is_fixed_point_format() const
{
    if (!storage_)
        return true;
    switch (storage_->internal_format_) {
    case GL_R16F:
    case GL_R32F:
    case GL_RG16F:
    case GL_RG32F:
    case GL_RGB16F:
    case GL_RGB32F:
    case GL_RGBA16F:
    case GL_RGBA32F: return false;
    default: return true;
    }
}

int32_t texture::default_internal_format()
{
    return config_singleton::get_menu_setting(texture_detail::rgba16_timeline_setting) ? GL_RGBA16F : GL_RGBA;
}

} // namespace vesk::gl
