// The calibration preset clipboard against the X clipboard of the test's own Xvfb, read and written by xclip
// as another application would.

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"
#include "tests/vesk/sg/edit_scene_support.h"

#include "vesk/gl/clipboard.h"
#include "vesk/gl/linux/clipboard_glfw.h"
#include "vesk/sg/calibration_clipboard.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace vesk::sg {
namespace {

class CalibrationClipboardX11 : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        VESK_REQUIRE_TOOL(test::missing_program("xclip", "xclip"));
        gl::clipboard::instance()->set_text_exchange(gl::make_glfw_clipboard());
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // Taking the clipboard back ends any xclip still serving it.
            gl::clipboard::instance()->set_content(gl::clipboard_data::from_text("done"));
            gl::clipboard::instance()->set_content(gl::clipboard_data());
            gl::clipboard::instance()->set_text_exchange(nullptr);
            test::gl_test::TearDown();
        }
    }
    // What another application reads from the clipboard. This process owns it and answers only while it
    // handles its X events, so xclip runs beside it while the events are handled (bounded by xclip's time-out).
    static std::string system_clipboard()
    {
        test::temp_dir dir;
        const std::string out = dir.file("out.txt");
        const std::string done = dir.file("done");
        const std::string command =
            "(timeout 5 xclip -o -selection clipboard > " + out + " 2>/dev/null; touch " + done + ") &";
        if (std::system(command.c_str()) != 0)
            return "(xclip did not start)";
        for (int i = 0; i < 700 && !std::filesystem::exists(done); ++i) {
            glfwPollEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return test::read_file(out);
    }
};

TEST_F(CalibrationClipboardX11, ACopyLeavesTheSystemClipboardEmptyAndItsTextIsNeverAPreset)
{
    scene_graph scene;
    primitive* display = test_scene::add(scene, projector_type, "beamer");
    gl::clipboard::instance()->set_content(gl::clipboard_data::from_text("before"));
    ASSERT_EQ(system_clipboard(), "before");

    ASSERT_TRUE(copy_calibration_preset(*display));
    EXPECT_EQ(system_clipboard(), "") << "nothing of the preset goes to other applications";
    const std::string preset = read_calibration_preset_clipboard();
    ASSERT_FALSE(preset.empty());

    // The very text of a preset, put on the clipboard by another application, is plain text.
    test::temp_dir dir;
    test::write_file(dir.file("preset.txt"), preset);
    ASSERT_EQ(std::system(("timeout 5 xclip -selection clipboard -i -l 4 < " + dir.file("preset.txt")).c_str()), 0);
    // xclip serves from a process of its own that may take the clipboard a moment later (bounded wait).
    bool taken = false;
    for (int i = 0; i < 500 && !taken; ++i) {
        glfwPollEvents();
        taken = gl::clipboard::instance()->get_content().type_name() == gl::clipboard_data::text_type;
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(taken) << "xclip did not take the clipboard";
    EXPECT_EQ(gl::clipboard::instance()->get_content().to_text(), preset);
    EXPECT_EQ(read_calibration_preset_clipboard(), "");
}

} // namespace
} // namespace vesk::sg
