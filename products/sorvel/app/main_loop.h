#pragma once

// The main loop: window events and frames on the main thread until quit, the 5 ms synchronisation timer
// beside it, and the signals that ask for quit.
//
// The loop never spins. A frame is due one frame period after the previous one started (the project's vsync
// frame rate, 60 by default: Xvfb's buffer swap does not wait for a vertical blank, so nothing else would
// hold the loop back); until then it waits for window events with a time-out that ends when the frame is
// due, and handles each event as it comes. With accurate vsync on, the last millisecond before a frame is
// slept to the frame's due time on the monotonic clock, so frames start within a fraction of a millisecond
// of it. Without a window system the wait is a plain sleep.
//
// Exceptions around the window events and around each frame are caught, printed, logged and handed to
// report_exception (crash_handling.h) with can_continue set: up to the allowed number the loop goes on with
// the next turn, and the log writer keeps running (the log is flushed so that the text reaches the file).
//
// Messages wake the loop: wake_main_loop (any thread; the cluster communication calls it when show-control
// lines, state messages or datagrams arrive) ends the current wait at once, and the loop then runs the
// client's message steps before it waits again for the frame. Drawing and everything else of the frame keep
// their pace; the frame runs its message steps again in their place.
//
// SIGINT, SIGTERM and SIGHUP post quit: the handler only sets a flag, which the loop reads at every turn, so
// the shutdown runs in order on the main thread within one frame period.
//
// Threads: run_main_loop on the main thread; the signal flag from any thread and from signal handlers.

#include <cstdint>
#include <functional>

namespace vesk {
class timer;
}

namespace sorvel {

// What the loop drives; the application fills it (application.h), tests give their own.
struct main_loop_client {
    std::function<void()> start;               // before the first turn (the main GL context made current)
    std::function<void()> frame;               // one frame
    std::function<void()> messages;            // the frame's message steps, run early when the loop is woken
    std::function<void()> stop;                // after the last turn
    std::function<void()> sync;                // the 5 ms timer's callback, on the timer's thread
    std::function<double()> frames_per_second; // the frame rate the loop paces at; below 1 counts as 1
    std::function<bool()> accurate_vsync;      // frames start on their due time to the fraction of a millisecond
    // Waits up to timeout_ms for window events and dispatches them; false once quit was posted. The default
    // (unset) uses the GL window manager.
    std::function<bool(int timeout_ms)> wait_events;
    // The monotonic millisecond clock (unset: the steady clock); tests give their own with wait_events.
    std::function<double()> clock_ms;
};

// Runs the loop until quit (a window's close, post_quit, a quit signal); returns the exit code posted with the
// quit (0 for a signal). main_timer: the 5 ms synchronisation timer (null: none); the loop gives it the
// client's sync, starts it and stops it (joining its thread) before returning.
int run_main_loop(main_loop_client& client, vesk::timer* main_timer);

// Ends the main loop's current or next wait and has it run its message steps; any thread.
void wake_main_loop();
// The same, seen by the waiting thread itself (a handle of its wait became readable): nothing to wake.
void note_main_loop_wake();
// Whether a wake came since the last call (the loop's own use; tests read it too).
bool take_main_loop_wake();

// The turn texts of the exceptions the loop catches.
inline constexpr const char* loop_dispatch_exception_text = "Main::Unhandled Exception during messages dispatching\n";
inline constexpr const char* loop_frame_exception_text = "Main::Unhandled Exception during timer_update()";

// The quit request of the signals. install_quit_signals sets the handlers of SIGINT, SIGTERM and SIGHUP and
// ignores SIGPIPE (a reader of standard output that goes away must not end the server).
void install_quit_signals();
bool quit_requested();
int quit_signal();   // the last signal that asked for quit, 0 when none
void request_quit(); // what the handlers do; also for the loop's own callers
void clear_quit_request();

// The milliseconds until the next frame is due: 0 when it is due now. last_frame_start_ms < 0: no frame yet.
double milliseconds_until_frame(double now_ms, double last_frame_start_ms, double frames_per_second);

} // namespace sorvel
