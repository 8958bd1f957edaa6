// vglui_demo: a real window of the GL layer showing one demo panel (a movable widget holding a button, a
// slider and a label), driven by real X input. It prints one line per thing it sees on standard output,
// flushed at once, for the end-to-end test that drives it with xdotool:
//   ready <window x> <window y> <width> <height>
//   event kind=<event kind> type=<item type> id=<id> value=<value>
//   moved <widget x> <widget y>
//   screenshot <path>               (the interface's own screenshot, taken on the "P" shortcut)
//   bye
// Arguments: [screenshot folder] [seconds to run, at most 120]. It ends on the "Q" shortcut, on the
// window's close or when the time is up.

#include "tests/vesk/gl/ui/vglui/e2e/demo_window.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/timing/clock/clocks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace vglui_demo {

using vglui_demo_support::demo_window;
using vglui_demo_support::say;
using vglui_demo_support::seconds_argument;

namespace ui = vesk::vglui;

constexpr int window_width = 400;
constexpr int window_height = 300;
// Ids of the demo panel and of its shortcuts' commands.
constexpr int32_t panel_id = 100;
constexpr int32_t button_id = 101;
constexpr int32_t slider_id = 102;
constexpr int32_t label_id = 103;
constexpr int32_t shortcut_command = 900;   // Ctrl+K
constexpr int32_t screenshot_command = 901; // P
constexpr int32_t quit_command = 902;       // Q
constexpr int32_t key_k = 'K';
constexpr int32_t key_p = 'P';
constexpr int32_t key_q = 'Q';

ui::widget* make_panel()
{
    // Visible, with its title bar (dragging the bar moves it), not fixed.
    auto* panel = new ui::widget("demo panel", panel_id, true, true, false, {40, 40});
    panel->set_size(220, 140);
    auto* press = new ui::button("Press", button_id);
    press->set_style(ui::style_none);
    press->set_auto_color(false);
    press->set_colors({1.0, 0.0, 0.0, 1.0}, {1.0, 0.0, 0.0, 1.0});
    panel->insert_item(press);
    press->set_size(80, 30);
    press->set_position(10, 30);
    auto* level = new ui::slider("Level", slider_id, 0.5, 0.0, 1.0);
    panel->insert_item(level);
    level->set_size(180, 16);
    level->set_position(10, 80);
    auto* caption = new ui::label("demo", label_id);
    panel->insert_item(caption);
    caption->set_size(180, 16);
    caption->set_position(10, 110);
    panel->set_alpha(1.0f);
    return panel;
}

int run(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "screenshots";
    const int seconds = seconds_argument(argc, argv, 2, 60, 120);

    demo_window window("vglui demo", window_width, window_height);
    if (!window.opened())
        return 2;
    ui::vglui_interface* interface = window.ui();
    interface->add_global_shortcut(
        ui::key_shortcut("Demo", "Global", key_k, true, false, false, shortcut_command, 2, false));
    interface->add_global_shortcut(
        ui::key_shortcut("Screenshot", "Global", key_p, false, false, false, screenshot_command, 2, false));
    interface->add_global_shortcut(
        ui::key_shortcut("Quit", "Global", key_q, false, false, false, quit_command, 2, false));
    ui::widget* panel = make_panel();
    interface->add_container(panel);

    bool quit = false;
    bool screenshot_wanted = false;
    interface->set_event_handler([&](const ui::event& value) {
        say("event kind=" + std::to_string(value.event_type) + " type=" + std::to_string(value.type) +
            " id=" + std::to_string(value.id) + " value=" + std::to_string(value.d_value));
        if (value.event_type == ui::event_shortcut_key && value.id == screenshot_command)
            screenshot_wanted = true;
        if (value.event_type == ui::event_shortcut_key && value.id == quit_command)
            quit = true;
    });

    ui::point last_position = panel->position();
    window.run(seconds, quit, [&] {
        if (panel->position() != last_position) {
            last_position = panel->position();
            say("moved " + std::to_string(last_position.x) + " " + std::to_string(last_position.y));
        }
        if (screenshot_wanted) {
            screenshot_wanted = false;
            for (const std::string& path : interface->save_screenshots(false, folder))
                say("screenshot " + path);
        }
    });
    return 0;
}

} // namespace vglui_demo

int main(int argc, char** argv)
{
    return vglui_demo::run(argc, argv);
}
