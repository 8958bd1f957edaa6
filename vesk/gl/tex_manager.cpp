#include "vesk/gl/tex_manager.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/framebuffer_record.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/pixel_buffer_set.h"
#include "vesk/gl/shared_texture.h"
#include "vesk/gl/texture.h"
#include "vesk/monitoring/profile_scope.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::gl {

namespace tex_manager_detail {
constexpr int manager_recycler_setting = 43;
constexpr int thread_safe_framebuffers_setting = 66;
} // namespace tex_manager_detail

std::recursive_mutex& tex_manager::mutex()
{
    static std::recursive_mutex manager_mutex;
    return manager_mutex;
}

tex_manager::context_key tex_manager::current_context_key()
{
    if (!config_singleton::get_menu_setting(tex_manager_detail::thread_safe_framebuffers_setting))
        return nullptr;
    return gl_context::current_native_context();
}

tex_manager::tex_manager()
{
    recycling_enabled_ = config_singleton::get_menu_setting(tex_manager_detail::manager_recycler_setting);
    config_singleton::set_texture_recycling_listener([](bool enabled) {
        if (tex_manager::exists())
            tex_manager::instance()->set_recycling_enabled(enabled);
    });
}

tex_manager::~tex_manager()
{
    config_singleton::set_texture_recycling_listener({});
    std::lock_guard<std::recursive_mutex> lock(mutex());
    flush_recycled();
    flush_pbo_pool();
    release_orphans_locked(gl_context::current_native_context());
    // The names still waiting would otherwise stay allocated in the shared object space until the
    // process ends: delete them now, in the (main) context current at shutdown.
    if (!pending_deletions_.empty()) {
        if (gl_context::current_native_context() != nullptr) {
            glDeleteTextures(static_cast<GLsizei>(pending_deletions_.size()), pending_deletions_.data());
        } else {
            log_warning << log_module("gl.texture")
                        << "tex_manager : " << static_cast<unsigned long long>(pending_deletions_.size())
                        << " texture names could not be deleted at shutdown: no GL context is current. "
                           "Destroy the texture manager before the last GL context."
                        << log_end();
        }
        pending_deletions_.clear();
    }
    for (texture* handle : registered_textures_)
        handle->registered_ = false;
    registered_textures_.clear();
    orphaned_framebuffers_.clear();
    orphan_count_ = 0;
    current_framebuffers_.clear();
    context_framebuffers_.clear();
}

// --- Storages ---

void tex_manager::release_managed(const shared_texture& storage)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    const bool recycling = recycling_enabled_;
    if (storage.recyclable_ && recycling && storage.target_ != GL_TEXTURE_1D && storage.target_ != GL_TEXTURE_3D)
        recycle(storage);
    else
        queue_deletion(storage.id_);
    if (!recycling)
        flush_recycled();
}

void tex_manager::recycle(const shared_texture& storage)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    std::shared_ptr<shared_texture> kept = storage.duplicate();
    pool_bytes_ += kept->byte_size();
    texture_pool_.push_back(std::move(kept));
    while (pool_bytes_ > pool_limit_ && !texture_pool_.empty()) {
        std::shared_ptr<shared_texture> oldest = std::move(texture_pool_.front());
        texture_pool_.pop_front();
        pool_bytes_ -= oldest->byte_size();
        oldest->recyclable_ = false;
        oldest.reset(); // its release queues the name
    }
}

std::shared_ptr<shared_texture> tex_manager::get_recycled(int32_t width, int32_t height, int32_t depth,
                                                          int32_t internal_format, uint32_t target)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    for (auto it = texture_pool_.begin(); it != texture_pool_.end(); ++it) {
        const shared_texture& s = **it;
        if (s.width_ == width && s.height_ == height && s.depth_ == depth && s.internal_format_ == internal_format &&
            s.target_ == target) {
            std::shared_ptr<shared_texture> found = std::move(*it);
            texture_pool_.erase(it);
            pool_bytes_ -= found->byte_size();
            return found;
        }
    }
    return {};
}

void tex_manager::flush_recycled()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    // The entries leave the pool before they are dropped: their release, which flushes again while
    // recycling is off, finds the pool empty.
    std::list<std::shared_ptr<shared_texture>> taken;
    taken.swap(texture_pool_);
    pool_bytes_ = 0;
    for (const auto& storage : taken)
        storage->recyclable_ = false;
    taken.clear();
}

void tex_manager::queue_deletion(uint32_t name)
{
    if (name == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (std::find(pending_deletions_.begin(), pending_deletions_.end(), name) == pending_deletions_.end())
        pending_deletions_.push_back(name);
}

void tex_manager::gc_release()
{
    monitoring::profile_scope scope("tex_manager::GC-release");
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (pending_deletions_.empty())
        return;
    // Without a context the deletion would be lost: keep the names for a call that has one.
    if (!VESK_ASSERT(gl_context::current_native_context() != nullptr,
                     "tex_manager::gc_release : no GL context current; the names stay queued"))
        return;
    glDeleteTextures(static_cast<GLsizei>(pending_deletions_.size()), pending_deletions_.data());
    pending_deletions_.clear();
}

bool tex_manager::is_recycling_enabled()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return recycling_enabled_;
}

void tex_manager::set_recycling_enabled(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    recycling_enabled_ = enabled;
}

// --- Pixel-buffer sets ---

std::shared_ptr<pbo_buffers> tex_manager::get_pbo_buffers(int32_t size, int32_t count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (config_singleton::get_menu_setting(tex_manager_detail::manager_recycler_setting)) {
        for (auto it = pbo_pool_.begin(); it != pbo_pool_.end(); ++it) {
            if ((*it)->count() == count && (*it)->size() == size) {
                std::shared_ptr<pbo_buffers> found = std::move(*it);
                pbo_pool_.erase(it);
                pbo_pool_bytes_ -= static_cast<int64_t>(size) * count;
                return found;
            }
        }
    }
    auto buffers = std::make_shared<pbo_buffers>(size, count);
    buffers->create();
    return buffers;
}

void tex_manager::recycle_pbo_buffers(std::shared_ptr<pbo_buffers> buffers)
{
    if (!buffers)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    pbo_pool_bytes_ += buffers->byte_size();
    pbo_pool_.push_back(std::move(buffers));
    while (pbo_pool_bytes_ > pbo_pool_limit_ && !pbo_pool_.empty()) {
        pbo_pool_bytes_ -= pbo_pool_.front()->byte_size();
        pbo_pool_.pop_front();
    }
}

void tex_manager::flush_pbo_pool()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    std::list<std::shared_ptr<pbo_buffers>> taken;
    taken.swap(pbo_pool_);
    pbo_pool_bytes_ = 0;
}

// --- Framebuffer tables ---

framebuffer_record* tex_manager::bound_framebuffer()
{
    const context_key key = current_context_key();
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return current_framebuffers_[key];
}

void tex_manager::set_bound_framebuffer(framebuffer_record* record)
{
    const context_key key = current_context_key();
    std::lock_guard<std::recursive_mutex> lock(mutex());
    current_framebuffers_[key] = record;
}

void tex_manager::forget_bound_framebuffer(context_key key, framebuffer_record* record)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    auto it = current_framebuffers_.find(key);
    if (it != current_framebuffers_.end() && it->second == record)
        it->second = nullptr;
}

void tex_manager::register_framebuffer(context_key key, framebuffer_record* fb)
{
    if (!VESK_ASSERT(fb != 0))
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    context_framebuffers_[key].insert(fb);
}

void tex_manager::unregister_framebuffer(context_key key, framebuffer_record* fb)
{
    if (!VESK_ASSERT(fb != 0))
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    auto it = context_framebuffers_.find(key);
    if (it != context_framebuffers_.end())
        it->second.erase(fb);
}

void tex_manager::adopt_orphaned_framebuffer(context_key key, std::unique_ptr<framebuffer_record> record)
{
    if (!record)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    orphaned_framebuffers_[key].push_back(std::move(record));
    ++orphan_count_;
}

void tex_manager::release_orphaned_framebuffers()
{
    if (orphan_count_.load() == 0)
        return;
    // Orphans are kept under the context that made their objects, whatever the menu setting says now.
    const context_key key = gl_context::current_native_context();
    std::lock_guard<std::recursive_mutex> lock(mutex());
    release_orphans_locked(key);
}

void tex_manager::release_orphans_locked(context_key key)
{
    auto it = orphaned_framebuffers_.find(key);
    if (it == orphaned_framebuffers_.end())
        return;
    std::vector<std::unique_ptr<framebuffer_record>> records = std::move(it->second);
    orphaned_framebuffers_.erase(it);
    orphan_count_ -= records.size();
    for (auto& record : records)
        record->release_gl_objects();
}

void tex_manager::release_context()
{
    const context_key key = current_context_key();
    std::lock_guard<std::recursive_mutex> lock(mutex());
    auto it = context_framebuffers_.find(key);
    if (it != context_framebuffers_.end()) {
        const std::set<framebuffer_record*> records = it->second;
        for (framebuffer_record* record : records) {
            record->release_gl_objects();
            record->forget_registration();
        }
        context_framebuffers_.erase(key);
    }
    release_orphans_locked(gl_context::current_native_context());
    current_framebuffers_.erase(key);
}

// --- Texture list ---

void tex_manager::register_texture(texture* tex)
{
    if (!VESK_ASSERT(tex != 0))
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    registered_textures_.insert(tex);
    tex->registered_ = true;
}

void tex_manager::unregister_texture(texture* tex)
{
    if (!VESK_ASSERT(tex != 0))
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    registered_textures_.erase(tex);
    tex->registered_ = false;
}

std::vector<tex_manager::texture_entry> tex_manager::texture_list(bool rectangles_only)
{
    std::map<uint32_t, texture_entry> by_name;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        for (const texture* handle : registered_textures_) {
            const std::shared_ptr<shared_texture>& storage = handle->storage_;
            if (!storage || !storage->valid_)
                continue;
            if (rectangles_only && handle->target_ != GL_TEXTURE_RECTANGLE)
                continue;
            by_name[storage->id_] = texture_entry{storage->id_, handle->target_, storage->width_, storage->height_};
        }
    }
    std::vector<texture_entry> rows;
    rows.reserve(by_name.size());
    for (const auto& [name, entry] : by_name)
        rows.push_back(entry);
    return rows;
}

// --- Inspection ---

size_t tex_manager::pool_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return texture_pool_.size();
}

int64_t tex_manager::pool_bytes()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return pool_bytes_;
}

int64_t tex_manager::pool_limit()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return pool_limit_;
}

std::vector<uint32_t> tex_manager::pending_deletions()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return pending_deletions_;
}

size_t tex_manager::pbo_pool_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return pbo_pool_.size();
}

int64_t tex_manager::pbo_pool_bytes()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return pbo_pool_bytes_;
}

size_t tex_manager::framebuffer_count(context_key key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    auto it = context_framebuffers_.find(key);
    return it == context_framebuffers_.end() ? 0 : it->second.size();
}

size_t tex_manager::orphaned_framebuffer_count()
{
    return orphan_count_.load();
}

} // namespace vesk::gl
