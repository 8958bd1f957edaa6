#include "vesk/gl/framebuffer_record.h"

#include "vesk/core/assert.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture.h"

#include <GL/glew.h>

namespace vesk::gl {

void framebuffer_record::init(int32_t samples, bool shared)
{
    shared_ = shared;
    samples_ = samples;
    fbo_ = 0;
    draw_fbo_ = 0;
    saved_read_binding_ = 0;
    saved_draw_binding_ = 0;
    previous_ = nullptr;
    is_bound_ = false;
    width_ = 0;
    height_ = 0;
    renderbuffer_ready_.fill(false);
    renderbuffers_.fill(0);
    viewport_.fill(0);
    viewport_stack_.clear();
}

void framebuffer_record::set_registration(context_handle key, bool track)
{
    key_ = key;
    track_ = track;
    if (track_ && !registered_) {
        tex_manager::instance()->register_framebuffer(key_, this);
        registered_ = true;
    }
}

void framebuffer_record::bind()
{
    if (!VESK_ASSERT(!is_bound_))
        return;
    tex_manager* manager = tex_manager::instance();
    // Objects of framebuffers destroyed on other threads are released here, in their own context.
    manager->release_orphaned_framebuffers();
    if (fbo_ == 0 || draw_fbo_ == 0) {
        if (samples_ > 0) {
            GLuint names[2] = {0, 0};
            glGenFramebuffers(2, names);
            fbo_ = names[0];
            draw_fbo_ = names[1];
        } else {
            glGenFramebuffers(1, &fbo_);
            draw_fbo_ = fbo_;
        }
        // A context released by the texture manager dropped the record from its set: enter it again now
        // that it owns objects there.
        if (track_ && !registered_)
            set_registration(key_, track_);
    }
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved_read_binding_);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved_draw_binding_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
    is_bound_ = true;
    if (shared_) {
        previous_ = manager->bound_framebuffer();
        manager->set_bound_framebuffer(this);
    }
}

void framebuffer_record::unbind()
{
    if (!VESK_ASSERT(is_bound_))
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved_read_binding_));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(saved_draw_binding_));
    is_bound_ = false;
    saved_read_binding_ = 0;
    saved_draw_binding_ = 0;
    if (shared_) {
        tex_manager::instance()->set_bound_framebuffer(previous_);
        previous_ = nullptr;
    }
}

void framebuffer_record::attach_texture(const texture& tex, int32_t attachment, int32_t layer)
{
    if (!VESK_ASSERT(is_bound_ && tex.is_valid() && attachment < max_color_attachments) ||
        !VESK_ASSERT(attachment >= 0))
        return;
    if (tex.width() != width_ || tex.height() != height_) {
        width_ = tex.width();
        height_ = tex.height();
        renderbuffer_ready_.fill(false);
    }
    const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(attachment);
    if (samples_ > 0) {
        ensure_color_renderbuffer(attachment, tex.storage() ? tex.get_internal_format() : GL_BGRA);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, tex.get_target(), tex.get_id(), 0);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER,
                                  renderbuffers_[static_cast<size_t>(attachment)]);
    } else if (tex.type() == texture::kind_3d) {
        glFramebufferTexture3D(GL_FRAMEBUFFER, point, tex.get_target(), tex.get_id(), 0, layer);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, tex.get_target(), tex.get_id(), 0);
    }
}

void framebuffer_record::ensure_color_renderbuffer(int32_t index, int32_t internal_format)
{
    VESK_ASSERT(index < max_renderbuffers);
    if (index < 0 || index >= max_renderbuffers || renderbuffer_ready_[static_cast<size_t>(index)])
        return;
    GLuint& name = renderbuffers_[static_cast<size_t>(index)];
    if (name == 0)
        glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, static_cast<GLenum>(internal_format), width_, height_);
    renderbuffer_ready_[static_cast<size_t>(index)] = true;
}

void framebuffer_record::attach_depth_buffer()
{
    if (!VESK_ASSERT(is_bound_))
        return;
    GLuint& name = renderbuffers_[depth_renderbuffer];
    if (!renderbuffer_ready_[depth_renderbuffer]) {
        if (name == 0)
            glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width_, height_);
        renderbuffer_ready_[depth_renderbuffer] = true;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name);
}

void framebuffer_record::detach(int32_t attachment)
{
    if (!VESK_ASSERT(is_bound_ && attachment < max_color_attachments) || !VESK_ASSERT(attachment >= 0))
        return;
    const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(attachment);
    if (samples_ > 0) {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, 0);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    }
}

void framebuffer_record::detach_depth_buffer()
{
    if (!VESK_ASSERT(is_bound_))
        return;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
}

void framebuffer_record::resolve_direct()
{
    if (samples_ <= 0)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
}

void framebuffer_record::push_viewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glGetIntegerv(GL_VIEWPORT, viewport_.data());
    viewport_stack_.push_back(viewport_);
    viewport_ = {x, y, width, height};
    glViewport(x, y, width, height);
}

void framebuffer_record::pop_viewport()
{
    if (!VESK_ASSERT(!viewport_stack_.empty(), "framebuffer::pop_viewport : no viewport was pushed"))
        return;
    viewport_ = viewport_stack_.back();
    viewport_stack_.pop_back();
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

void framebuffer_record::release_gl_objects()
{
    if (fbo_ == 0 || draw_fbo_ == 0)
        return;
    glDeleteFramebuffers(1, &fbo_);
    if (samples_ > 0)
        glDeleteFramebuffers(1, &draw_fbo_);
    glDeleteRenderbuffers(max_renderbuffers, renderbuffers_.data());
    renderbuffer_ready_.fill(false);
    renderbuffers_.fill(0);
    if (shared_) {
        tex_manager* manager = tex_manager::instance();
        manager->forget_bound_framebuffer(key_, this);
        manager->forget_bound_framebuffer(tex_manager::current_context_key(), this);
    }
    fbo_ = 0;
    draw_fbo_ = 0;
    saved_read_binding_ = 0;
    saved_draw_binding_ = 0;
    previous_ = nullptr;
    is_bound_ = false;
    width_ = 0;
    height_ = 0;
}

} // namespace vesk::gl
