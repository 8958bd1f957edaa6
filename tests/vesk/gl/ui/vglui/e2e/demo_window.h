#pragma once

// What the end-to-end demo programs share: a real window of the GL layer at the screen's top-left corner
// with the interface drawing into it and taking its input, the frame loop, the lines they print for the
// test (flushed at once), and the order of teardown.

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/timing/clock/clocks.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace vglui_demo_support {

inline void say(const std::string& line)
{
    std::cout << line << std::endl;
}

// The run time in seconds from argv[index]: the fallback when absent or outside 1..most.
inline int seconds_argument(int argc, char** argv, int index, int fallback, int most)
{
    const int seconds = argc > index ? std::atoi(argv[index]) : fallback;
    return seconds <= 0 || seconds > most ? fallback : seconds;
}

class demo_window {
public:
    demo_window(const char* title, int width, int height)
        : width_(width), height_(height), window_(title, 0, 0, width, height, vesk::gl::ws_popup, true)
    {
        keep_driver_loaded();
        if (!window_.is_created() || !window_.create(false, vesk::gl::context_type_default, true)) {
            std::cerr << title
                      << ": no GL window could be opened on the X display (is DISPLAY set and the X "
                         "server running?)"
                      << std::endl;
            return;
        }
        interface_ = vesk::vglui::vglui_interface::instance();
        vesk::vglui::item_host::install(interface_);
        interface_->resize(width, height);
#ifdef VESK_SKIN_BUILD_DIR
        interface_->reload_skin(VESK_SKIN_BUILD_DIR);
#endif
        interface_->install_input_handler();
        interface_->set_navigation_enabled(false);
    }
    ~demo_window()
    {
        if (interface_) {
            vesk::vglui::vglui_interface::destroy();
            vesk::vglui::item_host::install(nullptr);
        }
        window_.destroy();
        vesk::gl::gl_window_manager::instance()->end_window_system();
        say("bye");
    }
    demo_window(const demo_window&) = delete;
    demo_window& operator=(const demo_window&) = delete;

    bool opened() const
    {
        return interface_ != nullptr;
    }
    vesk::vglui::vglui_interface* ui() const
    {
        return interface_;
    }

    // Says "ready <x> <y> <width> <height>", then draws frames until quit turns true, the window closes or
    // the time is up; each_frame runs after every shown frame.
    void run(int seconds, const bool& quit, const std::function<void()>& each_frame)
    {
        say("ready 0 0 " + std::to_string(width_) + " " + std::to_string(height_));
        const uint64_t end = vesk::timing::get_milliseconds64() + uint64_t(seconds) * 1000;
        auto* windows = vesk::gl::gl_window_manager::instance();
        while (!quit && vesk::timing::get_milliseconds64() < end && windows->pump_messages()) {
            window_.get_context()->make_current();
            glViewport(0, 0, width_, height_);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            interface_->draw();
            window_.get_context()->swap_buffers();
            if (each_frame)
                each_frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    // Mesa's software driver stays mapped to the end of the process, so that LeakSanitizer names its
    // allocations (the test suppressions cover Mesa) instead of reporting them against an unknown module.
    static void keep_driver_loaded()
    {
        const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"};
        for (const char* path : candidates)
            if (dlopen(path, RTLD_NOW | RTLD_NODELETE) != nullptr)
                return;
    }

    int width_;
    int height_;
    vesk::gl::gl_window window_;
    vesk::vglui::vglui_interface* interface_ = nullptr;
};

} // namespace vglui_demo_support
