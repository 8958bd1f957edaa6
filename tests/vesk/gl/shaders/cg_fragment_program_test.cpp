#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/program_pipeline.h"
#include "vesk/gl/shaders/cg_context.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/cg_vertex_program.h"
#include "vesk/gl/shaders/shader_text_decoder.h"
#include "vesk/gl/shaders/shader_uniforms.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk::gl {
namespace {

int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

// Fragment programs run after the fixed-function vertex stage: compatibility profile.
const char* const tint_program = R"(#version 450 compatibility
// uniform float commented_out;
struct light { float power; };
uniform vec4 tint;
uniform float unused_value; /* dropped by the compiler, still parameter 1 */
uniform sampler2D image;
uniform mat4 transform;
uniform vec4 palette[3];
uniform light sun;
uniform int count;
layout(location = 0) out vec4 colour;
void tint_fp()
{
    colour = tint + 0.0 * palette[1] + 0.0 * transform[0] + 0.0 * texture(image, vec2(0.5));
}
)";

TEST(shader_uniforms_test, declarations_in_source_order)
{
    const auto declarations = parse_uniform_declarations(tint_program);
    std::vector<std::string> names;
    for (const auto& d : declarations)
        names.push_back(d.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"tint", "unused_value", "image", "transform", "palette", "sun", "count"}));
    EXPECT_EQ(declarations[4].array_size, 3);
    EXPECT_TRUE(declarations[5].is_struct);
    const auto more = parse_uniform_declarations(
        "#define X 1\nlayout(std140) uniform block { vec4 inside; };\nuniform highp vec2 a, b[2] = vec2[2](vec2(0), "
        "vec2(1));\nvoid main() { }\n");
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].name, "a");
    EXPECT_EQ(more[1].name, "b");
    EXPECT_EQ(more[1].array_size, 2);
}

class cg_program_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "fragment programs over the fixed-function vertex stage: compatibility profile only";
        target_ = std::make_unique<test::gl_test_target>(4, 4);
        engine::instance()->push_ortho(0, 4, 0, 4, -1, 1);
    }
    void TearDown() override
    {
        if (target_) {
            engine::instance()->pop_ortho();
            glBindProgramPipeline(0);
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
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

TEST_F(cg_program_test, parameters_by_id_follow_declaration_order)
{
    cg::fragment_program fp;
    const int unsupported = log_count("Assertion: 0\n");
    testing::internal::CaptureStdout();
    fp.load(tint_program, "tint_fp");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(fp.is_loaded());
    EXPECT_NE(printed.find("using unsupported parameter type: count\n"), std::string::npos);
    EXPECT_EQ(log_count("Assertion: 0\n"), unsupported + 1);
    EXPECT_EQ(fp.source_name(), "[inlined program code]");
    EXPECT_EQ(fp.entry_point(), "tint_fp");
    EXPECT_TRUE(fp.owns_context());
    ASSERT_EQ(fp.parameters().size(), 5u); // the struct skipped, the int refused
    EXPECT_EQ(fp.parameter_id("tint"), 0);
    EXPECT_EQ(fp.parameter_id("unused_value"), 1);
    EXPECT_EQ(fp.parameter_id("palette"), 4);
    EXPECT_EQ(fp.parameter_id("sun"), -1);

    fp.set_parameter4f(0, 0, 1, 0, 1);
    fp.set_parameter1f(1, 0.5f); // kept by nobody: harmless
    fp.bind();
    EXPECT_EQ(draw(), (test::rgba8{0, 255, 0, 255}));

    // Wrong type and unknown id: reported, nothing set.
    const int wrong_type = log_count("unable to set fragment_program parameter in : tint_fp");
    fp.set_parameter1f(0, 1.0f);
    EXPECT_EQ(log_count("unable to set fragment_program parameter in : tint_fp"), wrong_type + 1);
    const std::string range = "parameter_id >= 0 && parameter_id < static_cast< int >( parameters_.size() )";
    const int out_of_range = log_count(range);
    fp.set_parameter4f(5, 1, 1, 1, 1);
    fp.set_parameter4f(-1, 1, 1, 1, 1);
    EXPECT_EQ(log_count(range), out_of_range + 2);
    EXPECT_EQ(draw(), (test::rgba8{0, 255, 0, 255}));

    // Arrays take any setter of array kind; samplers bind their texture to their unit.
    const float values[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    fp.set_parameter_array4f(4, 1, 2, values);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    fp.set_texture_parameter(2, texture);
    glActiveTexture(GL_TEXTURE0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);

    fp.disable();
    EXPECT_EQ(program_pipeline::stage_program(GL_FRAGMENT_SHADER), 0u);
    EXPECT_EQ(draw(), (test::rgba8{255, 255, 255, 255})); // fixed-function again
}

TEST_F(cg_program_test, a_broken_source_keeps_the_earlier_program)
{
    cg::fragment_program fp;
    testing::internal::CaptureStdout();
    fp.load(tint_program, "tint_fp");
    testing::internal::GetCapturedStdout();
    fp.set_parameter4f(0, 1, 0, 0, 1);
    const int errors = log_count("Shader compilation error:");
    fp.load("#version 450\nvoid tint_fp() { this is not glsl }\n", "tint_fp");
    EXPECT_EQ(log_count("Shader compilation error:"), errors + 1);
    EXPECT_TRUE(fp.is_loaded());
    EXPECT_EQ(fp.parameter_id("tint"), 0);
    fp.bind();
    EXPECT_EQ(draw(), (test::rgba8{255, 0, 0, 255}));
    fp.disable();
}

TEST_F(cg_program_test, a_broken_source_without_earlier_program_leaves_a_fixed_function_fallback)
{
    cg::fragment_program fp;
    const int errors = log_count("Shader compilation error:");
    const int unable = log_count("unable to load fragment program:\nbroken_fp\nCg Error # :");
    fp.load("#version 450\nvoid broken_fp() { ??? }\n", "broken_fp");
    EXPECT_EQ(log_count("Shader compilation error:"), errors + 1);
    EXPECT_EQ(log_count("unable to load fragment program:\nbroken_fp\nCg Error # :"), unable + 1);
    EXPECT_FALSE(fp.is_loaded());
    fp.set_parameter4f(0, 1, 0, 0, 1); // ignored without a word
    fp.bind();
    EXPECT_EQ(program_pipeline::stage_program(GL_FRAGMENT_SHADER), 0u);
    EXPECT_EQ(draw(), (test::rgba8{255, 255, 255, 255}));
}

TEST_F(cg_program_test, an_encoded_source_is_decoded_when_the_text_does_not_compile)
{
    VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
    test::temp_dir dir;
    const std::string source = "#version 450 compatibility\r"
                               "uniform vec4 tint;\rlayout(location = 0) out vec4 colour;\r"
                               "void encoded_fp() { colour = tint; }\r";
    test::write_file(dir.file("source.glsl"), source);
    // Two pieces, each zlib + XOR 0x5A + base64 with '-' for '/', joined by '*'.
    const std::string script = "import base64, sys, zlib\n"
                               "text = open(sys.argv[1], 'rb').read()\n"
                               "def enc(b):\n"
                               "    z = bytes(c ^ 0x5A for c in zlib.compress(b))\n"
                               "    return base64.b64encode(z).decode().replace('/', '-')\n"
                               "half = len(text) // 2\n"
                               "sys.stdout.write(enc(text[:half]) + '*' + enc(text[half:]))\n";
    test::write_file(dir.file("encode.py"), script);
    const std::string encoded =
        test::command_output("python3 " + dir.file("encode.py") + " " + dir.file("source.glsl"));
    ASSERT_FALSE(encoded.empty());
    std::string expected = source;
    std::replace(expected.begin(), expected.end(), '\r', '\n');
    EXPECT_EQ(decode_shader_text(encoded), expected);

    cg::fragment_program fp;
    fp.load(encoded, "encoded_fp");
    ASSERT_TRUE(fp.is_loaded());
    fp.set_parameter4f(fp.parameter_id("tint"), 0, 0, 1, 1);
    fp.bind();
    EXPECT_EQ(draw(), (test::rgba8{0, 0, 255, 255}));
    fp.disable();
}

TEST_F(cg_program_test, released_programs_and_outside_contexts)
{
    const uint32_t outside = cg::create_context();
    {
        cg::fragment_program fp;
        fp.set_context(outside);
        testing::internal::CaptureStdout();
        fp.load(tint_program, "tint_fp");
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(fp.owns_context());
        fp.release();
        EXPECT_FALSE(fp.is_loaded());
        EXPECT_FALSE(fp.is_initialised());
    }
    EXPECT_TRUE(cg::is_context(outside)); // not the program's to destroy
    cg::destroy_context(outside);

    cg::fragment_program never_loaded; // destroyed without touching GL
}

const char* const vertex_source = R"(#version 450 compatibility
out gl_PerVertex { vec4 gl_Position; };
uniform vec4 offset;
uniform float scale;
uniform sampler3D volume;
uniform mat4 unused_matrix;
uniform mat4 model;
void position_vp()
{
    vec4 p = model * gl_Vertex;
    p.xy *= scale;
    gl_Position = gl_ModelViewProjectionMatrix * p + offset;
}
)";

TEST_F(cg_program_test, vertex_programs)
{
    cg::vertex_program vp;
    const int refused = log_count("using unsupported parameter type: volume");
    vp.load(vertex_source, "position_vp");
    ASSERT_TRUE(vp.is_loaded());
    EXPECT_EQ(vp.vertex_profile(), 7011);
    EXPECT_EQ(log_count("using unsupported parameter type: volume"), refused + 1); // no sampler3D here
    EXPECT_EQ(vp.parameter_id("model"), 3);

    // set_affine_matrix: 3x4 rows, bottom row 0 0 0 1, on parameter 3.
    const double rows[12] = {1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0};
    vp.set_affine_matrix(rows);
    GLfloat model[16];
    glGetUniformfv(vp.get_program(), vp.parameters()[3].location, model);
    EXPECT_FLOAT_EQ(model[12], 0.5f); // column-major storage: the translation
    EXPECT_FLOAT_EQ(model[15], 1.0f);

    // Drawn through the vertex stage, a unit rectangle scaled by 2 covers the target's pixel (3, 3).
    vp.set_parameter1f(vp.parameter_id("scale"), 2.0f);
    vp.set_parameter4f(0, 0, 0, 0, 0);
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    vp.set_matrix_parameter(3, identity);
    vp.bind();
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    engine::instance()->draw_filled_rectangle(0, 0, 2, 2);
    vp.disable();
    EXPECT_EQ(target_->pixel(3, 3).r, 255);

    // A failed load leaves no program.
    const int unable = log_count("unable to load vertex program: position_vp");
    vp.load("#version 450\nvoid position_vp() { x }\n", "position_vp");
    EXPECT_EQ(log_count("unable to load vertex program: position_vp"), unable + 1);
    EXPECT_FALSE(vp.is_loaded());
}

} // namespace
} // namespace vesk::gl
