// End to end with real X input over every standard widget: the vglui_widgets_demo program opens a real GL
// window with one panel holding one of each widget; xdotool types into the arithmetic field, drags the
// slider, opens the button's contextual menu and picks a sub-menu entry, reorders the list by dragging a
// row, and asks for the interface's screenshot of the panel. The test reads what the program reports on
// its standard output. The GL window layer reads the keyboard modifiers when it dispatches a key, so keys
// and modifiers are sent with small pauses, as a hand would.

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The demo program as a child process whose output lines the test waits for (every wait bounded).
class widgets_demo {
public:
    widgets_demo(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)
    {
        int pipe_ends[2] = {-1, -1};
        if (pipe(pipe_ends) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            dup2(pipe_ends[1], STDOUT_FILENO);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(pipe_ends[1]);
        output_ = pipe_ends[0];
        if (pid_ < 0) {
            close(output_);
            output_ = -1;
        }
    }
    ~widgets_demo()
    {
        if (pid_ > 0 && !wait_exit(std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            close(output_);
    }
    widgets_demo(const widgets_demo&) = delete;
    widgets_demo& operator=(const widgets_demo&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads output until a line starting with prefix arrives after the last one taken, or the time runs
    // out; the line, or "".
    std::string wait_line(const std::string& prefix, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (size_t i = seen_; i < lines_.size(); ++i)
                if (lines_[i].rfind(prefix, 0) == 0) {
                    seen_ = i + 1;
                    return lines_[i];
                }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || output_ < 0)
                return "";
            pollfd watched{output_, POLLIN, 0};
            if (poll(&watched, 1, int(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(output_, buffer, sizeof(buffer));
            if (got <= 0) {
                close(output_);
                output_ = -1;
                continue;
            }
            pending_.append(buffer, size_t(got));
            for (size_t newline = pending_.find('\n'); newline != std::string::npos; newline = pending_.find('\n')) {
                lines_.push_back(pending_.substr(0, newline));
                pending_.erase(0, newline + 1);
            }
        }
    }

    bool wait_exit(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string everything() const
    {
        std::string text;
        for (const std::string& line : lines_)
            text += line + "\n";
        return text;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    size_t seen_ = 0;
};

int run_xdotool(const std::string& arguments)
{
    return ::vesk::test::run_command("xdotool " + arguments + " >/dev/null 2>&1");
}

std::string point_text(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

// A place the demo reports: "at <name> <x> <y> <width> <height>".
struct place {
    int x = 0, y = 0, w = 0, h = 0;
    int centre_x() const { return x + w / 2; }
    int centre_y() const { return y + h / 2; }
};

bool read_place(const std::string& line, std::string& name, place& where)
{
    std::istringstream in(line);
    std::string at;
    return bool(in >> at >> name >> where.x >> where.y >> where.w >> where.h) && at == "at";
}

// The named value of an event line ("kind=12 ... value=63.000000 text=14"): the text after "<key>=" up
// to the next space (the text field runs to the end of the line).
std::string field(const std::string& line, const std::string& key)
{
    const size_t start = line.find(" " + key + "=");
    if (start == std::string::npos)
        return "";
    const size_t from = start + key.size() + 2;
    if (key == "text")
        return line.substr(from);
    return line.substr(from, line.find(' ', from) - from);
}

std::string size_of(const std::string& path)
{
    return ::vesk::test::command_output("/usr/bin/identify -format '%wx%h' '" + path + "' 2>/dev/null");
}

// The number of distinct colours of a picture: a panel drawn at all has many; a blank one, one or two.
int colour_count(const std::string& path)
{
    const std::string text = ::vesk::test::command_output("/usr/bin/identify -format '%k' '" + path + "' 2>/dev/null");
    return std::atoi(text.c_str());
}

TEST(widgets_e2e, every_standard_widget_answers_real_x_input)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display (DISPLAY is not set): scripts/run_tests.sh starts Xvfb";
    if (!::vesk::test::have_program("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
    if (run_xdotool("getmouselocation") != 0)
        GTEST_SKIP() << "xdotool cannot reach the X display " << display;
    const std::string program = VGLUI_WIDGETS_DEMO_PATH;
    ASSERT_FALSE(program.empty()) << "the build did not say where vglui_widgets_demo is";

    ::vesk::test::temp_dir folder;
    const std::string shots = folder.file("shots");
    widgets_demo demo(program, {shots, "90"}, folder.path().string());
    ASSERT_TRUE(demo.started());
    const auto wait = std::chrono::seconds(15);
    const auto short_wait = std::chrono::milliseconds(700);
    ASSERT_NE(demo.wait_line("ready", wait), "") << demo.everything();

    std::map<std::string, place> places;
    for (const char* wanted : {"panel", "button", "expression", "slider", "list", "row0", "row1", "row2", "row3"}) {
        const std::string line = demo.wait_line(std::string("at ") + wanted + " ", wait);
        std::string name;
        place where;
        ASSERT_TRUE(read_place(line, name, where)) << wanted << "\n" << demo.everything();
        places[name] = where;
    }

    // The window is mapped once the first frames are drawn; clicking before lands on the root window.
    // A bounded loop of clicks on the button until it answers.
    const place& button = places["button"];
    std::string clicked;
    for (int attempt = 0; attempt < 20 && clicked.empty(); ++attempt) {
        ASSERT_EQ(run_xdotool("mousemove " + point_text(button.centre_x(), button.centre_y()) + " sleep 0.1 click 1"),
                  0);
        clicked = demo.wait_line("event kind=0 type=2 id=201", short_wait);
    }
    ASSERT_NE(clicked, "") << "the click on the button raised no button_pressed event\n" << demo.everything();

    // The arithmetic field: a click starts editing with the whole text selected, the typed expression
    // replaces it, Enter commits the evaluated value.
    const place& expression = places["expression"];
    ASSERT_EQ(run_xdotool("mousemove " + point_text(expression.centre_x(), expression.centre_y()) +
                          " sleep 0.1 click 1 sleep 0.2"),
              0);
    ASSERT_EQ(run_xdotool("type --delay 60 '2*(3+4)'"), 0);
    ASSERT_EQ(run_xdotool("sleep 0.2 key Return"), 0);
    const std::string renamed = demo.wait_line("event kind=7 type=21 id=203", wait);
    ASSERT_NE(renamed, "") << demo.everything();
    // The committed text is the value in the expression mode's number form ("14.0000").
    EXPECT_DOUBLE_EQ(std::atof(field(renamed, "text").c_str()), 14.0) << renamed;
    EXPECT_EQ(field(renamed, "text").rfind("14", 0), 0u) << renamed;

    // Dragging the slider to the right raises value events with a larger value than the 50 it starts at.
    const place& slider = places["slider"];
    ASSERT_EQ(run_xdotool("mousemove " + point_text(slider.centre_x(), slider.centre_y()) +
                          " sleep 0.1 mousedown 1 sleep 0.1 mousemove_relative 20 0 sleep 0.1 mousemove_relative 20 0"
                          " sleep 0.1 mousemove_relative 20 0 sleep 0.2 mouseup 1 sleep 0.1"),
              0);
    const std::string moved = demo.wait_line("event kind=12 type=4 id=206", wait);
    ASSERT_NE(moved, "") << demo.everything();
    EXPECT_GT(std::atof(field(moved, "value").c_str()), 50.0) << moved;

    // A short right click on the button opens its contextual menu; resting on "Colour" opens the sub-menu
    // and a click on "Red" chooses it.
    ASSERT_EQ(run_xdotool("mousemove " + point_text(button.centre_x(), button.centre_y()) + " sleep 0.1 click 3"), 0);
    ASSERT_NE(demo.wait_line("event kind=24 type=26 id=220", wait), "") << demo.everything();
    std::string name;
    place colour_entry;
    ASSERT_TRUE(read_place(demo.wait_line("at entry:Colour ", wait), name, colour_entry)) << demo.everything();
    ASSERT_EQ(run_xdotool("mousemove " + point_text(colour_entry.x + 10, colour_entry.centre_y()) +
                          " sleep 0.1 mousemove " + point_text(colour_entry.centre_x(), colour_entry.centre_y())),
              0);
    ASSERT_NE(demo.wait_line("event kind=24 type=26 id=221", wait), "") << demo.everything();
    place red_entry;
    ASSERT_TRUE(read_place(demo.wait_line("at entry:Red ", wait), name, red_entry)) << demo.everything();
    // Along the "Colour" row into the sub-menu, so that the pointer never crosses another entry.
    ASSERT_EQ(run_xdotool("mousemove " + point_text(red_entry.x + 4, colour_entry.centre_y()) + " sleep 0.1 mousemove " +
                          point_text(red_entry.centre_x(), red_entry.centre_y()) + " sleep 0.2 click 1"),
              0);
    EXPECT_NE(demo.wait_line("event kind=0 type=28 id=223", wait), "") << demo.everything();

    // Dragging the first row of the list onto the lower half of the fourth moves it after that row.
    const place& row0 = places["row0"];
    const place& row3 = places["row3"];
    const int drop_y = row3.y + row3.h * 3 / 4;
    ASSERT_EQ(run_xdotool("mousemove " + point_text(row0.centre_x(), row0.centre_y()) +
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
    ASSERT_EQ(run_xdotool("mousemove 755 595 sleep 0.1 keydown ctrl sleep 0.2 key p sleep 0.2 keyup ctrl"), 0);
    const std::string shot_line = demo.wait_line("screenshot ", wait);
    ASSERT_NE(shot_line, "") << demo.everything();
    const std::string shot = shot_line.substr(std::string("screenshot ").size());
    const place& panel = places["panel"];
    EXPECT_EQ(size_of(shot), std::to_string(panel.w) + "x" + std::to_string(panel.h)) << shot;
    EXPECT_GT(colour_count(shot), 50) << shot;
    // The X server's view of the window, kept beside the interface's picture for a look by eye.
    const std::string root = folder.file("root.png");
    ASSERT_EQ(::vesk::test::run_command("/usr/bin/import -window root -crop 760x600+0+0 '" + root + "' >/dev/null 2>&1"),
              0);
    EXPECT_GT(colour_count(root), 50) << root;
    if (const char* keep = std::getenv("VGLUI_E2E_KEEP_SHOTS"); keep != nullptr && *keep != '\0') {
        ::vesk::test::run_command("cp '" + shot + "' '" + std::string(keep) + "/widgets_panel.png'");
        ::vesk::test::run_command("cp '" + root + "' '" + std::string(keep) + "/widgets_root.png'");
    }

    ASSERT_EQ(run_xdotool("keydown ctrl sleep 0.2 key q sleep 0.2 keyup ctrl"), 0);
    EXPECT_NE(demo.wait_line("bye", wait), "") << demo.everything();
    EXPECT_TRUE(demo.wait_exit(std::chrono::seconds(10)));
}

} // namespace
} // namespace vesk::vglui
