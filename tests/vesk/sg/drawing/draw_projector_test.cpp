// Cameras, projectors and their beams drawn on a real Mesa context and read back: what is drawn and what is
// left out (opacity, an inconsistent calibration, projection modes, beam kinds and light levels), the beam
// length, and the logo stamps of the grid pattern textures from a PNG made by ImageMagick.

#include "vesk/sg/projector.h"
#include "vesk/sg/projector_render.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vesk::sg {
namespace {

constexpr int size = 64;

class draw_projector : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        target = std::make_unique<test::gl_test_target>(size, size);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Looking down on the scene from above, wide enough for every volume.
        glOrtho(-12, 12, -12, 12, -50, 50);
        glRotated(90, 1, 0, 0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override
    {
        if (target) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            target.reset();
        }
        test::gl_test::TearDown();
    }
    static std::vector<uint8_t> drawn(const std::function<void()>& draw)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glColor4d(1, 1, 1, 1);
        draw();
        return test::read_pixels(0, 0, size, size);
    }
    static int lit(const std::vector<uint8_t>& pixels)
    {
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            count += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
        return count;
    }
    std::unique_ptr<test::gl_test_target> target;
};

// Four active points and no computed calibration.
void make_inconsistent(virtual_camera& camera)
{
    const std::vector<vector3> points = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 1}}};
    const std::vector<vector3> pixels = {{{0, 0, 0}}, {{10, 0, 0}}, {{0, 10, 0}}, {{10, 10, 0}}};
    camera.get_view_control().get_calibration().set_correspondences(points, pixels, std::vector<bool>(4, true), false,
                                                                    false, false);
}

TEST_F(draw_projector, what_cameras_and_projectors_draw)
{
    struct draw_case {
        const char* name;
        int kind; // 1 virtual camera, 4 projector
        double opacity;
        bool inconsistent;
        bool drawn;
    };
    const draw_case cases[] = {
        {"camera", 1, 1.0, false, true},
        {"camera at opacity 0", 1, 0.0, false, false},
        {"camera with an inconsistent calibration", 1, 1.0, true, false},
        {"projector", 4, 1.0, false, true},
        {"projector with an inconsistent calibration", 4, 1.0, true, false},
    };
    for (const draw_case& c : cases) {
        std::unique_ptr<virtual_camera> camera =
            c.kind == 1 ? std::make_unique<virtual_camera>("camera") : std::make_unique<projector>("projector");
        camera->set_opacity(c.opacity, false);
        camera->set_silhouette_opacity(1.0);
        if (c.inconsistent) {
            make_inconsistent(*camera);
            ASSERT_TRUE(is_calibration_inconsistent(*camera)) << c.name;
        }
        const auto pixels = drawn([&] { camera->render(render_parameters{}); });
        EXPECT_EQ(lit(pixels) > 0, c.drawn) << c.name;
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(draw_projector, projection_mode_4_is_drawn_as_the_cube_of_mode_5)
{
    virtual_camera camera("camera");
    camera.set_silhouette_opacity(1.0);
    std::vector<uint8_t> by_mode[6];
    for (const int mode : {0, 2, 3, 4, 5}) {
        camera.get_view_control().projection_mode = mode;
        by_mode[mode] = drawn([&] { camera.render(render_parameters{}); });
        EXPECT_GT(lit(by_mode[mode]), 0) << mode;
    }
    EXPECT_EQ(by_mode[4], by_mode[5]);
    EXPECT_NE(by_mode[4], by_mode[0]);
    EXPECT_NE(by_mode[3], by_mode[2]);
}

TEST_F(draw_projector, beams_by_kind_light_level_and_calibration)
{
    projector pj("projector");
    pj.set_opacity(1.0, false);
    const double expected_length =
        0.5 * std::sqrt(pj.projector_power * 1000.0 / (pj.get_view_control().view_aspect_ratio * 500.0)) /
        std::tan(pj.get_view_control().view_fovy / 2.0 / 180.0 * M_PI);
    EXPECT_DOUBLE_EQ(beam_length(pj), expected_length);
    // The pulse: full at t = 0, nothing at t = pi seconds, times the light level.
    EXPECT_DOUBLE_EQ(beam_alpha(0.8, 0, 1.0), 0.8);
    EXPECT_NEAR(beam_alpha(1.0, 3142, 1.0), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(beam_alpha(1.0, 0, 0.25), 0.25);

    auto beam = [&](projector& p, int kind, double level) {
        return drawn([&] {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            if (kind == 4)
                draw_projector_beam(p, 0);
            else
                draw_moving_light_beam(p, 0, level);
        });
    };
    EXPECT_GT(lit(beam(pj, 4, 1.0)), 0);
    EXPECT_EQ(lit(beam(pj, 10, 1.0)), 0); // a projector has no moving-light beam

    projector light("moving light");
    light.set_type(moving_light_type);
    light.set_opacity(1.0, false);
    EXPECT_GT(lit(beam(light, 10, 1.0)), 0);
    EXPECT_EQ(lit(beam(light, 10, 0.0)), 0); // its light ramps at 0
    EXPECT_EQ(lit(beam(light, 4, 1.0)), 0);

    make_inconsistent(pj);
    EXPECT_EQ(lit(beam(pj, 4, 1.0)), 0);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(draw_projector, logo_stamps_sit_at_a_fifth_and_four_fifths_of_the_texture)
{
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    test::temp_dir dir;
    const std::string logo = dir.file("logo.png");
    ASSERT_EQ(test::run_command("convert -size 20x10 xc:white PNG32:" + logo), 0);
    test::gl_test_target stamps_target(100, 100);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 100, 0, 100, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    logo_stamps missing;
    missing.set_path(dir.file("none.png"));
    missing.draw(100, 100, 0.4);
    EXPECT_FALSE(missing.is_valid());
    EXPECT_EQ(test::read_pixel(20, 20).r, 0);

    logo_stamps stamps;
    stamps.set_path(logo);
    stamps.draw(100, 100, 0.4);
    EXPECT_TRUE(stamps.is_valid());
    // Stamps 20 wide (a fifth of the width) and 10 high (the logo's aspect), white at 0.4.
    for (const int x : {20, 80})
        for (const int y : {20, 80}) {
            EXPECT_NEAR(test::read_pixel(x, y).r, 102, 1) << x << "," << y;
            EXPECT_NEAR(test::read_pixel(x - 9, y + 4).r, 102, 1) << x << "," << y;
            EXPECT_EQ(test::read_pixel(x - 11, y).r, 0) << x << "," << y;
            EXPECT_EQ(test::read_pixel(x, y + 6).r, 0) << x << "," << y;
        }
    EXPECT_EQ(test::read_pixel(50, 50).r, 0);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
