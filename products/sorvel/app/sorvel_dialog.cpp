#include "products/sorvel/app/sorvel_dialog.h"

#include "platform/nvidia/nvapi_wrapper.h"
#include "products/sorvel/app/projector_view.h"
#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_view.h"
#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/debug_group_scope.h"
#include "vesk/gl/gl_font.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/system/os_window_system.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/clock/date_time.h"

#include <GL/glew.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace sorvel {

namespace sorvel_dialog_detail {

using vesk::monitoring::profile_scope;

// The main-view fence: the UI dialog's GPU work that the first output-only dialog drawn after it waits for.
// Only the thread that draws (the main thread, or a render thread while the main thread waits) touches it.
GLsync main_view_fence = nullptr;
// The last "G-Sync is not active" line of any dialog (milliseconds; 0: none yet).
std::atomic<uint64_t> last_gsync_warning_ms{0};

constexpr const char* overlay_font_face = "Verdana";
constexpr int32_t overlay_font_height = 48;
constexpr int32_t overlay_font_weight = 400;

// The fonts of the overlay and of the flash, made on first use on the drawing thread (they belong to the
// share group, which every dialog context is in).
vesk::gl::font& overlay_font()
{
    static vesk::gl::font font(overlay_font_face, overlay_font_height, overlay_font_weight, true);
    return font;
}

vesk::gl::font& flash_font()
{
    static vesk::gl::font font(overlay_font_face, overlay_font_height, overlay_font_weight, true);
    return font;
}

// The status bar's text: the version text, then the date and time of the frame.
std::string status_text(const std::string& version_text)
{
    if (version_text.empty())
        return version_text;
    const vesk::timing::date_time now = vesk::timing::date_time::now();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%s%02d%s%02d     %02d:%02d:%02d", int(now.year),
                  now.date_separator.c_str(), int(now.month), now.date_separator.c_str(), int(now.day), int(now.hour),
                  int(now.minute), int(now.second));
    return version_text + "    -    " + buffer;
}

void fill_viewport(float r, float g, float b, float a)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace sorvel_dialog_detail

using namespace sorvel_dialog_detail;

sorvel_dialog::sorvel_dialog(sorvel_view* view, projector_view* projector, sorvel_controller* controller, int index,
                             render_thread_settings settings)
    : vesk::gl::gl_window(window_title, 0, 0, 1920, 1080,
                          vesk::gl::ws_popup | vesk::gl::ws_clipsiblings | vesk::gl::ws_clipchildren, true),
      view_(view), projector_view_(projector), controller_(controller), index_(index), settings_(settings)
{
    set_focus();
}

sorvel_dialog::~sorvel_dialog()
{
    if (is_threaded_draw()) {
        release_context_pending_.store(true);
        set_threaded_draw(false);
    } else if (render_thread_ == nullptr && get_context()->get_hglrc() != nullptr) {
        vesk::gl::gl_context* previous = vesk::gl::gl_context::get_current_context();
        if (get_context()->make_current()) {
            vesk::gl::tex_manager::instance()->release_context();
            get_context()->release_current();
        }
        if (previous != nullptr && previous != get_context())
            previous->make_current();
    }
    // A stalled render thread still holds the context: the thread's destructor waits for it to end.
    render_thread_.reset();
    view_ = nullptr;
    projector_view_ = nullptr;
    controller_ = nullptr;
    destroy();
}

bool sorvel_dialog::is_threaded_draw() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return threaded_;
}

void sorvel_dialog::draw(const dialog_frame_state& state)
{
    if (!vesk::assert_check(controller_ != nullptr, "sorvel_controller_ != 0", __FILE__, __LINE__, nullptr))
        return;
    if (!is_created() || !is_visible() || is_minimised()) {
        // Its render thread would not reach its swap this frame, and the swap group's other members would
        // wait for it there: a window that draws nothing leaves threaded drawing.
        if (is_threaded_draw())
            set_threaded_draw(false);
        collect_stalled_thread();
        // What was on screen is not kept while the window is away.
        request_redraw();
        return;
    }
    profile_scope scope("sorvel_dialog::draw()");
    collect_stalled_thread();
    if (stalled_.load() && !state.gl_threaded && render_thread_ == nullptr)
        stalled_.store(false); // "GL Sync Outputs" went off: the next switch on tries a render thread again

    bool wanted = state.gl_threaded && !stalled_.load();
    if (state.alt_tab_fix && wanted && !gl_window::is_foreground())
        wanted = false;
    set_threaded_draw(wanted);

    if (is_threaded_draw()) {
        profile_scope threaded_scope("sorvel_dialog - threaded draw");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            thread_state_ = state;
        }
        frame_start_.release();
        if (frame_done_.wait_for(settings_.frame_done_timeout_ms)) {
            ++pictures_drawn_;
            return;
        }
        fall_back_to_main_thread();
        if (!collect_stalled_thread())
            return; // the stalled thread still holds the context: the window keeps its last picture
    }
    if (render_thread_ != nullptr)
        return;
    // An idle window costs neither the UI's drawing nor a swap.
    if (!picture_outdated(state))
        return;
    profile_scope normal_scope("sorvel_dialog - normal draw");
    if (!get_context()->make_current()) {
        request_redraw();
        return;
    }
    internal_draw(state, false);
    profile_scope swap_scope("sorvel_dialog - swap_buffers");
    get_context()->swap_buffers();
    ++pictures_drawn_;
}

bool sorvel_dialog::picture_outdated(const dialog_frame_state& state)
{
    const int width = client_width();
    const int height = client_height();
    vesk::vglui::vglui_interface* ui =
        (view_ != nullptr && controller_ != nullptr && vesk::vglui::vglui_interface::exists()
             ? vesk::vglui::vglui_interface::instance()
             : nullptr);
    std::string status = ui != nullptr ? status_text(vesk::log_manager::version_text) : std::string();
    const uint64_t now = vesk::timing::get_milliseconds64();
    const bool changed = redraw_requested_.exchange(false) || !drawn_once_ || state.picture_changing ||
                         !(state == drawn_state_) || width != drawn_width_ || height != drawn_height_ ||
                         status != drawn_status_text_ || (ui != nullptr && ui->pending_event_count() > 0);
    if (changed) {
        // The window system may give the drawable its new size only after the first swap of a change: the
        // next frame draws once more.
        settle_pictures_ = 1;
    } else if (settle_pictures_ > 0) {
        --settle_pictures_;
    } else if (now - drawn_at_ms_ < refresh_interval_ms) {
        return false;
    }
    drawn_once_ = true;
    drawn_state_ = state;
    drawn_width_ = width;
    drawn_height_ = height;
    drawn_status_text_ = std::move(status);
    drawn_at_ms_ = now;
    return true;
}

void sorvel_dialog::set_threaded_draw(bool on)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (threaded_ == on)
            return;
        if (on && render_thread_ != nullptr)
            return; // a stalled thread has not let go yet
        threaded_ = on;
        threaded_changed_ = true;
    }
    if (on) {
        // The render thread makes the context current: the main thread lets go of whatever it holds.
        if (vesk::gl::gl_context* current = vesk::gl::gl_context::get_current_context())
            current->release_current();
        context_released_.store(false);
        frame_start_.reset();
        frame_done_.reset();
        render_thread_ = std::make_unique<render_thread>("render_thread " + std::to_string(index_),
                                                         [this] { return draw_thread(); });
        render_thread_->start_loop();
        return;
    }
    // The render thread ends its iteration in progress, then runs its last one: it leaves the swap group,
    // releases the context and signals frame_done.
    frame_start_.release();
    if (frame_done_.wait_for(settings_.frame_done_timeout_ms) && context_released_.load()) {
        render_thread_.reset();
        frame_start_.reset();
        frame_done_.reset();
        return;
    }
    // It signalled the frame in progress but not yet its last iteration, or nothing at all.
    if (frame_done_.wait_for(settings_.frame_done_timeout_ms) && collect_stalled_thread())
        return;
    stalled_.store(true);
    vesk::log_error << "Window " << index_ << " (\"" << get_title() << "\"): its render thread did not stop within "
                    << static_cast<long long>(settings_.frame_done_timeout_ms)
                    << " ms; the window is drawn on the main thread once the thread lets go of it." << vesk::log_end();
}

void sorvel_dialog::fall_back_to_main_thread()
{
    stalled_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threaded_ = false;
        threaded_changed_ = true;
    }
    vesk::log_error << "Window " << index_ << " (\"" << get_title()
                    << "\"): its render thread has not finished its frame within "
                    << static_cast<long long>(settings_.frame_done_timeout_ms)
                    << " ms; the window is drawn on the main thread from now on. Switch \"GL Sync Outputs\" off "
                       "and on to try the render thread again."
                    << vesk::log_end();
}

bool sorvel_dialog::collect_stalled_thread()
{
    if (render_thread_ == nullptr)
        return true;
    if (is_threaded_draw() || !context_released_.load() || !render_thread_->try_join())
        return false;
    render_thread_.reset();
    frame_start_.reset();
    frame_done_.reset();
    return true;
}

void sorvel_dialog::update_swap_group_membership()
{
    vesk::gl::gl_context* context = get_context();
    if (threaded_) {
        if (!context->is_in_swap_group())
            context->join_swap_group(1);
        if (!context->is_bound_to_barrier())
            context->bind_swap_barrier(1, 1);
        return;
    }
    if (context->is_bound_to_barrier())
        context->bind_swap_barrier(1, 0);
    if (context->is_in_swap_group())
        context->join_swap_group(0);
}

bool sorvel_dialog::draw_thread()
{
    profile_scope scope("sorvel_dialog::draw_thread()");
    bool threaded = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threaded = threaded_;
    }
    if (threaded) {
        profile_scope wait_scope(" waiting semaphore");
        if (!frame_start_.wait_for(settings_.frame_start_slice_ms))
            return true;
    } else if (context_released_.load()) {
        return false;
    }
    vesk::gl::gl_context* context = get_context();
    if (vesk::gl::gl_context::get_current_context() != context)
        context->make_current();

    dialog_frame_state state;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (threaded_changed_) {
            threaded_changed_ = false;
            update_swap_group_membership();
        }
        threaded = threaded_;
        state = thread_state_;
    }

    // The hardware frame counter counts only under G-Sync (which the stand-in never reports); with frame 0
    // the show keeps its own clock.
    uint32_t frame = 0;
    double refresh_rate = 0.0;
    if (threaded && context->is_in_swap_group() && (state.gsync_time || state.gsync_flash)) {
        platform::nvidia::nvapi_gsync& gsync = platform::nvidia::nvapi_wrapper::instance()->gsync();
        if (gsync.is_synchronized() && context->query_frame_count(frame)) {
            vesk::config_singleton::instance()->set_frame_counter(int32_t(frame));
            refresh_rate = gsync.get_refresh_rate();
        }
    }
    if (state.time_engine != nullptr) {
        state.time_engine->set_frame_count(frame);
        state.time_engine->set_refresh_rate(refresh_rate);
    }

    if (threaded) {
        {
            profile_scope drawing_scope("drawing");
            if (context->is_in_swap_group()) {
                internal_draw(state, true);
                if (state.gsync_flash)
                    draw_gsync_flash(frame, client_width(), client_height());
            } else {
                const uint64_t now = vesk::timing::get_milliseconds64();
                uint64_t last = last_gsync_warning_ms.load();
                if ((last == 0 || now - last >= gsync_inactive_log_interval_ms) &&
                    last_gsync_warning_ms.compare_exchange_strong(last, now))
                    vesk::log_warning << gsync_inactive_text << vesk::log_end();
            }
        }
        frame_done_.release();
        profile_scope swap_scope("buffer-swap");
        context->swap_buffers();
        return true;
    }
    if (release_context_pending_.exchange(false))
        vesk::gl::tex_manager::instance()->release_context();
    context->release_current();
    context_released_.store(true);
    frame_done_.release();
    return false;
}

void sorvel_dialog::internal_draw(const dialog_frame_state& state, bool threaded)
{
    profile_scope scope("draw_internal");
    vesk::gl::debug_group_scope group("sorvel_dialog::internal_draw()");
    const int w = client_width();
    const int h = client_height();

    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(1);

    if (view_ != nullptr) {
        {
            profile_scope view_scope("sorvel_view::draw()");
            view_->draw(canvas_view_);
        }
        if (main_view_fence != nullptr) {
            glDeleteSync(main_view_fence);
            main_view_fence = nullptr;
        }
        if (threaded)
            main_view_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    } else if (main_view_fence != nullptr) {
        profile_scope fence_scope("TIMELINE fence-wait");
        glWaitSync(main_view_fence, 0, GL_TIMEOUT_IGNORED);
        glDeleteSync(main_view_fence);
        main_view_fence = nullptr;
    }

    {
        profile_scope projector_scope("projector_view::draw()");
        if (projector_view_ != nullptr) {
            const int x_offset = view_ != nullptr && state.canvas_beside_outputs ? view_->ui_width : 0;
            projector_view_->draw(x_offset, h);
        }
    }

    if (view_ != nullptr) {
        // The show's per-frame UI refresh joins here when the show lands.
        profile_scope ui_scope("sorvel_dialog - UI rendering");
        vesk::gl::debug_group_scope ui_group("sorvel_dialog - UI rendering");
        const int ui_width = view_->ui_width;
        vesk::vglui::vglui_interface* ui =
            (vesk::vglui::vglui_interface::exists() ? vesk::vglui::vglui_interface::instance() : nullptr);
        if (ui != nullptr)
            ui->set_origin({0, 0});
        glViewport(0, 0, ui_width, h);
        glColor4f(1, 1, 1, 1);
        bool locked = false;
        if (controller_ != nullptr && ui != nullptr) {
            ui->resize(ui_width, h);
            // The text of this frame's picture: a window that keeps its picture redraws when it changes.
            if (vesk::vglui::status_bar* bar = ui->get_status_bar())
                bar->set_left_text(status_text(vesk::log_manager::version_text));
            {
                profile_scope draw_scope("vglui::draw()");
                ui->draw();
            }
            locked = state.interface_lock_mode == 2;
        }
        if (canvas_view_ || (ui != nullptr && ui->is_shown()))
            draw_overlay(state, locked, ui_width, h);
    }

    glViewport(0, 0, w, h);
    const double fade = fade_.load();
    if (fade < 1.0) {
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        fill_viewport(0, 0, 0, float(1.0 - fade));
        glDisable(GL_BLEND);
    }
    if (release_context_pending_.exchange(false))
        vesk::gl::tex_manager::instance()->release_context();
}

void sorvel_dialog::draw_overlay(const dialog_frame_state& state, bool locked, int ui_width, int height)
{
    const char* text = nullptr;
    bool lock_colours = true;
    if (locked) {
        text = "SYSTEM LOCKED";
    } else if (state.interface_lock_mode == 1) {
        text = "SYSTEM SLEEP";
    } else if (state.control_learning) {
        text = "Control Learning";
        lock_colours = false;
    } else if (state.cue_recording) {
        text = "Cue Recording";
        lock_colours = false;
    }
    if (text == nullptr)
        return;
    GLboolean blend_was_on = glIsEnabled(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (lock_colours)
        fill_viewport(0, 0, 1, 0.5f);
    else
        fill_viewport(1, 0, 0, 0.1f);

    vesk::gl::font& font = overlay_font();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, ui_width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    font.init();
    const int text_width = int(font.text_width(text));
    const int text_height = overlay_font_height;
    if (lock_colours)
        font.draw_text(float(ui_width / 2 - text_width / 2), float(height / 2 - text_height / 2), text);
    else
        font.draw_text(float(ui_width - text_width - 10), float(height - 2 * text_height), text);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (!blend_was_on)
        glDisable(GL_BLEND);
}

void sorvel_dialog::draw_gsync_flash(uint32_t frame, int width, int height)
{
    if (frame % 10 == 0) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
    }
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const std::string text = "gsync frame : " + std::to_string(frame);
    vesk::gl::font& font = flash_font();
    font.draw_text(float(width / 10), float(height / 8), text);
    font.draw_text(float(9 * width / 10), float(height / 8), text);
    font.draw_text(float(9 * width / 10), float(6 * height / 8), text);
    font.draw_text(float(width / 10), float(6 * height / 8), text);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

bool sorvel_dialog::wnd_proc(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam)
{
    using namespace vesk::gl;
    // Whatever reaches the window (input, focus, size, exposure) may change what it shows.
    request_redraw();
    switch (message) {
    case wm_close:
    case wm_destroy:
    case wm_setfocus:
    case wm_killfocus:
        // The window layer's own handling: closing posts the quit message (the main loop ends), the focus
        // sets the arrow cursor.
        return gl_window::wnd_proc(message, wparam, lparam);
    case wm_keydown:
    case wm_keyup:
    case wm_char:
    case wm_syskeydown:
    case wm_syskeyup:
        // The controller is the one path of keys into the UI (with the interface lock): the window layer's
        // own dispatch is not called as well, or a key would arrive twice.
        if (vesk::assert_check(controller_ != nullptr, "sorvel_controller_ != 0", __FILE__, __LINE__, nullptr))
            controller_->handle_key_message(message, wparam);
        return true;
    case wm_lbuttondown:
    case wm_lbuttondblclk:
    case wm_rbuttondown:
    case wm_mbuttondown:
    case wm_lbuttonup:
    case wm_rbuttonup:
    case wm_mbuttonup:
    case wm_mousemove:
    case wm_mousewheel:
    case wm_mousehover: {
        if (!vesk::assert_check(controller_ != nullptr, "sorvel_controller_ != 0", __FILE__, __LINE__, nullptr))
            return true;
        update_cursor();
        // Dialogs without a main view never forward the mouse.
        if (view_ == nullptr)
            return true;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        get_position(left, top, width, height);
        // The one path of the mouse into the UI, as for keys.
        controller_->handle_mouse_message(message, wparam, lparam, width, height, left, top);
        return true;
    }
    default: return false;
    }
}

void sorvel_dialog::update_cursor()
{
    auto system = vesk::system::os_window_system::installed();
    if (system == nullptr)
        return;
    int x = 0;
    int y = 0;
    if (!system->get_cursor_position(x, y))
        return;
    vesk::vglui::vglui_interface* ui =
        (vesk::vglui::vglui_interface::exists() ? vesk::vglui::vglui_interface::instance() : nullptr);
    const bool ui_shown = ui != nullptr && ui->is_shown();
    bool visible = false;
    if (view_ != nullptr)
        visible = projector_view_ == nullptr || (canvas_view_ && x < view_->ui_width && y < view_->ui_height) ||
                  (!canvas_view_ && ui_shown);
    if (visible) {
        if (ui != nullptr &&
            (ui->mouse_state() == vesk::vglui::mouse_state(0) || ui->mouse_state() == vesk::vglui::mouse_state(3)))
            return;
        if (!system->is_cursor_shown())
            system->show_cursor(true);
    } else if (system->is_cursor_shown()) {
        system->show_cursor(false);
    }
}

int sorvel_dialog::client_width() const
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    get_position(x, y, width, height);
    return width;
}

int sorvel_dialog::client_height() const
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    get_position(x, y, width, height);
    return height;
}

} // namespace sorvel
