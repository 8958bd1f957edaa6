#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/gl/shaders/shader_uniforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vesk::gl {
namespace {

using cg::blend_formula;

struct program_texts {
    std::string name;
    std::vector<std::string> texts;
    std::string entry_point;
};

std::vector<program_texts> all_programs()
{
    std::vector<program_texts> programs = {
        {"straight", {cg::hsl_functions_text(), cg::straight_fp_text()}, "straight_fp"},
        {"color_correction", {cg::color_library_text(), cg::color_correction_fp_text()}, "color_correction_fp"},
        {"smooth", {cg::color_library_text(), cg::smooth_fp_text()}, "smooth_fp"},
        {"intensity", {cg::color_library_text(), cg::intensity_fp_text()}, "intensity_fp"},
    };
    for (int f = 0; f < cg::blend_formula_count; ++f)
        programs.push_back({"transform_" + std::to_string(f),
                            {cg::color_library_text(), cg::hsl_functions_text(),
                             cg::blend_formula_text(static_cast<blend_formula>(f)), cg::transform_fp_text()},
                            "transform_fp"});
    return programs;
}

TEST(layer_program_texts_test, every_text_passes_the_reference_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    test::temp_dir dir;
    for (const program_texts& program : all_programs()) {
        const std::string file = dir.file(program.name + ".frag");
        test::write_file(file, with_entry_point(cg::with_prelude(program.texts), program.entry_point));
        const std::string output = test::command_output("glslangValidator " + file + " 2>&1; echo status $?");
        EXPECT_NE(output.find("status 0"), std::string::npos) << program.name << ":\n" << output;
    }
}

class layer_programs_test : public test::gl_test {
protected:
    static constexpr int side = 27; // every (a, b) pair of colours with channels in {0, 0.5, 1}

    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "layer programs run over the fixed-function vertex stage: compatibility profile only";
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, side, side, 0, GL_RGBA, GL_FLOAT, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, side, side);
        engine::instance()->push_ortho(0, side, 0, side, -1, 1);
        // Background a varies along x, layer b along y: channel k of colour i is the k-th ternary digit.
        std::vector<float> background(side * side * 4), layer(side * side * 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int k = 0; k < 3; ++k) {
                    const size_t at = (static_cast<size_t>(y) * side + x) * 4 + k;
                    background[at] = grid_value(x, k);
                    layer[at] = grid_value(y, k);
                    background[at - k + 3] = layer[at - k + 3] = 1.0f;
                }
        background_ = make_rectangle(background);
        layer_ = make_rectangle(layer);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override
    {
        if (framebuffer_ != 0) {
            engine::instance()->pop_ortho();
            glBindProgramPipeline(0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer_);
            const GLuint textures[] = {colour_, background_, layer_};
            glDeleteTextures(3, textures);
        }
        test::gl_test::TearDown();
    }
    static float grid_value(int index, int channel)
    {
        for (int k = 0; k < channel; ++k)
            index /= 3;
        return static_cast<float>(index % 3) * 0.5f;
    }
    static GLuint make_rectangle(const std::vector<float>& texels)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, side, side, 0, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        return texture;
    }

    // The untouched colour correction, no alpha transfer, the whole picture, the background bound.
    static void set_plain_parameters(cg::fragment_program& fp, GLuint layer, GLuint background)
    {
        fp.set_texture_parameter(cg::transform_texture, layer);
        fp.set_texture_parameter(cg::transform_texture_back, background);
        fp.set_parameter4f(cg::transform_texture_size, side, side, 1, 1);
        fp.set_parameter4f(cg::transform_crop_params, 0, 1, 1, 0);
        fp.set_parameter4f(cg::transform_crop_params_2, 0, 0, 0, 0);
        fp.set_parameter3f(cg::transform_texture_back_params, side, side, 1);
        fp.set_parameter4f(cg::transform_alpha_bcg_params, 0, 1, 1, 0);
        fp.set_parameter4f(cg::transform_alpha_options, 1, 0, 0, 0);
        fp.set_parameter2f(cg::transform_bc, 0, 0);
        fp.set_parameter3f(cg::transform_hsl, 0, 1, 0);
        fp.set_parameter3f(cg::transform_gamma, 1, 1, 1);
        fp.set_parameter3f(cg::transform_gain, 1, 1, 1);
        fp.set_parameter3f(cg::transform_invert, 0, 0, 0);
        fp.set_parameter2f(cg::transform_input_levels, 0, 1);
        fp.set_parameter2f(cg::transform_output_levels, 0, 1);
        fp.set_parameter2f(cg::transform_shadows, 0, 0);
        fp.set_parameter2f(cg::transform_midtones, 0, 0);
        fp.set_parameter2f(cg::transform_highlights, 0, 0);
        fp.set_parameter3f(cg::transform_curves_color_map_options, 0, 0, 0);
    }

    std::vector<float> draw(cg::fragment_program& fp)
    {
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        fp.bind();
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(side, 0);
        glVertex2f(side, 0);
        glTexCoord2f(side, side);
        glVertex2f(side, side);
        glTexCoord2f(0, side);
        glVertex2f(0, side);
        glEnd();
        fp.disable();
        std::vector<float> pixels(side * side * 4);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_FLOAT, pixels.data());
        return pixels;
    }

    GLuint colour_ = 0;
    GLuint framebuffer_ = 0;
    GLuint background_ = 0;
    GLuint layer_ = 0;
};

// The formulas as the compositing defines them, in numpy, over the same grid (rows: layer b, columns:
// background a), with the dodge, burn and divide denominators clamped to the same epsilon.
const char* const reference_script = R"(import sys
import numpy as np
eps = 1.0 / 4096.0
side = 27
v = np.array([[(i // 3 ** k) % 3 * 0.5 for k in range(3)] for i in range(side)])
a = np.broadcast_to(v[None, :, :], (side, side, 3)).copy()
b = np.broadcast_to(v[:, None, :], (side, side, 3)).copy()
def to_hsl(c):
    mx, mn = c.max(-1), c.min(-1)
    d, l = mx - mn, (mx + mn) / 2
    dd = np.where(d < 0.01, 1.0, d)
    delta = ((mx[..., None] - c) / 6 + dd[..., None] / 2) / dd[..., None]
    r, g, bb = c[..., 0], c[..., 1], c[..., 2]
    h = np.where(r == mx, delta[..., 2] - delta[..., 1],
                 np.where(g == mx, 1 / 3 + delta[..., 0] - delta[..., 2], 2 / 3 + delta[..., 1] - delta[..., 0]))
    h = np.where(h < 0, h + 1, np.where(h > 1, h - 1, h))
    grey = d < 0.01
    return np.where(grey, 0, h * 360), np.where(grey, 0, d * l * 2), l
def from_hsl(h, s, l):
    x = h / 360
    t = np.clip(np.stack([abs(6 * x - 3) - 1, 2 - abs(6 * x - 2), 2 - abs(6 * x - 4)], -1), 0, 1)
    return (t - 0.5) * ((1 - abs(2 * l - 1)) * s)[..., None] + l[..., None]
ha, sa, la = to_hsl(a)
hb, sb, lb = to_hsl(b)
formulas = [
    b,
    np.where(a < 0.5, 2 * a * b, 1 - 2 * (1 - a) * (1 - b)),
    np.where(b < 0.5, 2 * a * b + a * a * (1 - 2 * b), 2 * a * (1 - b) + np.sqrt(a) * (2 * b - 1)),
    np.where(b < 0.5, 2 * a * b, 1 - 2 * (1 - a) * (1 - b)),
    a * b,
    from_hsl(hb, sb, la),
    a / np.maximum(1 - b, eps),
    1 - (1 - a) / np.maximum(b, eps),
    a + b - 1,
    a / np.maximum(b, eps),
    abs(a - b),
    1 - (1 - b) * (1 - a),
    0.5 - 2 * (b - 0.5) * (a - 0.5),
    from_hsl(hb, sa, la),
    from_hsl(ha, sb, la),
    from_hsl(ha, sa, lb),
]
out = formulas[int(sys.argv[1])]
sys.stdout.write(' '.join('%.9g' % x for x in out.reshape(-1)))
)";

TEST_F(layer_programs_test, every_blend_formula_matches_numpy_over_the_grid_and_poles_stay_finite)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    test::temp_dir dir;
    test::write_file(dir.file("reference.py"), reference_script);
    for (int f = 0; f < cg::blend_formula_count; ++f) {
        SCOPED_TRACE("formula " + std::to_string(f));
        cg::fragment_program fp;
        fp.load_cg({cg::color_library_text(), cg::hsl_functions_text(),
                    cg::blend_formula_text(static_cast<blend_formula>(f)), cg::transform_fp_text()},
                   "transform_fp", cg::transform_parameter_names());
        ASSERT_TRUE(fp.is_loaded());
        set_plain_parameters(fp, layer_, background_);
        const std::vector<float> pixels = draw(fp);
        std::istringstream expected(
            test::command_output("/usr/bin/python3 " + dir.file("reference.py") + " " + std::to_string(f)));
        int mismatches = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int k = 0; k < 3; ++k) {
                    double want = 0;
                    ASSERT_TRUE(expected >> want);
                    const float got = pixels[(static_cast<size_t>(y) * side + x) * 4 + k];
                    ASSERT_TRUE(std::isfinite(got)) << "x " << x << " y " << y;
                    if (std::abs(got - want) > 1e-4 * std::max(1.0, std::abs(want)) && ++mismatches <= 5)
                        ADD_FAILURE() << "a " << grid_value(x, k) << " b " << grid_value(y, k) << " channel " << k
                                      << ": " << got << ", numpy " << want;
                }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(pixels[3], 1.0f); // the layer's alpha, untouched
    }
}

TEST_F(layer_programs_test, straight_and_untouched_transform_give_the_same_picture)
{
    cg::fragment_program straight;
    straight.load_cg({cg::hsl_functions_text(), cg::straight_fp_text()}, "straight_fp",
                     cg::transform_parameter_names());
    cg::fragment_program transform;
    transform.load_cg({cg::color_library_text(), cg::hsl_functions_text(),
                       cg::blend_formula_text(blend_formula::normal), cg::transform_fp_text()},
                      "transform_fp", cg::transform_parameter_names());
    ASSERT_TRUE(straight.is_loaded());
    ASSERT_TRUE(transform.is_loaded());
    // Both declare the 22 parameters at the same ids, whatever the libraries joined in front.
    ASSERT_EQ(straight.parameters().size(), 22u);
    for (int id = 0; id < cg::transform_parameter_count; ++id) {
        EXPECT_EQ(transform.parameters()[id].name, cg::transform_parameter_names()[id]);
        EXPECT_EQ(straight.parameters()[id].type, transform.parameters()[id].type);
    }
    straight.set_texture_parameter(cg::transform_texture, layer_);
    set_plain_parameters(transform, layer_, background_);
    transform.set_parameter3f(cg::transform_texture_back_params, 0, 0, 0);
    EXPECT_EQ(draw(straight), draw(transform));
}

TEST(blend_mode_table_test, modes_map_to_gl_state_colour_rule_program_and_background_copy)
{
    using rule = cg::blend_colour_rule;
    struct row {
        int mode;
        GLenum equation;
        GLenum source;
        GLenum destination;
        rule colour;
        blend_formula formula;
        bool copy;
    };
    const row rows[] = {
        {1, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, blend_formula::normal, false},
        {3, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_alpha, blend_formula::normal, false},
        {4, GL_FUNC_SUBTRACT, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_alpha, blend_formula::normal, false},
        {5, GL_MAX, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_colour, blend_formula::normal, false},
        {6, GL_MIN, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_colour, blend_formula::normal, false},
        {7, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, rule::premultiplied, blend_formula::normal, false},
        {8, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, rule::opacity_in_alpha, blend_formula::normal, false},
        {9, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_COLOR, rule::premultiplied, blend_formula::normal, false},
        {10, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, blend_formula::overlay, true},
        {13, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, blend_formula::multiply, true},
        {14, GL_FUNC_ADD, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, blend_formula::multiply, false},
        {21, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, blend_formula::screen, true},
        {25, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, blend_formula::luminosity,
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode));
        const cg::blend_mode_state& s = cg::blend_mode_state_of(r.mode);
        EXPECT_TRUE(s.sets_function);
        EXPECT_EQ(s.rgb_equation, r.equation);
        EXPECT_EQ(s.alpha_equation, static_cast<GLenum>(GL_MAX));
        EXPECT_EQ(s.source_factor, r.source);
        EXPECT_EQ(s.destination_factor, r.destination);
        EXPECT_EQ(s.colour_rule, r.colour);
        EXPECT_EQ(s.formula, r.formula);
        EXPECT_EQ(s.background_copy, r.copy);
    }
    for (int mode : {0, 26, -3}) {
        EXPECT_FALSE(cg::blend_mode_state_of(mode).sets_function);
        EXPECT_EQ(cg::blend_mode_state_of(mode).formula, blend_formula::normal);
    }
    // A layer at alpha 0.5 with a clip at opacity 0.5 under a base layer at 0.5.
    float colour[4];
    cg::blend_colour(cg::blend_mode_state_of(1), 0.5, 0.25, colour);
    EXPECT_EQ((std::vector<float>(colour, colour + 4)), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.25f}));
    cg::blend_colour(cg::blend_mode_state_of(5), 0.5, 0.25, colour);
    EXPECT_EQ((std::vector<float>(colour, colour + 4)), (std::vector<float>{0.125f, 0.125f, 0.125f, 1.0f}));
    cg::blend_colour(cg::blend_mode_state_of(9), 0.5, 0.25, colour);
    EXPECT_EQ((std::vector<float>(colour, colour + 4)), (std::vector<float>{0.125f, 0.125f, 0.125f, 0.25f}));
}

} // namespace
} // namespace vesk::gl
