#pragma once

// What the views tests share: a views whose local server record and frame options the test sets (the
// application takes both from the model), the real controller, and the X tools' view of the windows.

#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_dialog.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/sorvel_data.h"
#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"
#include "vesk/core/directory_manager.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/picture/png_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sorvel::test {

class test_views : public views {
public:
    sorvel_data record;
    dialog_frame_state options;

    sorvel_data* local_data() override { return &record; }

protected:
    dialog_frame_state frame_state() override
    {
        dialog_frame_state state = options;
        state.canvas_beside_outputs = !record.auto_window_creation && record.ui_options.draw_canvas_view;
        return state;
    }
};

// A window as the X server sees it.
struct x_window {
    std::string id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool mapped = false;
};

// This process's top-level windows with that exact name, as xdotool (by _NET_WM_PID) and xwininfo report them.
// Other test programs share the X server: a search that met one of their windows going away reports an X
// error and is made again.
inline std::vector<x_window> x_windows_named(const std::string& name)
{
    vesk::gl::gl_window_manager::instance()->pump_messages();
    for (int attempt = 0;; ++attempt) {
        const std::string ids_text = vesk::test::command_output(
            "xdotool search --all --pid " + std::to_string(getpid()) + " --name '^" + name + "$' 2>&1");
        if (ids_text.find("rror") != std::string::npos && attempt < 50) {
            usleep(20000);
            continue;
        }
        std::vector<x_window> found;
        std::istringstream ids(ids_text);
        std::string id;
        bool complete = true;
        while (ids >> id) {
            x_window window;
            window.id = id;
            const std::string info_text = vesk::test::command_output("xwininfo -id " + id + " 2>&1");
            complete = complete && info_text.find("rror") == std::string::npos;
            std::istringstream info(info_text);
            std::string line;
            while (std::getline(info, line)) {
                std::sscanf(line.c_str(), "  Absolute upper-left X: %d", &window.x);
                std::sscanf(line.c_str(), "  Absolute upper-left Y: %d", &window.y);
                std::sscanf(line.c_str(), "  Width: %d", &window.width);
                std::sscanf(line.c_str(), "  Height: %d", &window.height);
                if (line.find("Map State: IsViewable") != std::string::npos)
                    window.mapped = true;
            }
            found.push_back(window);
        }
        if (complete || attempt >= 50)
            return found;
        usleep(20000);
    }
}

// The windows once the X server shows what the predicate waits for (at most 5 s: the server may answer the
// tools before it has taken this program's last requests); the last reading otherwise.
template <class Predicate>
std::vector<x_window> x_windows_when(const std::string& name, Predicate ready)
{
    std::vector<x_window> found;
    vesk::test::wait_until(
        [&] {
            found = x_windows_named(name);
            return ready(found);
        },
        std::chrono::seconds(5), std::chrono::milliseconds(20));
    return found;
}

class views_test : public vesk::test::gl_test {
protected:
    void SetUp() override
    {
        gl_test::SetUp();
        if (IsSkipped())
            return;
        VESK_REQUIRE_TOOL(vesk::test::missing_program("xdotool", "xdotool"));
        VESK_REQUIRE_TOOL(vesk::test::missing_program("xwininfo", "x11-utils"));
        // The skin's background picture: 32x32 opaque blue, drawn half transparent over the UI's corner.
        vesk::picture::picture_rgba picture(background_size, background_size);
        for (size_t i = 0; i < picture.size(); i += 4) {
            picture.data()[i + 2] = 255;
            picture.data()[i + 3] = 255;
        }
        ASSERT_TRUE(vesk::picture::save_png(skins_.file(sorvel_view::background_file_name), picture));
        vesk::directory_manager::instance()->set_directory(vesk::skins_directory, skins_.path().string() + "/");
        views_ = std::make_unique<test_views>();
        views_->set_controller(&controller_);
    }
    void TearDown() override
    {
        views_.reset();
        gl_test::TearDown();
    }

    sorvel_data& record() { return views_->record; }

    static constexpr int background_size = 32;
    vesk::test::temp_dir skins_;
    sorvel_controller controller_;
    std::unique_ptr<test_views> views_;
};

} // namespace sorvel::test
