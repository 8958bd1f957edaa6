#pragma once

// The product's top-level window: a gl_window that shows the user interface with the main view, the
// outputs (a projector view), or both, as the views lay it out. Each frame the views call draw, which
// draws on the main thread ("normal draw") or, while "GL Sync Outputs" is on, hands the frame to the
// window's own render thread and waits until it has drawn ("threaded draw"); the render thread then swaps
// in the swap group, so the outputs flip together while the main thread goes on.
//
// The lock-step is timed (render_thread.h): a render thread that does not finish its frame in time is
// logged as stalled and the window goes back to the main thread; it stays there until "GL Sync Outputs"
// is switched off and on again. While a stalled thread still holds the window's context the window keeps
// its last picture and the main thread does not wait for it again; destroying the window waits for the
// thread to let go. A hidden or minimised window leaves threaded drawing, so that the swap group's other
// windows never wait at their swap for one that draws nothing.
//
// Threads: everything on the main thread but the render thread's iteration (draw_thread, internal_draw).
// While the main thread waits for it, the render thread reads the model, the show, the scene and the UI
// toolkit, which otherwise belong to the main thread.

#include "products/sorvel/app/render_thread.h"
#include "vesk/gl/gl_window.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vesk {
class time_engine;
}

namespace sorvel {

class sorvel_controller;
class sorvel_view;
class projector_view;

// What a dialog's frame reads of the model, taken once per frame on the main thread by the views (so the
// render thread reads a copy, not the model's fields).
struct dialog_frame_state {
    bool gl_threaded = false;        // "GL Sync Outputs": draw on the render thread, swap in the swap group
    bool alt_tab_fix = false;        // "GL Sync Alt-Tab fix": back to the main thread while another program is in front
    bool gsync_time = false;         // "GPU Sync Time Sync": the show counts the swap group's frames
    bool gsync_flash = false;        // "GPU Sync Flash (Debug)"
    int32_t interface_lock_mode = 0; // 0 none, 1 sleep, 2 locked
    bool control_learning = false;   // the mapping manager learns a control
    bool cue_recording = false;      // the cue interface records
    // The UI window also shows the outputs beside the canvas: the local server's automatic window creation
    // is off and its canvas view on.
    bool canvas_beside_outputs = false;
    // The show clock that counts the swap group's frames (null: none yet).
    vesk::time_engine* time_engine = nullptr;
    // The show's picture moves (a sequence plays, a transition runs): every frame is drawn.
    bool picture_changing = false;

    bool operator==(const dialog_frame_state&) const = default;
};

class sorvel_dialog : public vesk::gl::gl_window {
public:
    static constexpr const char* window_title = "Sorvel";
    static constexpr const char* gsync_inactive_text =
        "G-Sync is not active\n(Note: This issue may have been triggered several times.)";
    // The lowest interval between two "G-Sync is not active" lines of all dialogs.
    static constexpr uint64_t gsync_inactive_log_interval_ms = 10000;

    // A 1920x1080 popup window at (0, 0), titled "Sorvel", shown at once, with the keyboard focus; its GL
    // context is made by gl_window::create. index names the render thread ("render_thread " + index).
    sorvel_dialog(sorvel_view* view, projector_view* projector, sorvel_controller* controller, int index = 0,
                  render_thread_settings settings = {});
    // A threaded dialog first stops its render thread (which releases its framebuffer objects); otherwise
    // the context's framebuffer objects are released here. Then the window goes.
    ~sorvel_dialog() override;

    // At most this long between two pictures of a window, for what changes without an event or a redraw
    // request (a panel's per-frame refresh, a record the model changed).
    static constexpr uint64_t refresh_interval_ms = 100;

    // One frame, on the main thread: nothing for a window that is not created, hidden or minimised (a
    // threaded one is first taken back to the main thread, so that the swap group does not wait for it).
    // A window drawn on the main thread keeps its last picture, neither drawn nor swapped, while nothing it
    // shows changed: no window message, no redraw request, no pending UI event, the same frame state, fade,
    // size and status text, the show's picture still, and the last picture drawn less than refresh_interval_ms
    // ago. A picture drawn for a change is drawn once more at the next frame.
    // A threaded one draws every frame (its swap group flips together).
    void draw(const dialog_frame_state& state);
    // The next draw draws and swaps (the model or the show changed something the window shows).
    void request_redraw() { redraw_requested_.store(true); }
    // The pictures drawn and swapped so far (draw calls that kept the last picture do not count).
    uint64_t pictures_drawn() const { return pictures_drawn_.load(); }
    // Switches the drawing mode. Off: the render thread finishes its iteration (timed), leaves the swap
    // group, releases the context and ends.
    void set_threaded_draw(bool on);
    bool is_threaded_draw() const;
    // True from a stall of the render thread until threaded drawing is switched off.
    bool is_render_thread_stalled() const { return stalled_.load(); }
    // True while a render thread exists (threaded, or stalled and not yet ended).
    bool has_render_thread() const { return render_thread_ != nullptr; }

    void set_fade(double fade)
    {
        if (fade_.exchange(fade) != fade)
            request_redraw();
    }
    double get_fade() const { return fade_.load(); }

    void set_view(sorvel_view* view)
    {
        view_ = view;
        request_redraw();
    }
    sorvel_view* get_view() const { return view_; }
    void set_projector_view(projector_view* projector)
    {
        projector_view_ = projector;
        request_redraw();
    }
    projector_view* get_projector_view() const { return projector_view_; }
    void set_controller(sorvel_controller* controller) { controller_ = controller; }
    sorvel_controller* get_controller() const { return controller_; }
    void set_canvas_view(bool canvas_view)
    {
        canvas_view_ = canvas_view;
        request_redraw();
    }
    bool get_canvas_view() const { return canvas_view_; }

    // Closing ends the main loop; keys and mouse go to the controller alone (mouse only with a main view),
    // never also to the window layer's default dispatch.
    bool wnd_proc(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam) override;
    // Shows or hides the mouse pointer by where it is over this window.
    void update_cursor();

    int client_width() const;
    int client_height() const;

private:
    // One render-thread iteration; false after the last one (the context released).
    bool draw_thread();
    void internal_draw(const dialog_frame_state& state, bool threaded);
    void draw_overlay(const dialog_frame_state& state, bool locked, int ui_width, int height);
    void draw_gsync_flash(uint32_t frame, int width, int height);
    void update_swap_group_membership();
    void fall_back_to_main_thread();
    bool collect_stalled_thread();
    // Whether this main-thread frame must draw (and notes what it draws from when it must).
    bool picture_outdated(const dialog_frame_state& state);

    sorvel_view* view_ = nullptr;
    projector_view* projector_view_ = nullptr;
    sorvel_controller* controller_ = nullptr;
    const int index_;
    const render_thread_settings settings_;

    // Guards threaded_, threaded_changed_ and the frame state handed to the render thread.
    mutable std::mutex mutex_;
    std::unique_ptr<render_thread> render_thread_;
    frame_semaphore frame_start_;
    frame_semaphore frame_done_;
    bool threaded_ = false;
    bool threaded_changed_ = false;
    dialog_frame_state thread_state_;
    std::atomic<bool> release_context_pending_{false};
    std::atomic<bool> stalled_{false};
    // Set by a render thread once it has let go of the context for good (its last iteration).
    std::atomic<bool> context_released_{false};
    bool canvas_view_ = true;
    std::atomic<double> fade_{0.0};

    // What the last picture was drawn from (see draw).
    std::atomic<bool> redraw_requested_{true};
    std::atomic<uint64_t> pictures_drawn_{0};
    bool drawn_once_ = false;
    dialog_frame_state drawn_state_;
    int drawn_width_ = 0;
    int drawn_height_ = 0;
    std::string drawn_status_text_;
    uint64_t drawn_at_ms_ = 0;
    int settle_pictures_ = 0;
};

} // namespace sorvel
