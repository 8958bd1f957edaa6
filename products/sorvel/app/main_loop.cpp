#include "products/sorvel/app/main_loop.h"

#include "products/sorvel/app/crash_handling.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/threading/timer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include <time.h>

namespace sorvel {

namespace {

std::atomic<bool> loop_quit_requested{false};
std::atomic<int> loop_quit_signal{0};
std::atomic<bool> loop_wake_pending{false};

extern "C" void loop_on_quit_signal(int number)
{
    loop_quit_signal.store(number);
    loop_quit_requested.store(true);
}

double loop_steady_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sleeps to an absolute point of the steady clock (the clock steady_clock reads on Linux).
void loop_sleep_until_ms(double due_ms)
{
    const double whole = std::floor(due_ms / 1000.0);
    timespec due{};
    due.tv_sec = static_cast<time_t>(whole);
    due.tv_nsec = static_cast<long>((due_ms - whole * 1000.0) * 1e6);
    if (due.tv_nsec >= 1000000000L) {
        due.tv_nsec -= 1000000000L;
        ++due.tv_sec;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR && !quit_requested()) {
    }
}

void loop_report_frame_exception(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    vesk::log_error << text << vesk::log_end();
    // The log writer keeps running: the exception may be allowed and the server go on. Flushing gets the text
    // into the file in case the report ends the process.
    vesk::log_manager::instance()->flush();
    report_exception(text, true);
}

} // namespace

void wake_main_loop()
{
    loop_wake_pending.store(true);
    vesk::gl::gl_window_manager::wake_waiting();
}

void note_main_loop_wake()
{
    loop_wake_pending.store(true);
}

bool take_main_loop_wake()
{
    return loop_wake_pending.exchange(false);
}

void install_quit_signals()
{
    struct sigaction action {};
    action.sa_handler = loop_on_quit_signal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool quit_requested()
{
    return loop_quit_requested.load();
}

int quit_signal()
{
    return loop_quit_signal.load();
}

void request_quit()
{
    loop_quit_requested.store(true);
}

void clear_quit_request()
{
    loop_quit_requested.store(false);
    loop_quit_signal.store(0);
}

double milliseconds_until_frame(double now_ms, double last_frame_start_ms, double frames_per_second)
{
    if (last_frame_start_ms < 0)
        return 0;
    const double period_ms = 1000.0 / std::max(frames_per_second, 1.0);
    return std::max(0.0, last_frame_start_ms + period_ms - now_ms);
}

int run_main_loop(main_loop_client& client, vesk::timer* main_timer)
{
    const std::function<double()> clock = client.clock_ms ? client.clock_ms : loop_steady_ms;
    std::function<bool(int)> wait_events = client.wait_events;
    if (!wait_events) {
        wait_events = [](int timeout_ms) { return vesk::gl::gl_window_manager::instance()->wait_messages(timeout_ms); };
    }
    if (main_timer != nullptr && client.sync) {
        main_timer->set_callback(client.sync);
        main_timer->start_timer();
    }
    if (client.start)
        client.start();

    double last_frame_start = -1;
    bool quit = false;
    while (!quit && !quit_requested()) {
        const double fps = client.frames_per_second ? client.frames_per_second() : 60.0;
        const bool accurate = client.accurate_vsync && client.accurate_vsync();
        const double wait_ms = milliseconds_until_frame(clock(), last_frame_start, fps);
        // The events of the wait; with accurate vsync the last millisecond is slept to the due time.
        const int event_wait_ms = static_cast<int>(accurate ? std::max(0.0, wait_ms - 1.0) : std::ceil(wait_ms));
        try {
            quit = !wait_events(event_wait_ms);
        } catch (const std::exception& error) {
            report_exception(std::string(loop_dispatch_exception_text) + "Exception: " + error.what(), true);
        } catch (...) {
            report_exception(loop_dispatch_exception_text, true);
        }
        if (quit || quit_requested())
            break;
        double now = clock();
        double remaining = milliseconds_until_frame(now, last_frame_start, fps);
        if (remaining > 0 && take_main_loop_wake() && client.messages) {
            // Messages arrived during the wait: their steps run now instead of at the next frame.
            try {
                client.messages();
            } catch (const std::exception& error) {
                loop_report_frame_exception(std::string(loop_frame_exception_text) + " - Exception: " + error.what());
            } catch (...) {
                loop_report_frame_exception(std::string(loop_frame_exception_text) + "\n");
            }
            now = clock();
            remaining = milliseconds_until_frame(now, last_frame_start, fps);
        }
        if (remaining > 0 && accurate && remaining <= 1.0 && !client.clock_ms) {
            loop_sleep_until_ms(now + remaining);
            remaining = 0;
        }
        if (remaining > 0)
            continue;
        last_frame_start = clock();
        // The frame runs its message steps itself.
        take_main_loop_wake();
        try {
            if (client.frame)
                client.frame();
        } catch (const std::exception& error) {
            loop_report_frame_exception(std::string(loop_frame_exception_text) + " - Exception: " + error.what());
        } catch (...) {
            loop_report_frame_exception(std::string(loop_frame_exception_text) + "\n");
        }
    }

    if (client.stop)
        client.stop();
    if (main_timer != nullptr)
        main_timer->stop_timer();
    auto* windows = vesk::gl::gl_window_manager::instance();
    return windows->quit_posted() ? windows->exit_code() : 0;
}

} // namespace sorvel
