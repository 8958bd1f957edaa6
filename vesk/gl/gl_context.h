#pragma once

// One OpenGL context on the surface of a native window: the window's own context, or a worker context
// that shares every object (textures, buffers, display lists) with the first registered window's context.
//
// Threads: a context is current on at most one thread. make_current, release_current, swap_buffers,
// set_vsync and the swap-group operations run on the thread that uses the context; init and destroy on
// the thread that creates or ends it (create_worker_context from any thread: it holds the window
// registry's mutex). get_current_context from any thread (each thread sees its own entry).

#include "vesk/gl/gl_window_messages.h"

#include <cstdint>
#include <functional>

namespace vesk::gl {

// context_type: the pixel format a window or worker asks for.
//   0 the default descriptor (RGBA 8 bits, depth 16), 1 RGBA 8 bits with 4x multisampling,
//   2 RGBA 16-bit floating point, 3 RGB 10 bits with 2 bits of alpha, any other RGBA 8 bits.
inline constexpr int context_type_default = 0;
inline constexpr int context_type_multisample = 1;
inline constexpr int context_type_float16 = 2;
inline constexpr int context_type_rgb10_a2 = 3;

class gl_context_base {
public:
    virtual ~gl_context_base() = default;
    virtual void init(window_handle hwnd, bool vsync, int pixel_format, bool make_current) = 0;
    virtual int choose_pixel_format(window_handle hwnd, int context_type) = 0;
    virtual bool share_lists(gl_context_base* other) = 0;
    virtual void destroy() = 0;
    virtual bool join_swap_group(uint32_t group) = 0;
    virtual bool query_swap_group(uint32_t& group, uint32_t& barrier) = 0;
    virtual bool query_frame_count(uint32_t& count) = 0;
    virtual bool bind_swap_barrier(uint32_t group, uint32_t barrier) = 0;
    virtual bool reset_frame_count() = 0;
    virtual bool is_in_swap_group() const = 0;
    virtual bool is_bound_to_barrier() const = 0;
    virtual bool make_current() = 0;
    virtual bool release_current() = 0;
    virtual bool swap_buffers() = 0;
    virtual bool get_vsync() = 0;
    virtual bool set_vsync(bool on) = 0;
    virtual device_context get_hdc() const = 0;
    virtual context_handle get_hglrc() const = 0;
};

// The swap-control and swap-group entry points a context fetches at initialisation (null when missing).
using swap_interval_proc = bool (*)(device_context hdc, int interval);
using get_swap_interval_proc = int (*)(device_context hdc);
using query_max_swap_groups_proc = bool (*)(device_context hdc, uint32_t* max_groups, uint32_t* max_barriers);
using join_swap_group_proc = bool (*)(device_context hdc, uint32_t group);
using query_swap_group_proc = bool (*)(device_context hdc, uint32_t* group, uint32_t* barrier);
using bind_swap_barrier_proc = bool (*)(uint32_t group, uint32_t barrier);
using query_frame_count_proc = bool (*)(device_context hdc, uint32_t* count);
using reset_frame_count_proc = bool (*)(device_context hdc);

class gl_context : public gl_context_base {
public:
    gl_context();
    ~gl_context() override;
    gl_context(const gl_context&) = delete;
    gl_context& operator=(const gl_context&) = delete;

    // Creates the context on hwnd's surface with the version, profile and debug flag of the GL options;
    // pixel_format is an index from choose_pixel_format or -1 for the default descriptor. Success shows in
    // get_hglrc() being non-null. Afterwards the calling thread's current context is this one when
    // make_current is set, otherwise the one that was current before (or none): the registry of current
    // contexts always tells the truth.
    void init(window_handle hwnd, bool vsync, int pixel_format, bool make_current) override;
    // A pixel format index for context_type on hwnd's display; -1 when none fits.
    int choose_pixel_format(window_handle hwnd, int context_type) override;
    // True when both contexts exist and share their objects (every context of this layer is created in
    // the share group of the first registered window).
    bool share_lists(gl_context_base* other) override;
    // Releases (when current on the calling thread) and deletes the context; harmless when repeated.
    void destroy() override;

    // Swap groups and barriers: group and barrier 0 mean none. Enter frame lock with join_swap_group(1)
    // and bind_swap_barrier(1, 1); leave it with bind_swap_barrier(1, 0) and join_swap_group(0).
    bool join_swap_group(uint32_t group) override;
    bool query_swap_group(uint32_t& group, uint32_t& barrier) override;
    bool query_frame_count(uint32_t& count) override;
    bool bind_swap_barrier(uint32_t group, uint32_t barrier) override;
    bool reset_frame_count() override;
    bool is_in_swap_group() const override { return in_swap_group_; }
    bool is_bound_to_barrier() const override { return bound_to_barrier_; }

    bool make_current() override;
    bool release_current() override;
    bool swap_buffers() override;
    bool get_vsync() override;
    bool set_vsync(bool on) override;
    device_context get_hdc() const override { return hdc_; }
    context_handle get_hglrc() const override { return hglrc_; }

    // The version and profile the context really got (0.0 before init).
    int major_version() const { return major_version_; }
    int minor_version() const { return minor_version_; }
    bool is_core_profile() const { return core_profile_; }

    // The calling thread's context, as recorded by make_current and release_current; null when none.
    static gl_context* get_current_context();
    static gl_context* get_thread_context() { return get_current_context(); }
    // The native context current on the calling thread, whoever made it current; null when none. Per-context
    // records (framebuffer objects) use it as their key.
    static context_handle current_native_context();

    // A context for a worker thread, sharing with the first registered window's context, not current on
    // any thread; null when no window is registered. The caller makes it current on its worker, releases
    // it before the worker ends and deletes it.
    static gl_context* create_worker_context(int context_type);

    // Number of constructed and not yet destroyed contexts.
    static int live_context_count();

    // Hooks of services that live from the first initialised context to the last context (the CUDA
    // manager): on_first_init runs in every successful init (the service creates itself once),
    // on_last_context when the live count returns to 0.
    static void set_lifecycle_hooks(std::function<void()> on_first_init, std::function<void()> on_last_context);

private:
    bool create_native_context(window_handle hwnd, int pixel_format);
    void load_entry_points();

    window_handle hwnd_ = nullptr;
    device_context hdc_ = nullptr;
    context_handle hglrc_ = nullptr;
    bool in_swap_group_ = false;
    bool bound_to_barrier_ = false;
    bool worker_ = false; // lives on a hidden surface of its own, beside the window it was made for

    swap_interval_proc swap_interval_ = nullptr;
    get_swap_interval_proc get_swap_interval_ = nullptr;
    query_max_swap_groups_proc query_max_swap_groups_ = nullptr;
    join_swap_group_proc join_swap_group_nv_ = nullptr;
    query_swap_group_proc query_swap_group_nv_ = nullptr;
    bind_swap_barrier_proc bind_swap_barrier_nv_ = nullptr;
    query_frame_count_proc query_frame_count_nv_ = nullptr;
    reset_frame_count_proc reset_frame_count_nv_ = nullptr;

    int major_version_ = 0;
    int minor_version_ = 0;
    bool core_profile_ = false;
};

// A pixel format index for context_type, found through a temporary "dummy window"; -1 for type 0 or when
// none fits.
int choose_pixel_format_for_type(int context_type);

} // namespace vesk::gl
