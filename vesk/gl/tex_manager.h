#pragma once

#include "vesk/core/singleton.h"
#include "vesk/gl/gl_window_messages.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vesk::gl {

class framebuffer_record;
class pbo_buffers;
class shared_texture;
class texture;

// The texture manager: where the GL names of released managed texture storages go, and the other
// process-wide tables of textures, pixel buffers and framebuffers.
//
//   recycle pool ........ released 2D and rectangle storages kept for re-use by exact shape, oldest first,
//                         at most 2 GiB; get_recycled takes the oldest exact match
//   deletion list ....... names waiting for gc_release, which the main thread runs once per frame
//   pixel-buffer pool ... released pbo_buffers sets, at most 2 GiB
//   framebuffer tables .. per context key: the framebuffer records made there, the one bound last, and
//                         the records of destroyed framebuffers waiting to be released in their context
//   texture list ........ the managed handles with a GL name (the texture list panel shows them)
//
// The context key is the calling thread's current GL context while the menu setting "Thread-safe
// Framebuffers" is on, and null otherwise (all contexts share one entry).
//
// Threads: every operation from any thread, under one process-wide recursive mutex (recursive because
// releasing a pooled storage re-enters the manager). Only gc_release deletes texture names, on the main
// thread with its context current; the records of a context's framebuffers are released only in that
// context.
class tex_manager : public singleton<tex_manager> {
    friend class singleton<tex_manager>;

public:
    using context_key = context_handle;

    static constexpr int64_t default_pool_limit = 0x80000000LL;

    // One row of the texture list: a managed handle with a GL name.
    struct texture_entry {
        uint32_t name = 0;
        uint32_t target = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // Recursive: dropping a pooled storage under it runs the storage's release (release_managed), which
    // takes it again, as the flushes called by release_managed and the destructor do.
    static std::recursive_mutex& mutex();
    // The key of the calling thread (see above).
    static context_key current_context_key();

    // --- Storages ---
    // The release of a managed storage by its last holder (shared_texture::destroy): into the pool when
    // it is recyclable, recycling is on and its target is neither 1D nor 3D; otherwise its name joins the
    // deletion list. With recycling off the pool is emptied as well.
    void release_managed(const shared_texture& storage);
    // A new record with every field of the released storage joins the back of the pool; then the oldest
    // entries leave (to the deletion list) while the pool holds more than its limit.
    void recycle(const shared_texture& storage);
    // The oldest pooled storage whose width, height, depth, internal format and target all equal the
    // request, taken out of the pool; empty when none.
    std::shared_ptr<shared_texture> get_recycled(int32_t width, int32_t height, int32_t depth, int32_t internal_format,
                                                 uint32_t target);
    // Empties the pool; every pooled name goes to the deletion list.
    void flush_recycled();
    // Adds a name to the deletion list unless it is already there.
    void queue_deletion(uint32_t name);
    // Main thread, once per frame, with its context current: one glDeleteTextures of every listed name
    // (scope "tex_manager::GC-release"); no GL call when the list is empty.
    void gc_release();

    bool is_recycling_enabled();
    // Follows the menu setting "Tex Cache Recycler" (the configuration calls it).
    void set_recycling_enabled(bool enabled);

    // --- Pixel-buffer sets ---
    // With "Tex Cache Recycler" on, the oldest pooled set of that size and count; otherwise, or when none
    // matches, a new set (GL buffers made under the lock).
    std::shared_ptr<pbo_buffers> get_pbo_buffers(int32_t size, int32_t count);
    // Appends a set to the pool; the oldest leave while the pool holds more than its limit.
    void recycle_pbo_buffers(std::shared_ptr<pbo_buffers> buffers);
    // Empties the pixel-buffer pool (each set nobody else holds deletes its buffers).
    void flush_pbo_pool();

    // --- Framebuffer tables ---
    // The record bound last with the calling thread's key; null when none.
    framebuffer_record* bound_framebuffer();
    void set_bound_framebuffer(framebuffer_record* record);
    // Clears the bound entry of a key when it is this record.
    void forget_bound_framebuffer(context_key key, framebuffer_record* record);
    // Enters a record in, or removes it from, the set of a key.
    void register_framebuffer(context_key key, framebuffer_record* fb);
    void unregister_framebuffer(context_key key, framebuffer_record* fb);
    // Takes over the record of a destroyed framebuffer whose GL objects belong to another context: they
    // are released in that context, at its next framebuffer bind or release_context.
    void adopt_orphaned_framebuffer(context_key key, std::unique_ptr<framebuffer_record> record);
    // Releases the orphaned records of the calling thread's current context (cheap when there are none).
    void release_orphaned_framebuffers();
    // With the context about to go away current: releases the GL objects of every framebuffer record of
    // the calling thread's key (and its orphans), then forgets the key.
    void release_context();

    // --- Texture list ---
    void register_texture(texture* tex);
    void unregister_texture(texture* tex);
    // The registered handles whose storage has a name, one row per name in ascending name order (a later
    // handle of one name replaces an earlier one); rectangle textures only when rectangles_only.
    std::vector<texture_entry> texture_list(bool rectangles_only = true);

    // --- Inspection ---
    size_t pool_count();
    int64_t pool_bytes();
    int64_t pool_limit();
    std::vector<uint32_t> pending_deletions();
    size_t pbo_pool_count();
    int64_t pbo_pool_bytes();
    size_t framebuffer_count(context_key key);
    size_t orphaned_framebuffer_count();

private:
    tex_manager();
    ~tex_manager();

    void release_orphans_locked(context_key key);

    std::set<texture*> registered_textures_;
    std::map<context_key, std::set<framebuffer_record*>> context_framebuffers_;
    std::map<context_key, framebuffer_record*> current_framebuffers_;
    std::map<context_key, std::vector<std::unique_ptr<framebuffer_record>>> orphaned_framebuffers_;
    std::atomic<size_t> orphan_count_{0};
    std::vector<uint32_t> pending_deletions_;
    bool recycling_enabled_ = true;
    std::list<std::shared_ptr<shared_texture>> texture_pool_;
    int64_t pool_limit_ = default_pool_limit;
    int64_t pool_bytes_ = 0;
    std::list<std::shared_ptr<pbo_buffers>> pbo_pool_;
    int64_t pbo_pool_limit_ = default_pool_limit;
    int64_t pbo_pool_bytes_ = 0;
};

} // namespace vesk::gl
