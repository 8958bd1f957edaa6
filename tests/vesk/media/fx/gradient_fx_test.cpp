#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/media/fx/gradient_fx.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

// Draws a band from start_pos_x to final_pos_x over the whole height in the initial colour: enough to see
// the unit square the base sets up and the values the derived class reads.
class band_gradient_fx : public gradient_core_fx {
public:
    band_gradient_fx() : gradient_core_fx("band", "band_gradient_fx", 0) {}
    int32_t drawn_width = 0;
    int32_t drawn_height = 0;

protected:
    void draw_gradient(int32_t width, int32_t height) override
    {
        drawn_width = width;
        drawn_height = height;
        glColor4d(initial_color[0], initial_color[1], initial_color[2], initial_color[3]);
        glRectd(start_pos[0], 0, final_pos[0], 1);
        glColor4f(1, 1, 1, 1);
    }
};

TEST(gradient_core_fx, parameters_come_in_panel_order_with_their_values)
{
    band_gradient_fx fx;
    struct expected_parameter {
        int32_t id;
        const char* name;
        int32_t type;
        double value;
        double max_value;
    };
    const std::vector<expected_parameter> table = {
        {14, "show_markers", fx_parameter_toggle, 0, 1},     {13, "fuzzyness", fx_parameter_slider, 1, 10},
        {15, "Gradient geometry", fx_parameter_label, 0, 1}, {1, "start_pos_x", fx_parameter_slider, 0, 1},
        {2, "start_pos_y", fx_parameter_slider, 0.5, 1},     {3, "final_pos_x", fx_parameter_slider, 1, 1},
        {4, "final_pos_y", fx_parameter_slider, 0.5, 1},     {16, "initial_color", fx_parameter_label, 0, 1},
        {5, "initial_r", fx_parameter_slider, 1, 1},         {6, "initial_g", fx_parameter_slider, 1, 1},
        {7, "initial_b", fx_parameter_slider, 1, 1},         {8, "initial_a", fx_parameter_slider, 1, 1},
        {17, "final_color", fx_parameter_label, 0, 1},       {9, "final_r", fx_parameter_slider, 0, 1},
        {10, "final_g", fx_parameter_slider, 0, 1},          {11, "final_b", fx_parameter_slider, 0, 1},
        {12, "final_a", fx_parameter_slider, 1, 1},
    };
    const auto& parameters = fx.get_parameters();
    ASSERT_EQ(parameters.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(parameters[i].id, table[i].id);
        EXPECT_EQ(parameters[i].name, table[i].name);
        EXPECT_EQ(parameters[i].type, table[i].type);
        EXPECT_DOUBLE_EQ(parameters[i].value, table[i].value);
        EXPECT_DOUBLE_EQ(parameters[i].max_value, table[i].max_value);
        EXPECT_EQ(parameters[i].precision, 2);
        EXPECT_EQ(parameters[i].edit_precision, -1);
        if (table[i].type == fx_parameter_slider) {
            EXPECT_DOUBLE_EQ(parameters[i].default_value, table[i].value);
        }
    }
    EXPECT_EQ(fx.get_parameter(15).s_value, "Gradient geometry");
    EXPECT_EQ(fx.get_parameter(14).tooltip, "Show the position markers");
    EXPECT_EQ(fx.get_parameter(13).tooltip, "Adjust the softness of the gradient transition zone");
}

TEST(gradient_core_fx, apply_and_store_move_values_between_parameters_and_fields)
{
    struct marker_case {
        double value;
        bool on;
    };
    for (const marker_case c : {marker_case{0.4, false}, marker_case{0.5, false}, marker_case{0.6, true}}) {
        band_gradient_fx fx;
        fx.set_parameter(gradient_core_fx::show_markers_id, c.value, true);
        EXPECT_EQ(fx.show_markers, c.on) << c.value;
    }

    band_gradient_fx fx;
    for (int32_t id = 1; id <= 12; ++id)
        fx.set_parameter(id, id / 16.0, false);
    fx.set_parameter(gradient_core_fx::fuzzyness_id, 7.25, false);
    fx.apply_parameters();
    EXPECT_EQ(fx.start_pos, (std::array<double, 2>{1 / 16.0, 2 / 16.0}));
    EXPECT_EQ(fx.final_pos, (std::array<double, 2>{3 / 16.0, 4 / 16.0}));
    EXPECT_EQ(fx.initial_color, (std::array<double, 4>{5 / 16.0, 6 / 16.0, 7 / 16.0, 8 / 16.0}));
    EXPECT_EQ(fx.final_color, (std::array<double, 4>{9 / 16.0, 10 / 16.0, 11 / 16.0, 12 / 16.0}));
    EXPECT_FLOAT_EQ(fx.fuzzyness, 7.25f);

    // Setters change the fields only; the parameters follow at store_parameters.
    fx.set_start_pos(0.125, 0.75);
    fx.set_final_pos(0.5, 0.25);
    fx.set_initial_color(0.1, 0.2, 0.3, 0.4);
    fx.set_final_color(0.9, 0.8, 0.7, 0.6);
    fx.set_fuzzyness(2.5f);
    fx.set_show_markers(true);
    EXPECT_DOUBLE_EQ(fx.get_parameter(1).value, 1 / 16.0);
    fx.store_parameters();
    const std::vector<std::pair<int32_t, double>> stored = {
        {1, 0.125}, {2, 0.75}, {3, 0.5},  {4, 0.25}, {5, 0.1},  {6, 0.2},  {7, 0.3},
        {8, 0.4},   {9, 0.9},  {10, 0.8}, {11, 0.7}, {12, 0.6}, {13, 2.5}, {14, 1.0},
    };
    for (const auto& [id, value] : stored)
        EXPECT_DOUBLE_EQ(fx.get_parameter(id).value, value) << id;
}

class gradient_render_test : public test::gl_test {};

TEST_F(gradient_render_test, the_gradient_draws_in_the_unit_square_and_leaves_the_matrices_as_it_found_them)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the gradients draw with the fixed-function matrices: compatibility only";
    constexpr int w = 40;
    constexpr int h = 20;
    test::gl_test_target target(w, h);
    ASSERT_TRUE(target.is_complete());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // A projection and modelview of the caller's, deliberately not the unit square.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5, 5, -5, 5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 2, 0);
    GLfloat projection_before[16];
    GLfloat modelview_before[16];
    GLint projection_depth = 0;
    GLint modelview_depth = 0;
    glGetFloatv(GL_PROJECTION_MATRIX, projection_before);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview_before);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection_depth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);

    band_gradient_fx fx;
    fx.set_start_pos(0.25, 0.5);
    fx.set_final_pos(0.75, 0.5);
    fx.set_initial_color(1, 0, 0, 1);
    fx.store_parameters();
    fx.process(w, h);
    EXPECT_EQ(fx.drawn_width, w);
    EXPECT_EQ(fx.drawn_height, h);

    // Columns 10..29 of 40 are the band, over the whole height.
    for (int y : {0, h / 2, h - 1})
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 10 && x < 30;
            EXPECT_EQ(target.pixel(x, y), inside ? (test::rgba8{255, 0, 0, 255}) : (test::rgba8{0, 0, 0, 255}))
                << x << "," << y;
        }

    GLfloat projection_after[16];
    GLfloat modelview_after[16];
    GLint depth = 0;
    glGetFloatv(GL_PROJECTION_MATRIX, projection_after);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview_after);
    EXPECT_EQ(std::vector<float>(projection_after, projection_after + 16),
              std::vector<float>(projection_before, projection_before + 16));
    EXPECT_EQ(std::vector<float>(modelview_after, modelview_after + 16),
              std::vector<float>(modelview_before, modelview_before + 16));
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projection_depth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelview_depth);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    fx.release();
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::media::fx
