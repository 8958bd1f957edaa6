#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/program.h"
#include "vesk/gl/program_gl_errors.h"
#include "vesk/gl/program_pipeline.h"

#include <gtest/gtest.h>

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

// A triangle over the whole viewport made from gl_VertexID alone, so that the same programs run on the
// compatibility and the core profile.
const char* const glsl_vertex = R"(#version 450
void main()
{
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);
}
)";

const char* const glsl_fragment = R"(#version 450
uniform float gain;
uniform mat4 transform;
layout(location = 0) out vec4 colour;
void main()
{
    colour = vec4(gain, transform[3][0], 0.0, 1.0);
}
)";

// The same drawing as separable stages with named entry points.
const char* const cg_vertex = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void vertex_main()
{
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);
}
)";

const char* const cg_fragment = R"(#version 450
uniform float offset_unused;
uniform float level;
layout(location = 0) out vec4 colour;
void fragment_main()
{
    colour = vec4(0.0, level, 0.0, 1.0);
}
)";

class program_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        target_ = std::make_unique<test::gl_test_target>(4, 4);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glGenVertexArrays(1, &vertex_array_);
    }
    void TearDown() override
    {
        if (target_) {
            glUseProgram(0);
            glBindProgramPipeline(0);
            glDeleteVertexArrays(1, &vertex_array_);
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    test::rgba8 draw()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        glBindVertexArray(vertex_array_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        return target_->pixel(2, 2);
    }
    void build_glsl(program& p)
    {
        p.lang = shader_lang::GLSL;
        ASSERT_TRUE(p.compile_stage(p.vertex, shader_lang::GLSL, shader_stage::vertex, glsl_vertex, "main"));
        ASSERT_TRUE(p.compile_stage(p.fragment, shader_lang::GLSL, shader_stage::fragment, glsl_fragment, "main"));
        ASSERT_TRUE(p.link());
    }
    std::unique_ptr<test::gl_test_target> target_;
    GLuint vertex_array_ = 0;
};

TEST_F(program_test, glsl_program_takes_parameters_by_name)
{
    program p;
    build_glsl(p);
    EXPECT_TRUE(p.linked->uniforms_ok);
    EXPECT_EQ(p.linked->uniforms.count("gain"), 1u);
    EXPECT_FALSE(*p.cg_ready);
    ASSERT_TRUE(p.enable());
    EXPECT_TRUE(p.set_parameter("gain", 1.0f));
    float matrix[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row-major: translation x 0.5
    EXPECT_TRUE(p.set_matrix_parameter("transform", 1, program::row_major, matrix));
    const test::rgba8 pixel = draw();
    EXPECT_EQ(pixel.r, 255);
    EXPECT_NEAR(pixel.g, 128, 1);
    EXPECT_FALSE(p.set_parameter("missing", 1.0f));
    EXPECT_TRUE(p.disable());
}

TEST_F(program_test, cg_stages_are_separable_programs_bound_per_stage)
{
    program p;
    p.lang = shader_lang::Cg;
    ASSERT_TRUE(p.compile_stage(p.vertex, shader_lang::Cg, shader_stage::vertex, cg_vertex, "vertex_main"));
    ASSERT_TRUE(p.compile_stage(p.fragment, shader_lang::Cg, shader_stage::fragment, cg_fragment, "fragment_main"));
    ASSERT_TRUE(p.link());
    EXPECT_TRUE(*p.cg_ready);
    EXPECT_EQ(p.linked->gl_program, 0u); // Cg forms only: no GL program
    // Positions follow declaration order, kept uniforms or not.
    EXPECT_EQ(p.fragment.cg->index_by_name.at("offset_unused"), 0u);
    EXPECT_EQ(p.fragment.cg->index_by_name.at("level"), 1u);
    ASSERT_TRUE(p.enable());
    EXPECT_EQ(program_pipeline::stage_program(GL_FRAGMENT_SHADER), p.fragment.cg->cg_program);
    EXPECT_TRUE(p.set_parameter("level", 1.0f));
    EXPECT_EQ(draw().g, 255);
    EXPECT_TRUE(p.disable());
    EXPECT_EQ(program_pipeline::stage_program(GL_FRAGMENT_SHADER), 0u);
}

TEST_F(program_test, a_name_known_to_one_form_only_is_set_there_and_reported_false)
{
    program p;
    p.lang = shader_lang::GLSL;
    ASSERT_TRUE(p.compile_stage(p.fragment, shader_lang::Cg, shader_stage::fragment, cg_fragment, "fragment_main"));
    ASSERT_TRUE(p.compile_stage(p.vertex, shader_lang::GLSL, shader_stage::vertex, glsl_vertex, "main"));
    ASSERT_TRUE(p.compile_stage(p.fragment, shader_lang::GLSL, shader_stage::fragment, glsl_fragment, "main"));
    ASSERT_TRUE(p.link());
    ASSERT_TRUE(*p.cg_ready);
    ASSERT_TRUE(p.enable());
    EXPECT_FALSE(p.set_parameter("gain", 1.0f)); // not a Cg parameter, set in GLSL all the same
    EXPECT_EQ(draw().r, 255);
    EXPECT_FALSE(p.set_parameter("level", 1.0f)); // Cg value set, then unknown to GLSL
    GLfloat level = 0;
    glGetUniformfv(p.fragment.cg->cg_program, p.fragment.cg->find_parameter("level")->location, &level);
    EXPECT_EQ(level, 1.0f);
    p.disable();
}

TEST_F(program_test, compile_and_link_errors_are_logged_and_keep_the_last_good_program)
{
    program p;
    build_glsl(p);
    const struct {
        shader_lang lang;
        shader_stage kind;
        const char* source;
        const char* entry;
        const char* message;
    } failures[] = {
        {shader_lang::GLSL, shader_stage::fragment, glsl_fragment, "Main",
         "GLSL shaders only accept 'main' as they entry_point."},
        {shader_lang::GLSL, shader_stage::fragment, "#version 450\nvoid main() { broken }\n", "main",
         "Failed to compile GLSL shader:"},
        {shader_lang::Cg, shader_stage::vertex, cg_vertex, "vertex_main",
         "Attempting to switch shader type, from fragment to vertex."},
        {shader_lang::Cg, shader_stage::fragment, "#version 450\nvoid f() { nope; }\n", "f",
         "Failed to compile Cg shader:"},
    };
    for (const auto& failure : failures) {
        const int before = log_count(failure.message);
        EXPECT_FALSE(p.compile_stage(p.fragment, failure.lang, failure.kind, failure.source, failure.entry))
            << failure.message;
        EXPECT_EQ(log_count(failure.message), before + 1) << failure.message;
    }
    EXPECT_EQ(p.fragment.kind, shader_stage::fragment);
    EXPECT_TRUE(p.link()); // the last good shaders are still there
    ASSERT_TRUE(p.enable());
    p.set_parameter("gain", 1.0f);
    EXPECT_EQ(draw().r, 255);

    // A fragment input that the vertex stage never writes fails the link; the linked program stays.
    const GLuint good = p.linked->gl_program;
    ASSERT_TRUE(p.compile_stage(p.fragment, shader_lang::GLSL, shader_stage::fragment,
                                "#version 450\nin vec4 never_written;\nlayout(location = 0) out vec4 c;\n"
                                "void main() { c = never_written; }\n",
                                "main"));
    const int link_errors = log_count("Failed to link GLSL program:");
    EXPECT_FALSE(p.link());
    EXPECT_EQ(log_count("Failed to link GLSL program:"), link_errors + 1);
    EXPECT_EQ(p.linked->gl_program, good);
    ASSERT_TRUE(p.enable());
    EXPECT_EQ(draw().r, 255);
    p.disable();
}

TEST_F(program_test, language_defaults_and_stage_names)
{
    EXPECT_EQ(default_shader_lang(), shader_lang::Cg);
    const int reports = log_count("Invalid default shader lang ; must be Cg or GLSL.");
    set_default_shader_lang(shader_lang::GLSL);
    program p;
    EXPECT_TRUE(p.uses_language(shader_lang::GLSL));
    set_default_shader_lang(shader_lang::default_);
    EXPECT_EQ(default_shader_lang(), shader_lang::Cg);
    EXPECT_TRUE(p.uses_language(shader_lang::Cg));
    EXPECT_EQ(log_count("Invalid default shader lang ; must be Cg or GLSL."), reports + 1);
    EXPECT_EQ(shader_stage_to_string(shader_stage::vertex), "vertex");
    EXPECT_EQ(shader_stage_to_string(static_cast<shader_stage>(9)), "invalid");
}

TEST_F(program_test, gl_error_text)
{
    std::string text;
    EXPECT_FALSE(check_gl_errors(text));
    EXPECT_EQ(text, "");
    // Mesa keeps one error flag, so the entries are queued one check at a time.
    glEnable(0x1234); // invalid enumerant
    EXPECT_TRUE(check_gl_errors(text));
    EXPECT_EQ(text, "1280=GL_INVALID_ENUM");
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glUseProgram(shader); // a shader is no program: invalid operation
    glDeleteShader(shader);
    EXPECT_TRUE(check_gl_errors(text));
    EXPECT_EQ(text, "1280=GL_INVALID_ENUM 1282=GL_INVALID_OPERATION");
}

} // namespace
} // namespace vesk::gl
