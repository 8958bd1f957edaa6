#pragma once

#include "vesk/gl/gl_window_messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::gl {

class texture;

// The GL state of a framebuffer in one GL context: a pair of framebuffer objects (one name used for both
// when single-sampled), up to eight multisampled colour renderbuffers and a depth renderbuffer, the
// bindings found at bind time, and a stack of saved viewports. GL framebuffer objects are not shared
// between contexts, so a framebuffer keeps one record per context that uses it (see framebuffer).
//
// A shared record takes part in the texture manager's tables: while bound it is the bound framebuffer of
// its context key, and previous_ holds the one it displaced.
//
// Threads: a record is used only by threads of the context it belongs to (one at a time); the texture
// manager's tables are touched under its lock.
class framebuffer_record {
public:
    static constexpr int32_t max_color_attachments = 8;
    static constexpr int32_t max_renderbuffers = 10;
    static constexpr int32_t depth_renderbuffer = 9;

    framebuffer_record() = default;
    framebuffer_record(const framebuffer_record&) = delete;
    framebuffer_record& operator=(const framebuffer_record&) = delete;

    // Stores samples and shared and zeroes everything else.
    void init(int32_t samples, bool shared);

    // Creates the names on first use, saves the read and draw bindings and binds the pair (read object to
    // GL_READ_FRAMEBUFFER, draw object to GL_DRAW_FRAMEBUFFER). Reported and skipped when already bound.
    void bind();
    // Restores the saved bindings. Reported and skipped when not bound.
    void unbind();
    // Attaches a texture as colour attachment 0 to 7 (a texture of a new size re-makes every
    // renderbuffer at its next use). Multisampled: the texture on the read object, a renderbuffer of its
    // internal format on the draw object (drawing goes there, resolve_direct copies it into the texture).
    void attach_texture(const texture& tex, int32_t attachment, int32_t layer);
    // Multisampled storage of the current size for renderbuffer index, unless it already has it; the
    // renderbuffer stays bound.
    void ensure_color_renderbuffer(int32_t index, int32_t internal_format);
    // A GL_DEPTH_COMPONENT24 renderbuffer of the current size (once per size) on GL_DEPTH_ATTACHMENT.
    void attach_depth_buffer();
    void detach(int32_t attachment);
    void detach_depth_buffer();
    // Multisampled: blits the draw object into the read object (colour, nearest), then rebinds the pair.
    void resolve_direct();
    // Saves the GL viewport on the stack and sets (x, y, width, height).
    void push_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
    // Restores the last saved viewport; reported and nothing done when the stack is empty.
    void pop_viewport();
    // Deletes the objects and renderbuffers (in the context current now: the caller makes sure it is the
    // record's own) and returns the record to its first state; the viewport stack stays.
    void release_gl_objects();

    bool is_bound() const { return is_bound_; }
    bool is_shared() const { return shared_; }
    int32_t samples() const { return samples_; }
    uint32_t read_object() const { return fbo_; }
    uint32_t draw_object() const { return draw_fbo_; }
    uint32_t renderbuffer(int32_t index) const { return renderbuffers_[static_cast<size_t>(index)]; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::array<int32_t, 4>& viewport() const { return viewport_; }
    size_t viewport_stack_size() const { return viewport_stack_.size(); }
    framebuffer_record* previous() const { return previous_; }

    // Where the record is entered in the texture manager's framebuffer sets (set by framebuffer).
    void set_registration(context_handle key, bool track);
    // Called by the texture manager when it drops the record from its sets.
    void forget_registration() { registered_ = false; }
    bool is_registered() const { return registered_; }
    context_handle registration_key() const { return key_; }

private:
    bool shared_ = false;
    int32_t samples_ = 0;
    uint32_t fbo_ = 0;
    uint32_t draw_fbo_ = 0;
    int32_t saved_read_binding_ = 0;
    int32_t saved_draw_binding_ = 0;
    framebuffer_record* previous_ = nullptr;
    bool is_bound_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::array<bool, max_renderbuffers> renderbuffer_ready_{};
    std::array<uint32_t, max_renderbuffers> renderbuffers_{};
    std::array<int32_t, 4> viewport_{};
    std::vector<std::array<int32_t, 4>> viewport_stack_;

    // The context key the record belongs to, whether it should be in that key's set, and whether it is.
    context_handle key_ = nullptr;
    bool track_ = false;
    bool registered_ = false;
};

} // namespace vesk::gl
