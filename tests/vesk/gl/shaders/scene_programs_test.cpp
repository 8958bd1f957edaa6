#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/gl/shaders/cg_vertex_program.h"
#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/gl/shaders/scene_programs.h"
#include "vesk/gl/shaders/shader_uniforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vesk::gl {
namespace {

struct entry {
    std::vector<std::string> texts;
    std::string entry_point;
    bool vertex;
};

std::vector<entry> scene_entries()
{
    std::vector<entry> entries;
    for (const char* name : {"depth_gl_vp", "shading_gl_vp", "shadow_gl_vp", "texture_rendering_vp"})
        entries.push_back({{cg::study_vertex_text()}, name, true});
    for (const char* name : {"tex_coord_fp", "depth_gl_fp", "shading_gl_fp", "led_gl_fp", "color_invert_fp",
                             "single_pass_fp", "light_beam_fp"})
        entries.push_back({{cg::with_projector_count(cg::study_fragment_text())}, name, false});
    entries.push_back({{cg::color_library_text(), cg::led_processor_text()}, "led_processor_render_fp", false});
    entries.push_back({{cg::float_display_text()}, "display_float_tex_fp", false});
    entries.push_back({{cg::projector_vertex_text()}, "projector_render_vp", true});
    entries.push_back({{cg::color_library_text(), cg::projector_fragment_text()}, "projector_render_fp", false});
    return entries;
}

TEST(scene_program_texts_test, every_entry_passes_the_reference_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    test::temp_dir dir;
    for (const entry& e : scene_entries()) {
        const std::string file = dir.file(e.entry_point + (e.vertex ? ".vert" : ".frag"));
        test::write_file(file, with_entry_point(cg::with_prelude(e.texts), e.entry_point));
        const std::string output = test::command_output("glslangValidator " + file + " 2>&1; echo status $?");
        EXPECT_NE(output.find("status 0"), std::string::npos) << e.entry_point << ":\n" << output;
    }
}

TEST(scene_program_texts_test, the_projector_count_word_becomes_500)
{
    EXPECT_EQ(cg::with_projector_count("float c[MAX_NUM_PJ]; int n = MAX_NUM_PJ;"), "float c[500]; int n = 500;");
    EXPECT_NE(cg::study_fragment_text().find("MAX_NUM_PJ"), std::string::npos);
}

class scene_programs_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the scene programs use the compatibility varyings: compatibility profile only";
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
    // A 4 x 4 quad with texture coordinates 0..s; the pixel at (x, y).
    test::rgba8 draw(float s, int x, int y, float r = 1, float g = 1, float b = 1)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(r, g, b, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(s, 0);
        glVertex2f(4, 0);
        glTexCoord2f(s, s);
        glVertex2f(4, 4);
        glTexCoord2f(0, s);
        glVertex2f(0, 4);
        glEnd();
        return target_->pixel(x, y);
    }
    std::unique_ptr<test::gl_test_target> target_;
};

TEST_F(scene_programs_test, every_entry_compiles_on_mesa)
{
    for (const entry& e : scene_entries()) {
        SCOPED_TRACE(e.entry_point);
        if (e.vertex) {
            cg::vertex_program vp;
            vp.load(cg::with_prelude(e.texts), e.entry_point);
            EXPECT_TRUE(vp.is_loaded());
        } else {
            cg::fragment_program fp;
            fp.load_cg(e.texts, e.entry_point);
            EXPECT_TRUE(fp.is_loaded());
        }
    }
}

TEST_F(scene_programs_test, texture_coordinates_float_display_and_led_processor_draw_their_formulas)
{
    cg::fragment_program coordinates;
    coordinates.load_cg({cg::with_projector_count(cg::study_fragment_text())}, "tex_coord_fp");
    coordinates.bind();
    const test::rgba8 uv = draw(1, 2, 1); // centre (2.5, 1.5) of 4: (0.625, 0.375)
    coordinates.disable();
    EXPECT_NEAR(uv.r, 159, 1);
    EXPECT_NEAR(uv.g, 96, 1);
    EXPECT_EQ(uv.b, 255);

    // A 2 x 1 picture: red 0.25 | red 0.75.
    const float texels[8] = {0.25f, 0.5f, 0, 0.5f, 0.75f, 0.5f, 0, 0.5f};
    GLuint picture = 0;
    glGenTextures(1, &picture);
    glBindTexture(GL_TEXTURE_RECTANGLE, picture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, 2, 1, 0, GL_RGBA, GL_FLOAT, texels);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);

    cg::fragment_program display;
    display.load_cg({cg::float_display_text()}, "display_float_tex_fp");
    display.set_texture_parameter(display.parameter_id("texture"), picture);
    display.bind();
    EXPECT_EQ(draw(2, 3, 0), (test::rgba8{191, 191, 191, 255}));
    display.disable();

    // Coordinates run 2..4 texels wide: the processor wraps them back onto the picture.
    cg::fragment_program processor;
    processor.load_cg({cg::color_library_text(), cg::led_processor_text()}, "led_processor_render_fp");
    ASSERT_TRUE(processor.is_loaded());
    processor.set_texture_parameter(processor.parameter_id("texture"), picture);
    processor.set_parameter2f(processor.parameter_id("tex_size"), 2, 1);
    processor.set_parameter1f(processor.parameter_id("brightness"), 0.25f);
    processor.set_parameter1f(processor.parameter_id("contrast"), 0.5f);
    processor.bind();
    const test::rgba8 wrapped = draw(4, 3, 0); // texel x 3.5 -> 1.5: red 0.75
    processor.disable();
    EXPECT_NEAR(wrapped.r, 128, 1); // (0.75 + 0.25) * 0.5
    EXPECT_NEAR(wrapped.g, 96, 1);  // (0.5 + 0.25) * 0.5
    EXPECT_NEAR(wrapped.b, 32, 1);  // (0 + 0.25) * 0.5
    glDeleteTextures(1, &picture);
}

TEST_F(scene_programs_test, the_prefix_forms_and_the_particle_programs)
{
    // The blend-mask curve keeps 0.5 for any exponent; the colour form is min(c^gamma * gain + offset, 1).
    const char* const probe = R"(uniform float exponent;
layout(location = 0) out float4 fragment_color;
void probe_fp()
{
    fragment_color = float4(color_correction(0.5, float3(exponent, 1., 1.)), color_correction(0.25, float3(exponent, 1., 1.)),
                            color_correction(float3(0.25), float3(0.1, 2., 2.)).b, 1.);
})";
    cg::fragment_program fp;
    fp.load_cg({cg::color_library_text(), probe}, "probe_fp");
    ASSERT_TRUE(fp.is_loaded());
    for (const float exponent : {0.5f, 1.0f, 3.0f}) {
        fp.set_parameter1f(0, exponent);
        fp.bind();
        const test::rgba8 pixel = draw(1, 1, 1);
        fp.disable();
        EXPECT_NEAR(pixel.r, 128, 1) << exponent;
        EXPECT_NEAR(pixel.g, 255 * 0.5 * std::pow(0.5, exponent), 1) << exponent;
        EXPECT_NEAR(pixel.b, 255 * (0.0625 * 2 + 0.1), 1);
    }

    // Particles: at the sprite centre the attenuation is 1; colour = (c * contrast + brightness) * brightness.
    cg::fragment_program smooth;
    smooth.load_cg({cg::color_library_text(), cg::smooth_fp_text()}, "smooth_fp");
    ASSERT_TRUE(smooth.is_loaded());
    smooth.set_parameter1f(smooth.parameter_id("smoothness"), 2);
    smooth.set_parameter2f(smooth.parameter_id("bc"), 0.1f, 0.5f);
    smooth.set_parameter1f(smooth.parameter_id("alpha"), 0.5f);
    smooth.set_parameter1f(smooth.parameter_id("brightness"), 2);
    smooth.bind();
    const test::rgba8 centre =
        draw(1, 2, 2, 0.5f, 0.5f, 0.5f); // uv (0.625, 0.625): distance 0.177, attenuation (1 - 0.354)^2
    smooth.disable();
    const double attenuation = std::pow(1 - 2 * std::sqrt(2 * 0.125 * 0.125), 2);
    EXPECT_NEAR(centre.r, 255 * std::min(1.0, (0.5 * attenuation * 0.5 + 0.1) * 2), 1);
    EXPECT_NEAR(centre.a, 255 * attenuation * 0.5, 1);

    cg::fragment_program intensity;
    intensity.load_cg({cg::color_library_text(), cg::intensity_fp_text()}, "intensity_fp");
    ASSERT_TRUE(intensity.is_loaded());
    intensity.set_parameter2f(intensity.parameter_id("bc"), 0, 1);
    intensity.set_parameter1f(intensity.parameter_id("alpha"), 0.5f);
    intensity.set_parameter1f(intensity.parameter_id("brightness"), 0.5f);
    intensity.bind();
    EXPECT_EQ(draw(1, 1, 1, 1, 0.5f, 0), (test::rgba8{128, 64, 0, 128}));
    intensity.disable();
}

TEST_F(scene_programs_test, mask_computation_writes_the_blend_weight_and_the_projector_count)
{
    cg::fragment_program fp;
    fp.load_cg({cg::color_library_text(), cg::projector_fragment_text()}, "projector_render_fp");
    ASSERT_TRUE(fp.is_loaded());
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double shifted[16] = {1, 0, 0, 0.9, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // x + 0.9
    fp.set_matrix_parameter(fp.parameter_id("object_transform"), identity);
    fp.set_matrix_parameter_array(fp.parameter_id("povs"), 0, 1, identity);
    const float centres[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    fp.set_parameter_array4f(fp.parameter_id("pov_center"), 0, 2, centres);
    fp.set_parameter4f(fp.parameter_id("projection_params"), 1, 0, 1, 0);
    fp.set_parameter4f(fp.parameter_id("mask_color_correction"), 1, 1, -1, 0);
    fp.set_parameter4f(fp.parameter_id("blend_params"), 1, 1, 0, 0);
    fp.set_parameter4f(fp.parameter_id("blend_params_3"), 0, 1, 2, 0); // view 0 of 2, computed, no depth check
    // The point (0.2, 0.3, 0.5) with normal +z, handed on as the vertex stage would.
    glMultiTexCoord4f(GL_TEXTURE1, 0.2f, 0.3f, 0.5f, 1);
    glMultiTexCoord4f(GL_TEXTURE2, 0, 0, 1, 0);
    struct row {
        const double* second_view;
        uint8_t weight;
        uint8_t count;
    };
    // Both views see it equally: half each; the second view shifted off: all of it, one projector.
    for (const row& r : {row{identity, 128, 2}, row{shifted, 255, 1}}) {
        fp.set_matrix_parameter_array(fp.parameter_id("povs"), 1, 1, r.second_view);
        fp.bind();
        const test::rgba8 pixel = draw(1, 1, 1);
        fp.disable();
        EXPECT_NEAR(pixel.r, r.weight, 1);
        EXPECT_EQ(pixel.g, std::min<int>(255, r.count * 255));
    }
    glMultiTexCoord4f(GL_TEXTURE1, 0, 0, 0, 1);
    glMultiTexCoord4f(GL_TEXTURE2, 0, 0, 0, 1);
}

TEST_F(scene_programs_test, a_vertex_entry_hands_its_varyings_to_a_fragment_entry)
{
    cg::vertex_program vp;
    vp.load(cg::with_prelude({cg::study_vertex_text()}), "shading_gl_vp");
    cg::fragment_program fp;
    fp.load_cg({cg::with_projector_count(cg::study_fragment_text())}, "tex_coord_fp");
    ASSERT_TRUE(vp.is_loaded());
    ASSERT_TRUE(fp.is_loaded());
    // mvp maps the 4 x 4 target onto clip space mirrored in x (unlike the fixed stage's ortho); object is the
    // identity.
    const double mvp[16] = {-0.5, 0, 0, 1, 0, 0.5, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1};
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    vp.set_matrix_parameter(vp.parameter_id("mvp"), mvp);
    vp.set_matrix_parameter(vp.parameter_id("object"), identity);
    vp.bind();
    fp.bind();
    const test::rgba8 uv = draw(1, 2, 1);
    fp.disable();
    vp.disable();
    EXPECT_NEAR(uv.r, 96, 1); // the pixel at x 2.5 shows u 1.5 / 4
    EXPECT_NEAR(uv.g, 96, 1);
}

} // namespace
} // namespace vesk::gl
