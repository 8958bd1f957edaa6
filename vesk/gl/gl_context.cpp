#include "vesk/gl/gl_context.h"

#include "vesk/gl/tex_manager.h"

#include <GL/glew.h>

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_extensions.h"
#include "vesk/gl/gl_options.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/linux/native_window.h"
#include "vesk/gl/linux/software_swap_group.h"

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace vesk::gl {

namespace gl_context_detail {

std::atomic<int> live_count{0};

std::mutex& registry_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<uint32_t, gl_context*>& registry()
{
    static std::map<uint32_t, gl_context*>* contexts = new std::map<uint32_t, gl_context*>();
    return *contexts;
}

std::mutex hooks_mutex;
std::function<void()> on_first_init;
std::function<void()> on_last_context;

bool debug_output_on()
{
    return config_singleton::instance()->get_gl_options().debug_output_enabled;
}

std::string pointer_text(const void* pointer)
{
    std::ostringstream text;
    text << pointer;
    return text.str();
}

void GLAPIENTRY debug_message(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                              const GLchar* message, const void* user_data)
{
    gl_debug_callback(source, type, id, severity, length, message, user_data);
}

// Alpha bits of the default framebuffer's back buffer of the current context.
int current_alpha_bits()
{
    if (glGetFramebufferAttachmentParameteriv == nullptr)
        return 0;
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    if (previous != 0 && glBindFramebuffer != nullptr)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                          &bits);
    if (previous != 0 && glBindFramebuffer != nullptr)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous));
    return int(bits);
}

native_window* share_root()
{
    gl_window* main = gl_window_manager::instance()->main_window();
    return main != nullptr ? main->get_hwnd() : nullptr;
}

} // namespace gl_context_detail

gl_context::gl_context()
{
    gl_context_detail::live_count.fetch_add(1);
}

gl_context::~gl_context()
{
    if (gl_context_detail::live_count.fetch_sub(1) == 1) {
        std::function<void()> teardown;
        {
            std::lock_guard<std::mutex> lock(gl_context_detail::hooks_mutex);
            teardown = gl_context_detail::on_last_context;
        }
        if (teardown) {
            if (gl_context_detail::debug_output_on())
                log_info << log_module("gl.context") << "Singleton - cuda_manager - destruction" << log_end();
            teardown();
        }
    }
    destroy();
}

int gl_context::live_context_count()
{
    return gl_context_detail::live_count.load();
}

void gl_context::set_lifecycle_hooks(std::function<void()> on_first_init, std::function<void()> on_last_context)
{
    std::lock_guard<std::mutex> lock(gl_context_detail::hooks_mutex);
    gl_context_detail::on_first_init = std::move(on_first_init);
    gl_context_detail::on_last_context = std::move(on_last_context);
}

void gl_context::init(window_handle hwnd, bool vsync, int pixel_format, bool make_current)
{
    const gl_debug_output options = config_singleton::instance()->get_gl_options();
    const bool verbose = options.debug_output_enabled;
    native_context* previous = nullptr;
    bool created = false;
    if (hwnd != nullptr) {
        if (hglrc_ != nullptr)
            destroy();
        hwnd_ = hwnd;
        hdc_ = hwnd;
        context_config config = native::requested_config();
        if (pixel_format >= 0) {
            bool floating_point = false;
            if (!native::describe_frame_buffer_config(pixel_format, config, floating_point)) {
                log_error << log_module("gl.context") << "init() : SetPixelFormat failed : unknown pixel format "
                          << pixel_format << log_end();
                config = native::requested_config();
            } else if (floating_point) {
                log_error << log_module("gl.context")
                          << "init() : SetPixelFormat failed : floating-point window pixel formats are not available "
                             "through the window layer; the window gets 8-bit colour"
                          << log_end();
                config.red = config.green = config.blue = config.alpha = 8;
            }
        }
        previous = native::current_context();
        {
            std::lock_guard<std::recursive_mutex> lock(gl_window_manager::instance()->registry_mutex());
            hglrc_ = native::create_context(hwnd, config, worker_, gl_context_detail::share_root());
        }
        if (hglrc_ != nullptr) {
            if (hglrc_->generic)
                log_warning << log_module("gl.context") << "Could not activate full OpenGL context ; using generic one."
                            << log_end();
            if (verbose)
                log_info << log_module("gl.context")
                         << "OPENGL New Context : " << gl_context_detail::pointer_text(hglrc_) << log_end();
            const bool ok = native::make_current(hglrc_);
            VESK_ASSERT(ok, "Could not activate OpenGL context.");
            created = ok;
        } else {
            log_error << log_module("gl.context")
                      << "init() : no GL context could be created on the window: " << native::last_error() << log_end();
        }
    }

    if (created) {
        init_glew();
        GLint major = 0;
        GLint minor = 0;
        GLint profile = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        major_version_ = major;
        minor_version_ = minor;
        core_profile_ = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
        if (verbose && !hglrc_->generic)
            log_info << log_module("gl.context") << "Activated OpenGL " << int(major) << "." << int(minor)
                     << (options.debug_context ? " (Debug)" : "") << " context." << log_end();

        const int alpha_bits = gl_context_detail::current_alpha_bits();
        assert_check(alpha_bits > 0, "active_pfd.cAlphaBits > 0", __FILE__, __LINE__, nullptr);
        if (alpha_bits <= 0)
            log_error << log_module("gl.context") << "init() - failed to find a context with *any* alpha bits - "
                      << log_end();
        if (alpha_bits < 8)
            log_warning << log_module("gl.context") << "init() - limited alpha support. Only " << alpha_bits
                        << " bits of alpha are available for the selected context." << log_end();
        if (verbose)
            log_info << log_module("gl.context") << "GL Context Alpha Bits: " << alpha_bits << log_end();

        if (options.debug_context) {
            glEnable(GL_DEBUG_OUTPUT);
            // The message then arrives on the thread that made the faulty call, right after it.
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
            if (VESK_ASSERT(glDebugMessageControl != nullptr, "Could not retrieve address of glDebugMessageControl()."))
                glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
            if (VESK_ASSERT(glDebugMessageCallback != nullptr,
                            "Could not retrieve address of glDebugMessageCallback()."))
                glDebugMessageCallback(gl_context_detail::debug_message, this);
        }
        options.apply();
        std::function<void()> first_init;
        {
            std::lock_guard<std::mutex> lock(gl_context_detail::hooks_mutex);
            first_init = gl_context_detail::on_first_init;
        }
        if (first_init)
            first_init();
    }

    load_entry_points();
    if (created)
        set_vsync(vsync);

    // Which context the thread keeps: decided last, so that the steps above acted on the new context.
    if (created) {
        if (make_current) {
            if (verbose)
                log_info << log_module("gl.context") << "Context : " << gl_context_detail::pointer_text(hglrc_)
                         << " - make current upon creation" << log_end();
            this->make_current();
        } else if (previous != nullptr) {
            if (verbose)
                log_info << log_module("gl.context")
                         << "Original Context : " << gl_context_detail::pointer_text(previous)
                         << " - make current upon creation" << log_end();
            native::make_current(previous);
        } else {
            // Nothing was current before and nobody asked for this one: nothing stays current, so the
            // thread's record (no context) stays true.
            native::make_current(nullptr);
        }
    }
}

void gl_context::load_entry_points()
{
    swap_interval_ = nullptr;
    get_swap_interval_ = nullptr;
    query_max_swap_groups_ =
        reinterpret_cast<query_max_swap_groups_proc>(software_swap_group::get_proc_address("wglQueryMaxSwapGroupsNV"));
    join_swap_group_nv_ =
        reinterpret_cast<join_swap_group_proc>(software_swap_group::get_proc_address("wglJoinSwapGroupNV"));
    query_swap_group_nv_ =
        reinterpret_cast<query_swap_group_proc>(software_swap_group::get_proc_address("wglQuerySwapGroupNV"));
    bind_swap_barrier_nv_ =
        reinterpret_cast<bind_swap_barrier_proc>(software_swap_group::get_proc_address("wglBindSwapBarrierNV"));
    query_frame_count_nv_ =
        reinterpret_cast<query_frame_count_proc>(software_swap_group::get_proc_address("wglQueryFrameCountNV"));
    reset_frame_count_nv_ =
        reinterpret_cast<reset_frame_count_proc>(software_swap_group::get_proc_address("wglResetFrameCountNV"));
    if (!query_max_swap_groups_ || !join_swap_group_nv_ || !query_swap_group_nv_ || !bind_swap_barrier_nv_ ||
        !query_frame_count_nv_ || !reset_frame_count_nv_)
        log_error << log_module("gl.context") << "Failed to load WGL_NV_swap_group extension" << log_end();
    if (has_wgl_extension("WGL_EXT_swap_control")) {
        swap_interval_ =
            reinterpret_cast<swap_interval_proc>(software_swap_group::get_proc_address("wglSwapIntervalEXT"));
        get_swap_interval_ =
            reinterpret_cast<get_swap_interval_proc>(software_swap_group::get_proc_address("wglGetSwapIntervalEXT"));
        VESK_ASSERT(swap_interval_ != nullptr, "__wglewSwapIntervalEXT != 0");
        VESK_ASSERT(get_swap_interval_ != nullptr, "__wglewGetSwapIntervalEXT != 0");
    }
}

int gl_context::choose_pixel_format(window_handle hwnd, int context_type)
{
    hwnd_ = hwnd;
    hdc_ = hwnd;
    if (context_type == context_type_multisample && !gl_extension_supported("WGL_ARB_multisample"))
        return -1;
    if (!native::is_available())
        return -1;
    const int format = native::choose_frame_buffer_config(context_type);
    if (format >= 0) {
        if (gl_context_detail::debug_output_on())
            log_info << log_module("gl.context") << "OPENGL Found pixel_format: " << format
                     << " for context_type: " << context_type << log_end();
        return format;
    }
    log_info << log_module("gl.context")
             << "OPENGL FAILED to find a suitable pixel_format for context_type: " << context_type << log_end();
    return -1;
}

int choose_pixel_format_for_type(int context_type)
{
    const bool verbose = gl_context_detail::debug_output_on();
    if (verbose)
        log_info << log_module("gl.context") << "OpenGL initializing GL Window type : " << context_type << log_end();
    if (context_type == context_type_default)
        return -1;
    // Hidden: the window system answers the question without showing anything.
    gl_window dummy("dummy window", 0, 0, 1920, 1080, ws_popup | ws_clipsiblings | ws_clipchildren, false);
    if (!dummy.is_created())
        return -1;
    const int format = dummy.get_context()->choose_pixel_format(dummy.get_hwnd(), context_type);
    if (verbose)
        log_info << log_module("gl.context") << "GL pix format: " << format << log_end();
    dummy.destroy();
    return format;
}

bool gl_context::share_lists(gl_context_base* other)
{
    if (other == nullptr || hglrc_ == nullptr || other->get_hglrc() == nullptr)
        return false;
    return native::same_share_group(hglrc_, other->get_hglrc());
}

void gl_context::destroy()
{
    if (hglrc_ != nullptr) {
        bool current_here = false;
        {
            std::lock_guard<std::mutex> lock(gl_context_detail::registry_mutex());
            auto& contexts = gl_context_detail::registry();
            auto it = contexts.find(current_thread_id());
            current_here = it != contexts.end() && it->second == this;
            // No thread keeps a record of a context that is gone.
            for (auto entry = contexts.begin(); entry != contexts.end();)
                entry =
                    entry->second == this && !(current_here && entry == it) ? contexts.erase(entry) : std::next(entry);
        }
        if (current_here) {
            // Framebuffer objects live in this context only: release them while it is still current.
            if (tex_manager::exists())
                tex_manager::instance()->release_context();
            release_current();
        }
        // A surface whose context is gone never swaps again: nobody of its group may wait for it.
        software_swap_group::forget(hglrc_->surface);
        native::delete_context(hglrc_);
    }
    hwnd_ = nullptr;
    hdc_ = nullptr;
    hglrc_ = nullptr;
    in_swap_group_ = false;
    bound_to_barrier_ = false;
}

bool gl_context::make_current()
{
    if (hglrc_ == nullptr || !native::make_current(hglrc_)) {
        assert_check(false, "0", __FILE__, __LINE__, nullptr);
        log_error << log_module("gl.context") << "make_current : wglMakeCurrent() failed : "
                  << (hglrc_ == nullptr ? std::string("the context does not exist") : native::last_error())
                  << log_end();
        return false;
    }
    if (hdc_ != nullptr && hdc_->swap_interval_pending) {
        hdc_->swap_interval_pending = false;
        native::apply_swap_interval(hdc_->swap_interval);
    }
    std::lock_guard<std::mutex> lock(gl_context_detail::registry_mutex());
    gl_context_detail::registry()[current_thread_id()] = this;
    return true;
}

bool gl_context::release_current()
{
    if (!native::make_current(nullptr)) {
        log_error << log_module("gl.context")
                  << "release_current : wglMakeCurrent( NULL , NULL ) failed : " << native::last_error() << log_end();
        return false;
    }
    std::lock_guard<std::mutex> lock(gl_context_detail::registry_mutex());
    gl_context_detail::registry().erase(current_thread_id());
    return true;
}

gl_context* gl_context::get_current_context()
{
    std::lock_guard<std::mutex> lock(gl_context_detail::registry_mutex());
    auto& contexts = gl_context_detail::registry();
    auto it = contexts.find(current_thread_id());
    return it != contexts.end() ? it->second : nullptr;
}

context_handle gl_context::current_native_context()
{
    return native::current_context();
}

gl_context* gl_context::create_worker_context(int context_type)
{
    auto* windows = gl_window_manager::instance();
    std::lock_guard<std::recursive_mutex> lock(windows->registry_mutex());
    gl_window* main = windows->main_window();
    if (main == nullptr || !main->is_created())
        return nullptr;
    auto* worker = new gl_context();
    worker->worker_ = true;
    worker->init(main->get_hwnd(), false, choose_pixel_format_for_type(context_type), false);
    main->get_context()->share_lists(worker);
    return worker;
}

bool gl_context::swap_buffers()
{
    if (hdc_ == nullptr || hglrc_ == nullptr) {
        log_error << log_module("gl.context") << "swap_buffers : SwapBuffers() failed : the context has no surface"
                  << log_end();
        return false;
    }
    device_context surface = hglrc_->surface;
    if (in_swap_group_)
        software_swap_group::before_swap(surface);
    if (!native::swap_buffers(surface)) {
        log_error << log_module("gl.context") << "swap_buffers : SwapBuffers() failed : " << native::last_error()
                  << log_end();
        return false;
    }
    software_swap_group::after_swap(surface);
    return true;
}

bool gl_context::get_vsync()
{
    return get_swap_interval_ != nullptr && hglrc_ != nullptr && get_swap_interval_(hglrc_->surface) > 0;
}

bool gl_context::set_vsync(bool on)
{
    if (swap_interval_ == nullptr || hglrc_ == nullptr)
        return false;
    native_window* surface = hglrc_->surface;
    native_context* current = native::current_context();
    if (current != hglrc_)
        surface->swap_interval_pending = true;
    return swap_interval_(surface, on ? 1 : 0);
}

// The swap group acts on the surface the context draws to (a worker's is its own hidden one).
bool gl_context::join_swap_group(uint32_t group)
{
    in_swap_group_ = false;
    bound_to_barrier_ = false;
    device_context surface = hglrc_ != nullptr ? hglrc_->surface : hdc_;
    uint32_t max_groups = 0;
    uint32_t max_barriers = 0;
    if (query_max_swap_groups_ != nullptr && !query_max_swap_groups_(surface, &max_groups, &max_barriers)) {
        log_error << log_module("gl.context")
                  << "Failed to query max swap group : function wglQueryMaxSwapGroupsNV call failed" << log_end();
        return false;
    }
    log_info << log_module("gl.context") << "JoinSwapGroup : " << group << log_end();
    log_info << log_module("gl.context") << "max_groups : " << max_groups << " - max_barriers : " << max_barriers
             << log_end();
    if (group > max_groups) {
        log_error << log_module("gl.context") << "Failed to join swap group : invalid group " << log_end();
        return false;
    }
    if (join_swap_group_nv_ == nullptr || !join_swap_group_nv_(surface, group)) {
        log_error << log_module("gl.context") << "Failed to join swap group : function wglJoinSwapGroupNV call failed "
                  << log_end();
        return false;
    }
    uint32_t joined = 0;
    uint32_t barrier = 0;
    query_swap_group(joined, barrier);
    log_info << log_module("gl.context") << "Group : " << joined << " - Barrier:" << barrier << log_end();
    in_swap_group_ = joined != 0;
    bound_to_barrier_ = barrier != 0;
    return true;
}

bool gl_context::bind_swap_barrier(uint32_t group, uint32_t barrier)
{
    bound_to_barrier_ = false;
    device_context surface = hglrc_ != nullptr ? hglrc_->surface : hdc_;
    uint32_t max_groups = 0;
    uint32_t max_barriers = 0;
    if (query_max_swap_groups_ == nullptr || !query_max_swap_groups_(surface, &max_groups, &max_barriers)) {
        log_error << log_module("gl.context")
                  << "Failed to query max group: function wglQueryMaxSwapGroupsNV call failed" << log_end();
        return false;
    }
    log_info << log_module("gl.context") << "Max Swap Group : " << max_groups
             << " - Max Swap Barrier : " << max_barriers << log_end();
    if (barrier > max_barriers) {
        log_error << log_module("gl.context") << "Failed to bind swap group to barrier : invalid barrier" << log_end();
        return false;
    }
    if (bind_swap_barrier_nv_ == nullptr || !bind_swap_barrier_nv_(group, barrier)) {
        log_error << log_module("gl.context")
                  << "Failed to bind swap group to barrier : function wglBindSwapBarrierNV call failed" << log_end();
        return false;
    }
    uint32_t joined = 0;
    uint32_t bound = 0;
    query_swap_group(joined, bound);
    log_info << log_module("gl.context") << "Group : " << joined << " - Barrier:" << bound << log_end();
    in_swap_group_ = joined != 0;
    bound_to_barrier_ = bound != 0;
    return true;
}

bool gl_context::query_swap_group(uint32_t& group, uint32_t& barrier)
{
    device_context surface = hglrc_ != nullptr ? hglrc_->surface : hdc_;
    if (query_swap_group_nv_ == nullptr || !query_swap_group_nv_(surface, &group, &barrier)) {
        log_error << log_module("gl.context") << "Failed to query swap group : function wglQuerySwapGroupNV call failed"
                  << log_end();
        return false;
    }
    return true;
}

bool gl_context::query_frame_count(uint32_t& count)
{
    device_context surface = hglrc_ != nullptr ? hglrc_->surface : hdc_;
    if (query_frame_count_nv_ == nullptr || !query_frame_count_nv_(surface, &count)) {
        log_error << log_module("gl.context")
                  << "Failed to query frame count : function wglQueryFrameCountNV call failed" << log_end();
        return false;
    }
    return true;
}

bool gl_context::reset_frame_count()
{
    device_context surface = hglrc_ != nullptr ? hglrc_->surface : hdc_;
    if (reset_frame_count_nv_ == nullptr || !reset_frame_count_nv_(surface)) {
        log_error << log_module("gl.context")
                  << "Failed to reset frame count : function wglResetFrameCountNV call failed" << log_end();
        return false;
    }
    return true;
}

} // namespace vesk::gl
