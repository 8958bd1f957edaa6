#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/cg_prelude.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk::gl {
namespace {

class cg_prelude_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "Cg-style programs run over the fixed-function vertex stage: compatibility profile only";
        target_ = std::make_unique<test::gl_test_target>(4, 4);
        engine::instance()->push_ortho(0, 4, 0, 4, -1, 1);
    }
    void TearDown() override
    {
        if (target_) {
            engine::instance()->pop_ortho();
            glBindProgramPipeline(0);
            target_.reset();
        }
        test::gl_test::TearDown();
    }
    test::rgba8 draw()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        engine::instance()->draw_filled_rectangle(0, 0, 4, 4);
        return target_->pixel(1, 1);
    }
    std::unique_ptr<test::gl_test_target> target_;
};

// A library that declares a uniform of its own ahead of the entry point's.
const char* const library_text = R"(uniform float4 library_tint;
float3 shade(float3 c) { return c + 0.0 * library_tint.rgb; })";

const char* const entry_text = R"(uniform float2 offset;
uniform float4 colour;
uniform samplerRECT picture;
layout(location = 0) out float4 fragment_color;
void cg_style_fp()
{
    // Cg's fmod keeps the sign of x: -fmod(-0.5, 2) is 0.5 where GLSL's mod gives -1.5.
    float r = -fmod(-0.5, 2.0);
    float g = frac(1.25) + 0.0 * texRECT(picture, WPOS.xy).r;
    float b = lerp(0.0, 1.0, saturate(colour.b * 4.0));
    fragment_color = float4(shade(float3(r, g, b)) + float3(offset, 0.0), 1.0);
})";

TEST_F(cg_prelude_test, cg_names_compile_and_keep_their_cg_meaning)
{
    cg::fragment_program fp;
    fp.load_cg({library_text, entry_text}, "cg_style_fp");
    ASSERT_TRUE(fp.is_loaded());
    // The ids are the entry text's order, whatever the library declared first.
    ASSERT_EQ(fp.parameters().size(), 3u);
    EXPECT_EQ(fp.parameters()[0].name, "offset");
    EXPECT_EQ(fp.parameters()[2].name, "picture");
    EXPECT_EQ(fp.parameter_id("library_tint"), -1);
    fp.set_parameter2f(0, 0, 0);
    fp.set_parameter4f(1, 0, 0, 1, 1);
    fp.bind();
    const test::rgba8 pixel = draw();
    fp.disable();
    EXPECT_NEAR(pixel.r, 128, 1);
    EXPECT_NEAR(pixel.g, 64, 1);
    EXPECT_EQ(pixel.b, 255);
}

TEST_F(cg_prelude_test, an_explicit_table_fixes_ids_and_keeps_unknown_names_unusable)
{
    cg::fragment_program fp;
    fp.load_cg({library_text, entry_text}, "cg_style_fp", {"colour", "no_such_uniform", "offset", "library_tint"});
    ASSERT_TRUE(fp.is_loaded());
    ASSERT_EQ(fp.parameters().size(), 4u);
    EXPECT_EQ(fp.parameter_id("colour"), 0);
    EXPECT_EQ(fp.parameter_id("offset"), 2);
    EXPECT_EQ(fp.parameter_id("library_tint"), 3);
    EXPECT_EQ(fp.parameter_id("picture"), -1);
    fp.set_parameter4f(0, 0, 0, 1, 1);
    fp.set_parameter2f(2, 0.5f, 0);
    fp.set_parameter4f(1, 1, 1, 1, 1); // no such uniform: refused, nothing drawn differently
    fp.bind();
    const test::rgba8 pixel = draw();
    fp.disable();
    EXPECT_EQ(pixel.r, 255); // 0.5 + 0.5
    EXPECT_EQ(pixel.b, 255);
}

TEST(cg_prelude_text_test, passes_the_reference_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    test::temp_dir dir;
    test::write_file(dir.file("prelude.frag"),
                     cg::with_prelude({library_text, entry_text, "void main() { cg_style_fp(); }"}));
    EXPECT_EQ(std::system(("glslangValidator " + dir.file("prelude.frag") + " > /dev/null").c_str()), 0);
}

} // namespace
} // namespace vesk::gl
