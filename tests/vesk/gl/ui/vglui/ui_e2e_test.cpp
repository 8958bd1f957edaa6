// End to end with real X input: the vglui_demo program opens a real GL window through the window layer and
// draws a demo panel through the interface; xdotool clicks, drags and types into it, and the test reads
// what the program reports on its standard output. Screenshots come from the interface itself and from
// ImageMagick's import of the root window.

#include "tests/vesk/gl/ui/vglui/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace vesk::vglui {
namespace {

#ifndef VGLUI_DEMO_PATH
#define VGLUI_DEMO_PATH ""
#endif

using e2e::demo_process;
using e2e::pixel_of;
using e2e::size_of;
using e2e::xdotool;

// The panel's place and its button's, as the demo program lays them out (button at (10, 30) in the
// panel, 80 x 30, red; the panel 220 x 140 with its title bar on top).
constexpr int panel_x = 40;
constexpr int panel_y = 40;
constexpr int button_x = 10;
constexpr int button_y = 30;
constexpr int button_w = 80;
constexpr int button_h = 30;
constexpr int drag_dx = 100;
constexpr int drag_dy = 60;

bool is_red(const std::string& rgb)
{
    int r = 0, g = 0, b = 0;
    char comma = 0;
    std::istringstream in(rgb);
    if (!(in >> r >> comma >> g >> comma >> b))
        return false;
    return r > 150 && g < 80 && b < 80;
}

TEST(ui_e2e, click_drag_shortcut_and_screenshots_with_real_x_input)
{
    VESK_REQUIRE_TOOL(e2e::missing_tools());
    e2e::private_x_display display;
    if (!display.problem().empty())
        GTEST_SKIP() << display.problem();
    const std::string program = VGLUI_DEMO_PATH;
    ASSERT_FALSE(program.empty()) << "the build did not say where vglui_demo is";

    ::vesk::test::temp_dir folder;
    const std::string shots = folder.file("shots");
    demo_process demo(program, {shots, "60"}, folder.path().string());
    ASSERT_TRUE(demo.started());
    const auto wait = std::chrono::seconds(15);
    ASSERT_NE(demo.wait_line("ready", wait), "") << demo.everything();

    // The window is mapped once the first frames are drawn; clicking before lands on the root window.
    // A bounded loop of clicks until the button answers.
    const int cx = panel_x + button_x + button_w / 2;
    const int cy = panel_y + button_y + button_h / 2;
    std::string clicked;
    for (int attempt = 0; attempt < 20 && clicked.empty(); ++attempt) {
        ASSERT_EQ(xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " sleep 0.1 click 1"), 0);
        clicked = demo.wait_line("event kind=0 type=2 id=101", std::chrono::milliseconds(500));
    }
    EXPECT_NE(clicked, "") << "the click on the button raised no button_pressed event\n" << demo.everything();

    // A typed shortcut (Ctrl+K) reaches the handler as a shortcut event with its command id, even when Ctrl
    // is pressed and released within one batch of X events.
    ASSERT_EQ(xdotool("key ctrl+k"), 0);
    EXPECT_NE(demo.wait_line("event kind=6 type=0 id=900", wait), "") << demo.everything();

    // Dragging the title bar moves the widget by the pointer's travel.
    const int bar_x = panel_x + 150, bar_y = panel_y + 6;
    ASSERT_EQ(xdotool("mousemove " + std::to_string(bar_x) + " " + std::to_string(bar_y) + " sleep 0.1 mousedown 1" +
                      " sleep 0.1 mousemove " + std::to_string(bar_x + drag_dx / 2) + " " +
                      std::to_string(bar_y + drag_dy / 2) + " sleep 0.1 mousemove " + std::to_string(bar_x + drag_dx) +
                      " " + std::to_string(bar_y + drag_dy) + " sleep 0.2 mouseup 1"),
              0);
    const std::string moved_to = "moved " + std::to_string(panel_x + drag_dx) + " " + std::to_string(panel_y + drag_dy);
    EXPECT_NE(demo.wait_line(moved_to, wait), "") << demo.everything();
    // The pointer leaves the panel so that the button is drawn in its plain colour.
    xdotool("mousemove 1000 900");

    // The interface's own screenshot: one picture of the panel at the panel's size.
    ASSERT_EQ(xdotool("key p"), 0);
    const std::string shot_line = demo.wait_line("screenshot ", wait);
    ASSERT_NE(shot_line, "") << demo.everything();
    const std::string shot = shot_line.substr(std::string("screenshot ").size());
    EXPECT_EQ(size_of(shot), "220x140") << shot;
    // A point of the button's face away from its caption, and one beside the button, in the file's
    // top-down rows.
    const int face_x = button_x + 6, face_y = button_y + 5;
    const int beside_x = button_x + button_w + 20;
    EXPECT_TRUE(is_red(pixel_of(shot, face_x, face_y))) << pixel_of(shot, face_x, face_y);
    EXPECT_FALSE(is_red(pixel_of(shot, beside_x, face_y))) << pixel_of(shot, beside_x, face_y);

    // The X server's view of the screen: the button drawn at the panel's new place.
    const std::string root = folder.file("root.png");
    ASSERT_EQ(::vesk::test::run_command("/usr/bin/import -window root '" + root + "' >/dev/null 2>&1"), 0);
    const std::string root_size = size_of(root);
    int root_w = 0, root_h = 0;
    char by = 0;
    std::istringstream(root_size) >> root_w >> by >> root_h;
    EXPECT_GE(root_w, 400) << root_size;
    EXPECT_GE(root_h, 300) << root_size;
    const int old_x = panel_x + face_x, old_y = panel_y + face_y;
    const int new_x = old_x + drag_dx, new_y = old_y + drag_dy;
    EXPECT_TRUE(is_red(pixel_of(root, new_x, new_y))) << pixel_of(root, new_x, new_y);
    EXPECT_FALSE(is_red(pixel_of(root, old_x, old_y))) << "the old place is not painted any more";

    ASSERT_EQ(xdotool("key q"), 0);
    EXPECT_NE(demo.wait_line("bye", wait), "") << demo.everything();
    EXPECT_TRUE(demo.wait_exit(std::chrono::seconds(10)));
}

} // namespace
} // namespace vesk::vglui
