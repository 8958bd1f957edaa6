// End to end with real X input over every standard widget: the vglui_widgets_demo program opens a real GL
// window with one panel holding one of each widget; xdotool types into the arithmetic field, drags the
// slider, opens the button's contextual menu and picks a sub-menu entry, reorders the list by dragging a
// row, and asks for the interface's screenshot of the panel. The test reads what the program reports on
// its standard output. Keys are sent with small pauses, as a hand would.

#include "tests/vesk/gl/ui/vglui/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vesk::vglui {
namespace {

#ifndef VGLUI_WIDGETS_DEMO_PATH
#define VGLUI_WIDGETS_DEMO_PATH ""
#endif

std::string point_text(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

TEST(widgets_e2e, every_standard_widget_answers_real_x_input)
{
    VESK_REQUIRE_TOOL(e2e::missing_tools());
    e2e::private_x_display display;
    if (!display.problem().empty())
        GTEST_SKIP() << display.problem();
    const std::string program = VGLUI_WIDGETS_DEMO_PATH;
    ASSERT_FALSE(program.empty()) << "the build did not say where vglui_widgets_demo is";

    ::vesk::test::temp_dir folder;
    const std::string shots = folder.file("shots");
    e2e::demo_process demo(program, {shots, "90"}, folder.path().string());
    ASSERT_TRUE(demo.started());
    const auto wait = std::chrono::seconds(15);
    const auto short_wait = std::chrono::milliseconds(700);
    ASSERT_NE(demo.wait_line("ready", wait), "") << demo.everything();

    std::map<std::string, e2e::place> places;
    for (const char* wanted : {"panel", "button", "expression", "slider", "list", "row0", "row1", "row2", "row3"}) {
        demo.wait_line(std::string("at ") + wanted + " ", wait);
        e2e::place where;
        ASSERT_TRUE(demo.find_place(wanted, where)) << wanted << "\n" << demo.everything();
        places[wanted] = where;
    }

    // The window is mapped once the first frames are drawn; clicking before lands on the root window.
    // A bounded loop of clicks on the button until it answers.
    const e2e::place& button = places["button"];
    std::string clicked;
    for (int attempt = 0; attempt < 20 && clicked.empty(); ++attempt) {
        ASSERT_EQ(e2e::xdotool("mousemove " + point_text(button.centre_x(), button.centre_y()) + " sleep 0.1 click 1"),
                  0);
        clicked = demo.wait_line("event kind=0 type=2 id=201", short_wait);
    }
    ASSERT_NE(clicked, "") << "the click on the button raised no button_pressed event\n" << demo.everything();

    // The arithmetic field: a click starts editing with the whole text selected, the typed expression
    // replaces it, Enter commits the evaluated value.
    const e2e::place& expression = places["expression"];
    ASSERT_EQ(e2e::xdotool("mousemove " + point_text(expression.centre_x(), expression.centre_y()) +
                           " sleep 0.1 click 1 sleep 0.2"),
              0);
    ASSERT_EQ(e2e::xdotool("type --delay 60 '2*(3+4)'"), 0);
    ASSERT_EQ(e2e::xdotool("sleep 0.2 key Return"), 0);
    const std::string renamed = demo.wait_line("event kind=7 type=21 id=203", wait);
    ASSERT_NE(renamed, "") << demo.everything();
    // The committed text is the value in the expression mode's number form ("14.0000").
    EXPECT_DOUBLE_EQ(std::atof(e2e::event_field(renamed, "text").c_str()), 14.0) << renamed;
    EXPECT_EQ(e2e::event_field(renamed, "text").rfind("14", 0), 0u) << renamed;

    // Dragging the slider to the right raises value events with a larger value than the 50 it starts at.
    const e2e::place& slider = places["slider"];
    ASSERT_EQ(e2e::xdotool("mousemove " + point_text(slider.centre_x(), slider.centre_y()) +
                           " sleep 0.1 mousedown 1 sleep 0.1 mousemove_relative 20 0 sleep 0.1 mousemove_relative 20 0"
                           " sleep 0.1 mousemove_relative 20 0 sleep 0.2 mouseup 1 sleep 0.1"),
              0);
    const std::string moved = demo.wait_line("event kind=12 type=4 id=206", wait);
    ASSERT_NE(moved, "") << demo.everything();
    EXPECT_GT(std::atof(e2e::event_field(moved, "value").c_str()), 50.0) << moved;

    // A short right click on the button opens its contextual menu; resting on "Colour" opens the sub-menu
    // and a click on "Red" chooses it.
    ASSERT_EQ(e2e::xdotool("mousemove " + point_text(button.centre_x(), button.centre_y()) + " sleep 0.1 click 3"), 0);
    ASSERT_NE(demo.wait_line("event kind=24 type=26 id=220", wait), "") << demo.everything();
    e2e::place colour_entry;
    demo.wait_line("at entry:Colour ", wait);
    ASSERT_TRUE(demo.find_place("entry:Colour", colour_entry)) << demo.everything();
    ASSERT_EQ(e2e::xdotool("mousemove " + point_text(colour_entry.x + 10, colour_entry.centre_y()) +
                           " sleep 0.1 mousemove " + point_text(colour_entry.centre_x(), colour_entry.centre_y())),
              0);
    ASSERT_NE(demo.wait_line("event kind=24 type=26 id=221", wait), "") << demo.everything();
    e2e::place red_entry;
    demo.wait_line("at entry:Red ", wait);
    ASSERT_TRUE(demo.find_place("entry:Red", red_entry)) << demo.everything();
    // Along the "Colour" row into the sub-menu, so that the pointer never crosses another entry.
    ASSERT_EQ(e2e::xdotool("mousemove " + point_text(red_entry.x + 4, colour_entry.centre_y()) +
                           " sleep 0.1 mousemove " + point_text(red_entry.centre_x(), red_entry.centre_y()) +
                           " sleep 0.2 click 1"),
              0);
    EXPECT_NE(demo.wait_line("event kind=0 type=28 id=223", wait), "") << demo.everything();

    // Dragging the first row of the list onto the lower half of the fourth moves it after that row.
    const e2e::place& row0 = places["row0"];
    const e2e::place& row3 = places["row3"];
    const int drop_y = row3.y + row3.h * 3 / 4;
    ASSERT_EQ(e2e::xdotool("mousemove " + point_text(row0.centre_x(), row0.centre_y()) +
                           " sleep 0.1 mousedown 1 sleep 0.1 mousemove " +
                           point_text(row0.centre_x(), row0.centre_y() + 6) + " sleep 0.1 mousemove " +
                           point_text(row0.centre_x(), (row0.centre_y() + drop_y) / 2) + " sleep 0.1 mousemove " +
                           point_text(row0.centre_x(), drop_y) + " sleep 0.2 mouseup 1 sleep 0.1"),
              0);
    const std::string move_event = demo.wait_line("event kind=14 type=13 id=210", wait);
    EXPECT_NE(move_event, "") << demo.everything();
    std::string order;
    for (std::string line = demo.wait_line("order ", wait); !line.empty(); line = demo.wait_line("order ", short_wait))
        order = line;
    EXPECT_EQ(order, "order row 1,row 2,row 3,row 0,row 4") << demo.everything();

    // The interface's own screenshot: one picture of the panel at the panel's size, drawn (many colours).
    ASSERT_EQ(e2e::xdotool("mousemove 755 595 sleep 0.1 keydown ctrl sleep 0.2 key p sleep 0.2 keyup ctrl"), 0);
    const std::string shot_line = demo.wait_line("screenshot ", wait);
    ASSERT_NE(shot_line, "") << demo.everything();
    const std::string shot = shot_line.substr(std::string("screenshot ").size());
    const e2e::place& panel = places["panel"];
    EXPECT_EQ(e2e::size_of(shot), std::to_string(panel.w) + "x" + std::to_string(panel.h)) << shot;
    EXPECT_GT(e2e::colour_count(shot), 50) << shot;
    // The X server's view of the window, kept beside the interface's picture for a look by eye.
    const std::string root = folder.file("root.png");
    ASSERT_EQ(
        ::vesk::test::run_command("/usr/bin/import -window root -crop 760x600+0+0 '" + root + "' >/dev/null 2>&1"), 0);
    EXPECT_GT(e2e::colour_count(root), 50) << root;
    if (const char* keep = std::getenv("VGLUI_E2E_KEEP_SHOTS"); keep != nullptr && *keep != '\0') {
        ::vesk::test::run_command("cp '" + shot + "' '" + std::string(keep) + "/widgets_panel.png'");
        ::vesk::test::run_command("cp '" + root + "' '" + std::string(keep) + "/widgets_root.png'");
    }

    ASSERT_EQ(e2e::xdotool("keydown ctrl sleep 0.2 key q sleep 0.2 keyup ctrl"), 0);
    EXPECT_NE(demo.wait_line("bye", wait), "") << demo.everything();
    EXPECT_TRUE(demo.wait_exit(std::chrono::seconds(10)));
}

} // namespace
} // namespace vesk::vglui
