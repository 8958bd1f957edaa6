#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/value_keeper.h"

#include <gtest/gtest.h>

namespace vesk::gl {
namespace {

// How many on-screen log entries contain the text.
int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

GLint get_int(GLenum parameter)
{
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value;
}

GLfloat get_float(GLenum parameter)
{
    GLfloat value = 0;
    glGetFloatv(parameter, &value);
    return value;
}

class state_keeper_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        glBlendFunc(GL_ONE, GL_ZERO);
        glBlendEquation(GL_FUNC_ADD);
        glDisable(GL_BLEND);
    }
    void TearDown() override
    {
        // A skipped test has no context to restore.
        if (IsSkipped()) {
            test::gl_test::TearDown();
            return;
        }
        glBlendFunc(GL_ONE, GL_ZERO);
        glBlendEquation(GL_FUNC_ADD);
        glDisable(GL_BLEND);
        EXPECT_EQ(test::take_gl_errors(), "");
        test::gl_test::TearDown();
    }
    bool compatibility() const { return !test::gl_core_profile(); }
};

TEST_F(state_keeper_test, value_keeper_restores_values_once)
{
    glViewport(1, 2, 30, 40);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    {
        value_keeper viewport(GL_VIEWPORT);
        value_keeper clear(GL_COLOR_CLEAR_VALUE);
        glViewport(0, 0, 5, 5);
        glClearColor(1, 1, 1, 1);
    }
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[3], 40);
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[1], 0.5f);

    if (compatibility()) {
        glLineWidth(2);
        value_keeper width(GL_LINE_WIDTH);
        glLineWidth(5);
        width.release();
        EXPECT_EQ(get_float(GL_LINE_WIDTH), 2.0f);
        glLineWidth(3);
        width.release(); // holds nothing any more
        EXPECT_EQ(get_float(GL_LINE_WIDTH), 3.0f);
        glLineWidth(1);
    }
}

TEST_F(state_keeper_test, blend_halves_restore_the_pair_in_either_order)
{
    for (bool source_first : {true, false}) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        auto source = std::make_unique<value_keeper>(GL_BLEND_SRC);
        auto destination = std::make_unique<value_keeper>(GL_BLEND_DST);
        glBlendFunc(GL_ONE, GL_ONE);
        if (source_first) {
            source.reset();
            destination.reset();
        } else {
            destination.reset();
            source.reset();
        }
        EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    }
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    {
        value_keeper rgb(GL_BLEND_EQUATION);
        value_keeper alpha(GL_BLEND_EQUATION_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
    }
    EXPECT_EQ(get_int(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
    EXPECT_EQ(get_int(GL_BLEND_EQUATION_ALPHA), GL_MAX);
}

TEST_F(state_keeper_test, fixed_function_values_and_the_texture_filter_of_the_bound_texture)
{
    if (!compatibility())
        GTEST_SKIP() << "fixed-function state: compatibility profile only";
    glPolygonMode(GL_FRONT, GL_LINE);
    glPolygonMode(GL_BACK, GL_FILL);
    {
        value_keeper mode(GL_POLYGON_MODE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    }
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    glMatrixMode(GL_MODELVIEW);
    {
        value_keeper projection(GL_PROJECTION_MATRIX);
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, 10, 0, 10, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION); // left at the restored matrix
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    glMatrixMode(GL_MODELVIEW);

    glColor4f(0.5f, 0.25f, 1.0f, 1.0f);
    {
        value_keeper colour(GL_CURRENT_COLOR);
        value_keeper mask(GL_DEPTH_WRITEMASK);
        glColor4f(0, 0, 0, 0);
        glDepthMask(GL_FALSE);
    }
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.25f);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);

    // The filter goes back onto the texture bound at release time.
    GLuint textures[2];
    glGenTextures(2, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    auto filter = std::make_unique<value_keeper>(GL_TEXTURE_MIN_FILTER);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    filter.reset();
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(2, textures);
}

TEST_F(state_keeper_test, fetch_of_a_second_parameter_restores_the_first)
{
    glViewport(0, 0, 64, 64);
    value_keeper keeper(GL_VIEWPORT);
    glViewport(0, 0, 8, 8);
    glClearColor(0.5f, 0, 0, 1);
    keeper.fetch(GL_COLOR_CLEAR_VALUE);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 64);
    glClearColor(0, 0, 0, 0);
    keeper.release();
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
}

TEST_F(state_keeper_test, a_parameter_it_cannot_keep_is_logged_and_released_without_values)
{
    const int fetch_errors = log_count("value_keeper : could not fetch values : parameter not implemented");
    const int release_reports = log_count("value_keeper::release : invalid parameter values");
    {
        value_keeper keeper(GL_LINE_STIPPLE_PATTERN);
        EXPECT_FALSE(keeper.has_values());
        keeper.release(); // misuse reported, execution goes on
        EXPECT_EQ(keeper.parameter(), static_cast<uint32_t>(GL_LINE_STIPPLE_PATTERN));
    }
    EXPECT_EQ(log_count("value_keeper : could not fetch values : parameter not implemented"), fetch_errors + 1);
    EXPECT_EQ(log_count("value_keeper::release : invalid parameter values"), release_reports + 2);
    test::take_gl_errors();
}

TEST_F(state_keeper_test, capability_records_restore_only_what_changed)
{
    capability_record record = capability_record::of(GL_BLEND);
    glEnable(GL_BLEND);
    state_keeper::restore_enable(record);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(record.capability, 0u);
    glEnable(GL_BLEND);
    state_keeper::restore_enable(record); // cleared: does nothing
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    capability_record unchanged = capability_record::of(GL_BLEND);
    state_keeper::restore_enable(unchanged);
    EXPECT_EQ(unchanged.capability, static_cast<uint32_t>(GL_BLEND));
    glDisable(GL_BLEND);
}

TEST_F(state_keeper_test, state_keepers_by_engine_state)
{
    engine* e = engine::instance();
    glEnable(GL_BLEND);
    {
        state_keeper keep(graphic_state::blend);
        e->set_blend(false);
    }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);

    glViewport(3, 4, 50, 60);
    {
        state_keeper keep(graphic_state::viewport);
        glViewport(0, 0, 10, 10);
        {
            state_keeper nested(graphic_state::viewport);
            glViewport(1, 1, 2, 2);
        }
    }
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ((std::vector<GLint>{v[0], v[1], v[2], v[3]}), (std::vector<GLint>{3, 4, 50, 60}));

    // The source factor comes back; the destination factor current at release stays.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    {
        state_keeper keep(graphic_state::blend_src);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE);

    const int fetch_errors = log_count("value_keeper : could not fetch values : parameter not implemented");
    {
        state_keeper keep(graphic_state::line_stipple_pattern);
    }
    EXPECT_EQ(log_count("value_keeper : could not fetch values : parameter not implemented"), fetch_errors + 1);
    test::take_gl_errors();
}

} // namespace
} // namespace vesk::gl
