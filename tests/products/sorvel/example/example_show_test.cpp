// The example project end to end: scripts/make_example.sh makes its pictures and its show (through
// tools/make_example_show), the real server plays it on a private X display with its own home, key store and
// ports, the test grabs the output window with ImageMagick's "import" and holds it against numpy's composition
// of the same pictures (compose_reference.py), then stops the server with Ctrl-C (SIGINT) as a user would.
#include "tests/products/sorvel/example/example_support.h"
#include "tests/products/sorvel/xvfb_display.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::all_logs;
using test::lines_of;
using test::server_run;
using test::shown_server_windows;

constexpr int canvas_width = 640;
constexpr int canvas_height = 360;
// Against numpy, which composes as GL does on an 8-bit target (compose_reference.py): no channel value more
// than 2/255 off.
constexpr int allowed_error = 2;

TEST(example_show, the_server_shows_the_composed_layers_as_numpy_composes_them_and_stops_on_ctrl_c)
{
    VESK_REQUIRE_TOOL(test::missing_program("Xvfb", "xvfb"));
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    VESK_REQUIRE_TOOL(test::missing_program("import", "imagemagick"));
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    VESK_REQUIRE_TOOL(test::missing_program("xwininfo", "x11-utils"));
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    test::xvfb_display display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    test::temp_dir dir;

    // The example exactly as a fresh machine gets it: the script's pictures, the tool's show.
    const fs::path project = dir.path() / "four_layers";
    const std::string make = "MAKE_EXAMPLE_SHOW=" MAKE_EXAMPLE_SHOW " " VESK_SOURCE_ROOT "/scripts/make_example.sh " +
                             project.string() + " >" + dir.file("make.out") + " 2>&1";
    ASSERT_EQ(test::run_command(make), 0) << test::read_file(dir.file("make.out"));
    ASSERT_TRUE(fs::is_regular_file(project / "config/default_save.sdx")) << test::read_file(dir.file("make.out"));

    // A home, lock folder, key store (ports of this test) and display of its own.
    std::string keys =
        "<registry>\n  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\\Ports\">\n";
    for (const char* name : {"cluster_udp_port", "tcp_port", "udp_port", "first_tcp_port", "show_control_port",
                             "hovrane_port", "hovrane_reply_port", "log_port", "remote_port", "network_log_port"})
        keys += "    <value name=\"" + std::string(name) + "\" type=\"dword\">" + std::to_string(test::free_port()) +
                "</value>\n";
    keys += "  </key>\n</registry>\n";
    fs::create_directories(dir.path() / "config_home/vesk");
    fs::create_directories(dir.path() / "run");
    test::write_file(dir.file("config_home/vesk/registry.xml"), keys);
    const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + dir.file("run"), "HOME=" + dir.path().string(),
                                                  "XDG_CONFIG_HOME=" + dir.file("config_home"),
                                                  "DISPLAY=" + display.name()};

    server_run server({"-project", project.string(), "-no_splash", "-subnet", "127.0.0.0"}, environment,
                      dir.file("server"));
    // The output window: the server's one window, the canvas's size.
    std::string window;
    const std::string size = std::to_string(canvas_width) + "x" + std::to_string(canvas_height);
    test::wait_until(
        [&] {
            for (const auto& [id, shown] : shown_server_windows(display.name()))
                if (shown == size)
                    window = id;
            return !window.empty() || server.ended();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(200));
    ASSERT_FALSE(window.empty()) << "no " << size << " \"Sorvel\" window (" << server.how_it_ended() << ")\n"
                                 << test::command_output("DISPLAY=" + display.name() + " xwininfo -root -tree")
                                 << server.error();

    // The windows fade in over the first second and the pictures load on the preload thread: the grab is
    // taken again until it matches or a generous time has passed; the last comparison is the one reported.
    const std::string grab = dir.file("grab.rgb");
    const std::string compare = "/usr/bin/python3 " VESK_EXAMPLE_TEST_DIR "/compose_reference.py " + project.string() +
                                " " + grab + " " + std::to_string(canvas_width) + " " + std::to_string(canvas_height);
    std::string verdict;
    int error = 255;
    test::wait_until(
        [&] {
            if (test::run_command("DISPLAY=" + display.name() + " import -window " + window + " -depth 8 rgb:" + grab +
                                  " 2>/dev/null") != 0)
                return server.ended();
            verdict = test::command_output(compare);
            std::smatch found;
            if (std::regex_search(verdict, found, std::regex(R"(max_error (\d+))")))
                error = std::stoi(found[1].str());
            return error <= allowed_error || server.ended();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(500));
    EXPECT_LE(error, allowed_error) << verdict << "\n" << server.error();
    std::printf("example project against numpy: %s", verdict.c_str());

    // Ctrl-C: the orderly shutdown, its lines in order and "quit - done" last.
    server.signal(SIGINT);
    ASSERT_TRUE(server.wait_end());
    EXPECT_EQ(server.exit_code(), 0) << server.how_it_ended() << "\n" << server.error();
    const auto output = lines_of(server.output());
    size_t at = 0;
    for (const char* line : {"~application() duration : ", "Singleton - color_correction_interface - destruction",
                             "Releasing Automation Plugins", "Sorvel - quit - done"}) {
        while (at < output.size() && output[at].rfind(line, 0) != 0)
            ++at;
        ASSERT_LT(at, output.size()) << "missing or out of order: " << line << "\n" << server.output();
    }
    EXPECT_EQ(output.back(), "Sorvel - quit - done");
    const std::string logs = all_logs(project / "logs");
    EXPECT_NE(logs.find(" is shutting down"), std::string::npos) << logs;
    // The exit save keeps the show: the sequence and its four pictures are still in the project.
    const std::string saved = test::read_file((project / "config/default_save.sdx").string());
    for (const char* picture : {"dusk.png", "glow.png", "sweep.tiff", "ripple.png"})
        EXPECT_NE(saved.find(picture), std::string::npos) << picture;
}

} // namespace
} // namespace vesk
