// The identification pattern's pulsing marks: the skin's mark picture at a fifth and four fifths of the output,
// white with alpha (cos(t / 1000) + 1) / 2 over the pattern, t the clock the call carries.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/core/directory_manager.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vesk::sg {
namespace {

constexpr int size = 100;

class ident_marks : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the scene's outputs draw with fixed-function state: compatibility profile";
        VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
        // A white mark twice as wide as high: stamps 20 x 10 pixels on a 100-pixel output.
        ASSERT_EQ(test::run_command("convert -size 20x10 xc:white PNG32:" + skins.file("logo.png")), 0);
        kept_skins = directory_manager::instance()->get_directory(skins_directory);
        directory_manager::instance()->set_directory(skins_directory, skins.path().string() + "/");
    }
    void TearDown() override
    {
        if (!kept_skins.empty())
            directory_manager::instance()->set_directory(skins_directory, kept_skins);
        test::gl_test::TearDown();
    }

    test::temp_dir skins;
    std::string kept_skins;
};

TEST_F(ident_marks, the_marks_pulse_with_the_clock_over_the_identification_colour)
{
    scene_graph scene;
    auto pj = std::make_shared<projector>("P1"); // the only projector: hue 0, red
    ASSERT_TRUE(scene.add_primitive(pj, false));
    sg_ui& ui = scene.get_editor();
    ui.display_options.display_ident = true;
    struct clock_case {
        int64_t clock_ms;
        uint8_t green_blue; // red 255 under the mark; green and blue 255 x alpha
    };
    // alpha 1 at 0 and one period (2 pi seconds) later, 0 at half a period, 1/2 at a quarter.
    for (const clock_case& c :
         {clock_case{0, 255}, clock_case{3142, 0}, clock_case{1571, 128}, clock_case{6283, 255}}) {
        SCOPED_TRACE(c.clock_ms);
        test::gl_test_target target(size, size);
        glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        test_support::load_output_projection();
        output_settings s = ui.output_settings_for(pj->id, 1.0, {1, 1, 1}, "P1", size, size);
        s.clock_ms = c.clock_ms;
        ui.render_output(s);
        EXPECT_EQ(test::take_gl_errors(), "");
        for (const int x : {20, 80})
            for (const int y : {20, 80}) {
                for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-9, 4}, std::pair{9, -4}}) {
                    const test::rgba8 p = target.pixel(x + dx, y + dy);
                    EXPECT_EQ(p.r, 255) << x + dx << "," << y + dy;
                    EXPECT_NEAR(p.g, c.green_blue, 1) << x + dx << "," << y + dy;
                    EXPECT_NEAR(p.b, c.green_blue, 1) << x + dx << "," << y + dy;
                }
                // Beside the stamp, towards the middle (the border is 10 pixels wide): the identification colour.
                const int inward_x = x < size / 2 ? 1 : -1;
                const int inward_y = y < size / 2 ? 1 : -1;
                EXPECT_EQ(target.pixel(x, y + 7 * inward_y), (test::rgba8{255, 0, 0, 255})) << x << "," << y;
                EXPECT_EQ(target.pixel(x + 12 * inward_x, y), (test::rgba8{255, 0, 0, 255})) << x << "," << y;
            }
        EXPECT_EQ(target.pixel(size / 2, size / 2), (test::rgba8{255, 0, 0, 255}));
    }
}

} // namespace
} // namespace vesk::sg
