#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/gl/quad_drawing.h"

#include <gtest/gtest.h>

namespace vesk::gl {
namespace {

class quad_drawing_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "client-array drawing: compatibility profile only";
        target_ = std::make_unique<test::gl_test_target>(8, 8);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // A 2x2 texture: red, green on the bottom row, blue, white above; sampled exactly.
        const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    void TearDown() override
    {
        if (target_) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
            glDeleteTextures(1, &texture_);
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    std::unique_ptr<test::gl_test_target> target_;
    GLuint texture_ = 0;
};

TEST_F(quad_drawing_test, unit_quad_covers_the_viewport_with_texture_coordinates_0_to_1)
{
    glEnable(GL_TEXTURE_2D);
    draw_quad(0, 0, 1, 1, GL_QUADS, true, false);
    EXPECT_EQ(target_->pixel(0, 0), (test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target_->pixel(7, 0), (test::rgba8{0, 255, 0, 255}));
    EXPECT_EQ(target_->pixel(0, 7), (test::rgba8{0, 0, 255, 255}));
    EXPECT_EQ(target_->pixel(7, 7), (test::rgba8{255, 255, 255, 255}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));

    // Flipped: the first and third corners exchange their coordinates (the bottom-left shows white).
    draw_quad(0, 0, 1, 1, GL_QUADS, true, true);
    EXPECT_EQ(target_->pixel(0, 0), (test::rgba8{255, 255, 255, 255}));
    EXPECT_EQ(target_->pixel(7, 7), (test::rgba8{255, 0, 0, 255}));
}

TEST_F(quad_drawing_test, segment_draws_a_line_and_leaves_texture_coordinates_off)
{
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 8, 0, 8, -1, 1);
    draw_segment(0, 3.5f, 8, 3.5f);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(target_->pixel(4, 3).r, 255);
    EXPECT_EQ(target_->pixel(4, 5).r, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

} // namespace
} // namespace vesk::gl
