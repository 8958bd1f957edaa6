#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/media/fx/fluid_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vesk::media::fx::geep {
namespace {

class fluid_program_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the fluid passes run after the fixed-function vertex stage: compatibility only";
    }

    // A single-channel float rectangle texture of w x h values, nearest sampling, clamped to the edge.
    uint32_t make_boundary(int w, int h, const std::vector<float>& values)
    {
        uint32_t texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_R32F, w, h, 0, GL_RED, GL_FLOAT, values.data());
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        textures_.push_back(texture);
        return texture;
    }

    void TearDown() override
    {
        if (!textures_.empty())
            glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        test::gl_test::TearDown();
    }

    std::vector<uint32_t> textures_;
};

TEST_F(fluid_program_test, a_texture_parameter_set_twice_keeps_one_entry_bound_to_the_last_texture)
{
    GenericCgGLFragmentProgram program;
    program.load(R"(
layout(location = 0) out float4 fragment_color;
uniform samplerRECT x;
uniform samplerRECT u;
uniform float timestep;
uniform float2 offsets;
uniform float4 scale;
void advect() { fragment_color = texRECT(x, TEXCOORD0.xy) * timestep + texRECT(u, TEXCOORD0.xy) * scale + offsets.x; }
)",
                 "advect");
    ASSERT_TRUE(program.is_loaded());
    program.set_texture_parameter("x", 5);
    program.set_texture_parameter("u", 6);
    program.set_texture_parameter("x", 7);
    const auto& map = program.texture_parameters();
    ASSERT_EQ(map.size(), 2u);
    const int32_t x = program.program().parameter_id("x");
    const int32_t u = program.program().parameter_id("u");
    EXPECT_EQ(map.at(x), 7u);
    EXPECT_EQ(map.at(u), 6u);

    // The float setters reach the uniforms by name.
    program.program().bind();
    program.set_parameter_1f("timestep", 0.25f);
    program.set_parameter_2f("offsets", 1.5f, -2.0f);
    program.set_parameter_4f("scale", 1, 2, 3, 4);
    const uint32_t gl_program = program.program().get_program();
    float value[4] = {};
    glGetUniformfv(gl_program, glGetUniformLocation(gl_program, "timestep"), value);
    EXPECT_FLOAT_EQ(value[0], 0.25f);
    glGetUniformfv(gl_program, glGetUniformLocation(gl_program, "offsets"), value);
    EXPECT_FLOAT_EQ(value[0], 1.5f);
    EXPECT_FLOAT_EQ(value[1], -2.0f);
    glGetUniformfv(gl_program, glGetUniformLocation(gl_program, "scale"), value);
    EXPECT_FLOAT_EQ(value[3], 4.0f);
    program.unbind();
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(fluid_program_test, obstacle_depth_is_written_only_where_four_neighbours_add_up_to_four)
{
    constexpr int w = 8;
    constexpr int h = 6;
    struct boundary_case {
        const char* what;
        std::vector<float> values;
    };
    std::vector<float> block(w * h, 0.0f);
    // Ones on columns 2..5 of rows 1..4: the cells whose four neighbours are all ones are columns 3..4
    // of rows 2..3.
    for (int y = 1; y <= 4; ++y)
        for (int x = 2; x <= 5; ++x)
            block[static_cast<size_t>(y * w + x)] = 1.0f;
    const std::vector<boundary_case> cases = {
        {"all zero", std::vector<float>(w * h, 0.0f)},
        {"a block of ones", block},
    };
    for (const boundary_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::gl_test_target target(w, h);
        ASSERT_TRUE(target.is_complete());
        FluidBase fluid(w, h);
        auto& quad = fluid.zcull_setup_boundaries().computation_quad();
        quad = {0, 0, static_cast<float>(w), static_cast<float>(h), 0,
                0, 0, static_cast<float>(w), static_cast<float>(h)};
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, w, 0, h, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        fluid.setup_zcull_boundaries(make_boundary(w, h, c.values));
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();

        std::vector<float> depth(w * h, -1.0f);
        glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool enclosed = c.values == block && x >= 3 && x <= 4 && y >= 2 && y <= 3;
                EXPECT_NEAR(depth[static_cast<size_t>(y * w + x)], enclosed ? 0.5f : 1.0f, 1e-4) << x << "," << y;
            }
        // Colour writes were off during the pass and are back on; the depth test is off again.
        EXPECT_EQ(target.pixel(3, 2), (test::rgba8{51, 102, 153, 255}));
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(test::take_gl_errors(), "");
    }
}

TEST_F(fluid_program_test, the_cpu_field_replaces_level_zero_of_the_texture)
{
    constexpr int w = 4;
    constexpr int h = 3;
    FluidBase fluid(w, h);
    ASSERT_EQ(fluid.field().size(), static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < fluid.field().size(); ++i)
        fluid.field()[i] = static_cast<float>(i) * 0.5f - 3.0f;
    uint32_t texture = make_boundary(w, h, std::vector<float>(w * h, 9.0f));
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    fluid.upload_field(texture, GL_TEXTURE_RECTANGLE);
    std::vector<float> back(w * h * 4, 0.0f);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, back.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    EXPECT_EQ(back, fluid.field());
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST(fluid_program_text, the_obstacle_program_compiles_with_the_reference_glsl_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    test::temp_dir folder;
    const std::string path = folder.file("zCullSetupBoundaries.frag");
    test::write_file(
        path, gl::cg::with_prelude({zcull_setup_boundaries_source(), "void main() { zCullSetupBoundaries(); }"}));
    EXPECT_EQ(test::run_command("glslangValidator " + path + " > " + folder.file("log.txt") + " 2>&1"), 0)
        << test::read_file(folder.file("log.txt"));
}

} // namespace
} // namespace vesk::media::fx::geep
