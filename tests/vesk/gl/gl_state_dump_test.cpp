#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/gl/gl_state_dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vesk::gl {
namespace {

std::vector<std::string> report_lines()
{
    std::ostringstream out;
    dump_state(out);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What the driver itself reports for a vertex-buffer binding, in the report's form.
std::string binding_line(GLuint index)
{
    GLint divisor = 0, stride = 0, offset = 0, buffer = 0;
    glGetIntegeri_v(GL_VERTEX_BINDING_DIVISOR, index, &divisor);
    glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, index, &stride);
    glGetIntegeri_v(GL_VERTEX_BINDING_OFFSET, index, &offset);
    glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, index, &buffer);
    return "  idx#" + std::to_string(index) + " id=" + std::to_string(buffer) + " offset=" + std::to_string(offset) +
           " stride=" + std::to_string(stride) + " divisor=" + std::to_string(divisor);
}

using gl_state_dump_test = test::gl_test;

TEST_F(gl_state_dump_test, a_quiet_context_reports_what_the_driver_holds)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the default vertex array and the fixed-function state: compatibility profile";
    const std::vector<std::string> lines = report_lines();
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0], "Current OpenGL state:");
    EXPECT_EQ(lines[1], "---------------------");
    EXPECT_EQ(lines[2], "8 texture units:");
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_EQ(lines[3 + unit], "  unit#" + std::to_string(unit) + ": 1D=n=0 2D=n=0 3D=n=0 rect=n=0");
    EXPECT_EQ(lines[11], "Fixed-function arrays:");
    EXPECT_EQ(lines[12], "  glVertexPointer(): n");
    EXPECT_EQ(lines[17], "  glIndexPointer(): n");
    EXPECT_EQ(lines[18], "Bound buffers:");
    EXPECT_EQ(lines[19], "  GL_ARRAY_BUFFER=0");
    EXPECT_EQ(lines[25], "  GL_UNIFORM_BUFFER=0");
    EXPECT_EQ(lines[26], "Bound vertex array: 0");
    EXPECT_EQ(lines[27], "Bound vertex buffers:");
    // A conforming driver starts every binding's stride at 16, not 0: the report shows what it holds.
    for (GLuint index = 0; index < 8; ++index)
        EXPECT_EQ(lines[28 + index], binding_line(index));
    EXPECT_NE(lines[28].find(" stride=16 "), std::string::npos);
    EXPECT_EQ(lines[36], "---------------------");
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(gl_state_dump_test, bindings_and_enables_are_reported_and_left_alone)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "texture enables and client arrays: compatibility profile";
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_RECTANGLE, textures[1]);
    glActiveTexture(GL_TEXTURE3);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);

    const std::vector<std::string> lines = report_lines();
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[4],
              "  unit#1: 1D=n=0 2D=y=" + std::to_string(textures[0]) + " 3D=n=0 rect=n=" + std::to_string(textures[1]));
    EXPECT_EQ(lines[12], "  glVertexPointer(): y");
    EXPECT_EQ(lines[19], "  GL_ARRAY_BUFFER=" + std::to_string(buffer));

    // Nothing changed under the caller.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(2, textures);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(gl_state_dump_test, a_core_context_reports_without_gl_errors)
{
    if (!test::gl_core_profile())
        GTEST_SKIP() << "runs with VESK_GL_TEST_PROFILE=core";
    const std::vector<std::string> lines = report_lines();
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[12], "  glVertexPointer(): n");
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::gl
