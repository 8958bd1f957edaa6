#include "vesk/gl/framebuffer.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture.h"

#include <cstdio>

namespace vesk::gl {

namespace framebuffer_detail {
constexpr int per_context_setting = 66;
} // namespace framebuffer_detail

framebuffer::framebuffer(int32_t samples, bool shared)
{
    own_.init(samples, shared);
    own_.set_registration(tex_manager::current_context_key(), shared);
}

framebuffer::~framebuffer()
{
    const context_handle current = gl_context::current_native_context();
    tex_manager* manager = tex_manager::instance();
    {
        std::lock_guard<std::mutex> lock(per_context_mutex_);
        for (auto& [context, record] : per_context_) {
            if (record->is_registered())
                manager->unregister_framebuffer(record->registration_key(), record.get());
            if (context == current)
                record->release_gl_objects();
            else if (record->read_object() != 0)
                manager->adopt_orphaned_framebuffer(context, std::move(record));
        }
        per_context_.clear();
    }
    own_.release_gl_objects();
    if (own_.is_registered())
        manager->unregister_framebuffer(own_.registration_key(), &own_);
}

framebuffer_record* framebuffer::for_current_context()
{
    if (!config_singleton::get_menu_setting(framebuffer_detail::per_context_setting))
        return &own_;
    const context_handle context = gl_context::current_native_context();
    std::lock_guard<std::mutex> lock(per_context_mutex_);
    std::unique_ptr<framebuffer_record>& record = per_context_[context];
    if (!record) {
        if (config_singleton::instance()->get_gl_options().debug_output_enabled) {
            char text[32];
            std::snprintf(text, sizeof(text), "%p", static_cast<void*>(context));
            log_info << log_module("gl") << "New FB for context id : " << text << log_end();
        }
        record = std::make_unique<framebuffer_record>();
        record->init(own_.samples(), own_.is_shared());
        // Every per-context record is entered under its own context, so that the context's release
        // reaches it.
        record->set_registration(context, true);
    }
    return record.get();
}

void framebuffer::bind()
{
    for_current_context()->bind();
}

void framebuffer::unbind()
{
    for_current_context()->unbind();
}

void framebuffer::attach(const texture& tex, int32_t attachment, int32_t layer)
{
    for_current_context()->attach_texture(tex, attachment, layer);
}

void framebuffer::attach_depth_buffer()
{
    for_current_context()->attach_depth_buffer();
}

void framebuffer::detach(int32_t attachment)
{
    for_current_context()->detach(attachment);
}

void framebuffer::detach_depth_buffer()
{
    for_current_context()->detach_depth_buffer();
}

void framebuffer::resolve()
{
    for_current_context()->resolve_direct();
}

void framebuffer::push_viewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    for_current_context()->push_viewport(x, y, width, height);
}

void framebuffer::pop_viewport()
{
    for_current_context()->pop_viewport();
}

void framebuffer::release_context_objects()
{
    for_current_context()->release_gl_objects();
}

bool framebuffer::is_bound()
{
    return for_current_context()->is_bound();
}

void framebuffer::resolve_direct()
{
    own_.resolve_direct();
}

void framebuffer::release_gl_objects()
{
    own_.release_gl_objects();
}

size_t framebuffer::context_count()
{
    std::lock_guard<std::mutex> lock(per_context_mutex_);
    return per_context_.size();
}

} // namespace vesk::gl
