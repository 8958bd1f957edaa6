#pragma once

#include "vesk/gl/framebuffer_record.h"
#include "vesk/gl/gl_window_messages.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vesk::gl {

class texture;

// Renders into textures: up to eight colour attachments, optional multisampling through renderbuffers
// with a resolve step, a depth renderbuffer, and a viewport stack.
//
// While the menu setting "Thread-safe Framebuffers" is on (the default), each GL context that uses the
// framebuffer gets a record of its own, made at its first use there and entered in the texture manager's
// set of that context (so release_context reaches it). With the setting off every context uses the
// framebuffer's own record. When the framebuffer is destroyed, the record of the current context is
// released at once; the records of other contexts are handed to the texture manager and released in
// their own context (at its next framebuffer bind or release_context), never in a context that did not
// make them.
//
// Threads: the render threads and the main thread may each use the framebuffer through their own
// context's record; the map of records is locked. One record is bound by one thread at a time.
// Destroy the framebuffer when no thread draws with it.
class framebuffer {
public:
    static constexpr int32_t max_color_attachments = framebuffer_record::max_color_attachments;
    static constexpr int32_t max_renderbuffers = framebuffer_record::max_renderbuffers;

    // A shared framebuffer is entered in the texture manager's tables and tracked as bound.
    explicit framebuffer(int32_t samples = 0, bool shared = true);
    ~framebuffer();
    framebuffer(const framebuffer&) = delete;
    framebuffer& operator=(const framebuffer&) = delete;

    // The record of the calling thread's context (the own record while "Thread-safe Framebuffers" is
    // off), made on first use; "New FB for context id : " is logged then while GL debug output is on.
    framebuffer_record* for_current_context();

    // These work on the record of the calling thread's context.
    void bind();
    void unbind();
    void attach(const texture& tex, int32_t attachment, int32_t layer = 0);
    void attach_depth_buffer();
    void detach(int32_t attachment);
    void detach_depth_buffer();
    void resolve();
    void push_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void pop_viewport();
    void release_context_objects();
    bool is_bound();

    // These work on the framebuffer's own record.
    void resolve_direct();
    void release_gl_objects();
    int32_t samples() const { return own_.samples(); }
    framebuffer_record& own_record() { return own_; }

    // Number of per-context records.
    size_t context_count();

private:
    framebuffer_record own_;
    std::mutex per_context_mutex_;
    std::map<context_handle, std::unique_ptr<framebuffer_record>> per_context_;
};

} // namespace vesk::gl
