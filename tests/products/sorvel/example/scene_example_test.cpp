// The projected example end to end: scripts/make_example.sh --scene makes its pictures, its show and its scene
// (a screen mesh, two overlapping projectors calibrated by the calibration core, real-time blending, two
// outputs), the real server plays it on a private X display two outputs wide, the test grabs the window that
// holds both outputs and holds it against numpy's projection of the same show (scene_reference.py): the blend
// region within 2/255 away from edges, the content unattenuated outside it, and the two outputs adding up to
// the content through the mask curve at a world point of the overlap. Ctrl-C stops the server in order.
#include "tests/products/sorvel/example/example_support.h"
#include "tests/products/sorvel/xvfb_display.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr int output_width = 640;
constexpr int output_height = 360;
constexpr int allowed_error = 2;
// The outputs seen again through the mask curve add up to the content within this part of it (8-bit
// rounding of dark values dominates).
constexpr double allowed_sum_error = 0.05;

int figure(const std::string& verdict, const char* name)
{
    std::smatch found;
    if (std::regex_search(verdict, found, std::regex(std::string(name) + R"( (\d+))")))
        return std::stoi(found[1].str());
    return 255;
}

TEST(scene_example, two_calibrated_projectors_blend_the_show_as_numpy_projects_it_and_stop_on_ctrl_c)
{
    VESK_REQUIRE_TOOL(test::missing_program("Xvfb", "xvfb"));
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    VESK_REQUIRE_TOOL(test::missing_program("import", "imagemagick"));
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    VESK_REQUIRE_TOOL(test::missing_program("xwininfo", "x11-utils"));
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    const std::string screen = std::to_string(2 * output_width) + "x" + std::to_string(output_height) + "x24";
    test::xvfb_display display(screen.c_str());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    test::temp_dir dir;

    const fs::path project = dir.path() / "two_projectors";
    const std::string make = "MAKE_EXAMPLE_SHOW=" MAKE_EXAMPLE_SHOW " " VESK_SOURCE_ROOT
                             "/scripts/make_example.sh --scene " +
                             project.string() + " >" + dir.file("make.out") + " 2>&1";
    ASSERT_EQ(test::run_command(make), 0) << test::read_file(dir.file("make.out"));
    ASSERT_TRUE(fs::is_regular_file(project / "example_scene.txt")) << test::read_file(dir.file("make.out"));

    fs::create_directories(dir.path() / "config_home/vesk");
    fs::create_directories(dir.path() / "run");
    test::write_file(dir.file("config_home/vesk/registry.xml"), test::registry_with_free_ports());
    const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + dir.file("run"), "HOME=" + dir.path().string(),
                                                  "XDG_CONFIG_HOME=" + dir.file("config_home"),
                                                  "DISPLAY=" + display.name()};
    test::server_run server({"-project", project.string(), "-no_splash", "-subnet", "127.0.0.0"}, environment,
                            dir.file("server"));

    // The window of both outputs, two outputs wide.
    std::string window;
    const std::string size = std::to_string(2 * output_width) + "x" + std::to_string(output_height);
    test::wait_until(
        [&] {
            for (const auto& [id, shown] : test::shown_server_windows(display.name()))
                if (shown == size)
                    window = id;
            return !window.empty() || server.ended();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(200));
    ASSERT_FALSE(window.empty()) << "no " << size << " \"Sorvel\" window (" << server.how_it_ended() << ")\n"
                                 << test::command_output("DISPLAY=" + display.name() + " xwininfo -root -tree")
                                 << server.error();

    // The windows fade in and the pictures load on the preload thread: grab again until the figures hold or a
    // generous time has passed; the last comparison is the one reported.
    const std::string grab = dir.file("grab.rgb");
    const std::string compare =
        "/usr/bin/python3 " VESK_EXAMPLE_TEST_DIR "/scene_reference.py " + project.string() + " " + grab;
    std::string verdict;
    int blend_error = 255;
    int outside_error = 255;
    double sum_error = 1.0;
    test::wait_until(
        [&] {
            if (test::run_command("DISPLAY=" + display.name() + " import -window " + window + " -depth 8 rgb:" + grab +
                                  " 2>/dev/null") != 0)
                return server.ended();
            verdict = test::command_output(compare);
            blend_error = figure(verdict, "blend_max_error");
            outside_error = figure(verdict, "outside_max_error");
            std::smatch found;
            if (std::regex_search(verdict, found, std::regex(R"(sum_error ([0-9.]+))")))
                sum_error = std::stod(found[1].str());
            return (blend_error <= allowed_error && outside_error <= allowed_error && sum_error <= allowed_sum_error) ||
                   server.ended();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(500));
    EXPECT_LE(blend_error, allowed_error) << verdict << "\n" << server.error();
    EXPECT_LE(outside_error, allowed_error) << verdict;
    EXPECT_LE(figure(verdict, "outside_attenuation"), allowed_error) << verdict;
    EXPECT_LE(sum_error, allowed_sum_error) << verdict;
    std::printf("projected example against numpy: %s\n", verdict.c_str());

    server.signal(SIGINT);
    ASSERT_TRUE(server.wait_end());
    EXPECT_EQ(server.exit_code(), 0) << server.how_it_ended() << "\n" << server.error();
    const auto output = test::lines_of(server.output());
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), "Sorvel - quit - done");
}

} // namespace
} // namespace vesk
