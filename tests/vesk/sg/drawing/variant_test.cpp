// The projector draw's specialised fragment programs: for each setting of the outputs (unblended, blended from
// the mask with straight or S-shaped curves, black level, mask inspection, canvas and custom-box splitting,
// repeat, no content, blockers, brightness and contrast, alpha from the content) the variant the draw picks
// from the general program's values draws the same pixels as the general program, and only per-fragment
// weights keep the general program.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/sg/sg_renderer.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vesk::sg {
namespace {

class variant_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "the projector program uses the compatibility varyings";
    }
};

constexpr int size = 48;
constexpr int content_size = 20;
constexpr int mask_size = 24;

using float4 = std::array<float, 4>;

struct variant_case {
    std::string name;
    float4 projection_params; // blending, blocker, repeat, split mode
    bool content;
    float4 split_params;
    float4 video_color_correction;
    float4 mask_color_correction;
    float4 blend_params_2; // z: alpha from the content
    float4 blend_params_3; // y > 0: per-fragment weights
};

GLuint rectangle_texture(GLint format, int width, int height, GLenum type, const void* texels)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_RECTANGLE, id);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, format, width, height, 0, format == GL_RG32F ? GL_RG : GL_RGBA, type, texels);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return id;
}

// One quad over the whole target: texture coordinates beyond 0..1 at the edges (outside the content), the
// screen position for the mask, a colour that is not white.
std::vector<uint8_t> draw_quad()
{
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(0.9f, 0.8f, 1.0f, 0.7f);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        glMultiTexCoord2f(GL_TEXTURE0, x * 0.6f + 0.5f, y * 0.6f + 0.5f);
        glMultiTexCoord4f(GL_TEXTURE1, x, y, 0, 1);
        glMultiTexCoord4f(GL_TEXTURE2, 0, 0, 1, 0);
        glMultiTexCoord4f(GL_TEXTURE3, x, y, 0, 1);
        glVertex2f(x, y);
    }
    glEnd();
    return test::read_pixels(0, 0, size, size);
}

TEST_F(variant_test, each_output_setting_draws_the_same_pixels_with_its_variant_as_with_the_general_program)
{
    sg_renderer renderer;
    sg_renderer_programs& p = renderer.load_programs();
    ASSERT_TRUE(p.projector_render_fp.is_loaded());

    std::vector<uint8_t> content_texels(size_t(content_size) * content_size * 4);
    for (int y = 0; y < content_size; ++y)
        for (int x = 0; x < content_size; ++x) {
            uint8_t* t = &content_texels[size_t(y * content_size + x) * 4];
            t[0] = uint8_t(x * 255 / (content_size - 1));
            t[1] = uint8_t(y * 255 / (content_size - 1));
            t[2] = uint8_t((x * 37 + y * 11) % 256);
            t[3] = uint8_t(128 + (x + y) * 3);
        }
    // Weights rising across the mask, one to three views counted.
    std::vector<float> mask_texels(size_t(mask_size) * mask_size * 2);
    for (int y = 0; y < mask_size; ++y)
        for (int x = 0; x < mask_size; ++x) {
            mask_texels[size_t(y * mask_size + x) * 2] =
                float(x) / float(mask_size - 1) * (0.5f + 0.5f * y / mask_size);
            mask_texels[size_t(y * mask_size + x) * 2 + 1] = float(1 + (x * 3) / mask_size);
        }
    const GLuint content =
        rectangle_texture(GL_RGBA8, content_size, content_size, GL_UNSIGNED_BYTE, content_texels.data());
    const GLuint mask = rectangle_texture(GL_RG32F, mask_size, mask_size, GL_FLOAT, mask_texels.data());

    const float4 none{0, 0, 0, 0};
    const float4 plain_content{0, 1, 1, 2}; // brightness 0, contrast 1, no power, no black-level limit
    const float4 straight_curve{1, 1, 1 / 2.2f, 0};
    const std::vector<variant_case> cases = {
        {"unblended", {0, 0, 0, 0}, true, none, plain_content, straight_curve, none, none},
        {"unblended, repeated", {0, 0, 1, 0}, true, none, plain_content, straight_curve, none, none},
        {"mask, straight curve", {1, 0, 0, 0}, true, none, plain_content, straight_curve, none, none},
        {"mask, S-curve and gain", {1, 0, 0, 0}, true, none, plain_content, {2.5f, 1.2f, 1 / 2.2f, 0}, none, none},
        {"mask, black level", {1, 0, 0, 0}, true, none, {0, 1, 1, 3}, {1, 1, 1 / 2.2f, 0.1f}, none, none},
        {"mask inspection", {1, 0, 0, 0}, true, none, plain_content, {1, 1, -1, 0}, none, none},
        {"canvas tiles", {1, 0, 0, 1}, true, {2, 2, 1, 0}, plain_content, straight_curve, none, none},
        {"custom box", {0, 0, 0, 2}, true, {0.5f, 0.7f, 0.1f, 0.2f}, plain_content, straight_curve, none, none},
        {"no content", {1, 0, 0, 0}, false, none, plain_content, straight_curve, none, none},
        {"blocker", {0, 1, 0, 0}, true, none, plain_content, straight_curve, none, none},
        {"brightness, contrast, power", {1, 0, 0, 0}, true, none, {0.1f, 0.8f, 0.7f, 2}, straight_curve, none, none},
        {"alpha from the content", {0, 0, 0, 0}, true, none, plain_content, straight_curve, {0, 0, 1, 0}, none},
        {"blended, repeated, alpha from the content",
         {1, 0, 1, 0},
         true,
         none,
         plain_content,
         straight_curve,
         {0, 0, 1, 0},
         none},
        {"blocker with blending and content", {1, 1, 1, 0}, true, none, plain_content, straight_curve, none, none},
        {"per-fragment weights", {1, 0, 0, 0}, true, none, plain_content, straight_curve, none, {0, 1, 0, 0}},
    };

    test::gl_test_target target(size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    gl::cg::fragment_program& general = p.projector_render_fp;
    auto set = [&](int32_t id, const float4& v) { general.set_parameter4f(id, v[0], v[1], v[2], v[3]); };
    for (const variant_case& c : cases) {
        SCOPED_TRACE(c.name);
        set(projector_render_fp_id::projection_params, c.projection_params);
        set(projector_render_fp_id::projection_params_2, none);
        set(projector_render_fp_id::split_params, c.split_params);
        set(projector_render_fp_id::video_color_correction, c.video_color_correction);
        set(projector_render_fp_id::mask_color_correction, c.mask_color_correction);
        set(projector_render_fp_id::blend_params, {1, 1, 0, 0});
        set(projector_render_fp_id::blend_params_2, c.blend_params_2);
        set(projector_render_fp_id::blend_params_3, c.blend_params_3);
        set(projector_render_fp_id::bbox_shadows_params, none);
        general.set_texture_parameter(projector_render_fp_id::video_texture, content);
        general.set_texture_parameter(projector_render_fp_id::alpha_texture, mask);
        general.set_parameter2f(projector_render_fp_id::video_tex_ratio, c.content ? float(content_size) : 0.f,
                                c.content ? float(content_size) : 0.f);
        general.set_parameter2f(projector_render_fp_id::alpha_tex_ratio, float(mask_size), float(mask_size));

        general.bind();
        const std::vector<uint8_t> expected = draw_quad();
        general.disable();

        const projector_variant chosen = p.current_projector_variant();
        EXPECT_EQ(chosen.general(), c.blend_params_3[1] > 0);
        gl::cg::fragment_program& bound = p.bind_projector_fp();
        EXPECT_EQ(&bound == &general, chosen.general());
        const std::vector<uint8_t> pixels = draw_quad();
        p.disable_projector_fp();

        ASSERT_EQ(pixels.size(), expected.size());
        int differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            differing += pixels[i] != expected[i];
        EXPECT_EQ(differing, 0);
        // The case draws something other than one flat colour (it shows the settings at work).
        int distinct = 0;
        for (size_t i = 4; i < expected.size(); i += 4)
            distinct += expected[i] != expected[0] || expected[i + 1] != expected[1];
        // (A blocker is black; per-fragment weights without views are 0.)
        if (c.projection_params[1] < 0.5f && !chosen.general()) {
            EXPECT_GT(distinct, size) << "a flat picture shows nothing of the case";
        }
    }
    glDeleteTextures(1, &content);
    glDeleteTextures(1, &mask);
}

TEST(projector_variant_test, the_values_of_a_draw_choose_its_variant)
{
    struct row {
        float4 projection_params, blend_params_3;
        float ratio;
        float content_power, curve;
        float alpha_from_content;
        projector_variant expected;
    };
    // blend, split, video, linear content, linear curve, blocker, repeat, clip, alpha from content, inspection
    const projector_variant blocker{0, 0, 0, false, false, 1, 0, 0, 0, 0};
    const std::vector<row> rows = {
        {{1, 0, 0, 0}, {0, 0, 0, 0}, 8, 1, 1, 0, {1, 0, 1, true, true, 0, 0, 1, 0, 0}},
        {{1, 0, 0, 0}, {0, 1, 3, 0}, 8, 1, 1, 0, projector_variant{}},
        {{0, 0, 0, 0}, {0, 1, 3, 0}, 8, 1, 1, 1, {0, 0, 1, true, false, 0, 0, 1, 1, 0}},
        {{0, 0, 1, 2}, {0, 0, 0, 0}, 0, 0.5f, 2, 0, {0, 2, 0, false, false, 0, 1, 0, 0, 0}},
        {{1, 0, 0, 1}, {0, 0, 0, 0}, 8, 1, 2, 0, {1, 1, 1, true, false, 0, 0, 1, 0, 0}},
        {{1, 0, 0, 0}, {0, 0, 0, 0}, 8, 1, -1, 0, {1, 0, 1, true, true, 0, 0, 1, 0, 1}},
        {{0, 1, 1, 2}, {0, 0, 0, 0}, 8, 0.5f, 2, 1, blocker},
        {{1, 1, 0, 0}, {0, 0, 0, 0}, 8, 1, 1, 0, blocker},
        {{1, 1, 0, 0}, {0, 1, 3, 0}, 8, 1, 1, 0, projector_variant{}},
    };
    for (const row& r : rows) {
        projector_values values;
        std::copy(r.projection_params.begin(), r.projection_params.end(), values.projection_params);
        std::copy(r.blend_params_3.begin(), r.blend_params_3.end(), values.blend_params_3);
        values.blend_params_2[2] = r.alpha_from_content;
        values.video_tex_ratio[0] = values.video_tex_ratio[1] = r.ratio;
        const float video[4] = {0, 1, r.content_power, 2};
        std::copy(video, video + 4, values.video_color_correction);
        // A negative curve exponent is the mask inspection.
        const float curve[4] = {r.curve < 0 ? 1.f : r.curve, 1, r.curve < 0 ? -1.f : 0.45f, 0};
        std::copy(curve, curve + 4, values.mask_color_correction);
        const projector_variant v = choose_projector_variant(values);
        EXPECT_EQ(v, r.expected) << v.key();
    }
    // Keys tell the variants apart.
    EXPECT_NE((projector_variant{1, 0, 1, true, true}.key()), (projector_variant{1, 0, 1, true, false}.key()));
    EXPECT_NE((projector_variant{0, 2, 0, false, false}.key()), (projector_variant{0, 1, 1, false, false}.key()));
    EXPECT_NE((projector_variant{1, 0, 1, true, true, 0, 0, 1, 0, 0}.key()),
              (projector_variant{1, 0, 1, true, true, 0, 1, 0, 0, 0}.key()));
}

} // namespace
} // namespace vesk::sg
