#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/buffer_deletion_list.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/state_keeper.h"

#include <gtest/gtest.h>

#include <cmath>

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

class engine_test : public test::gl_test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(test::take_gl_errors(), "");
        test::gl_test::TearDown();
    }
    void require_compatibility()
    {
        if (test::gl_core_profile())
            GTEST_SKIP() << "fixed-function drawing: compatibility profile only";
    }
    engine* e = engine::instance();
};

TEST_F(engine_test, untranslated_values_warn_with_the_value_and_give_invalid_enum)
{
    const std::string text = "engine::translate_graphic_state_to_gl() : graphic state not translated yet : ";
    for (uint32_t value : {14u, 0u, 28u}) {
        const int before = log_count(text + std::to_string(value));
        EXPECT_EQ(e->translate_graphic_state_to_gl(static_cast<graphic_state>(value)),
                  static_cast<uint32_t>(GL_INVALID_ENUM));
        EXPECT_EQ(log_count(text + std::to_string(value)), before + 1);
    }
    EXPECT_EQ(e->translate_graphic_state_to_gl(graphic_state::texture_rectangle),
              static_cast<uint32_t>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(e->translate_graphic_hint_mode_to_gl(graphic_hint_mode::nicest), static_cast<uint32_t>(GL_NICEST));
}

TEST_F(engine_test, hint_and_polygon_mode_make_no_call_when_an_argument_is_untranslated)
{
    require_compatibility();
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    const std::string mode_warning = "engine::translate_graphic_hint_mode_to_gl() : mode not translated yet : 0";
    const int before = log_count(mode_warning);
    e->set_hint(graphic_hint_target::line_smooth, static_cast<graphic_hint_mode>(0));
    EXPECT_EQ(log_count(mode_warning), before + 1);
    GLint hint = 0;
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &hint);
    EXPECT_EQ(hint, GL_FASTEST);
    e->set_hint(graphic_hint_target::line_smooth, graphic_hint_mode::nicest);
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &hint);
    EXPECT_EQ(hint, GL_NICEST);

    e->set_polygon_mode(graphic_cull_face_mode::front_and_back, graphic_polygon_mode::line);
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[1], GL_LINE);
    const std::string faces_warning = "engine::translate_graphic_cull_face_mode_to_gl() : mode not translated yet : 4";
    const int faces_before = log_count(faces_warning);
    e->set_polygon_mode(static_cast<graphic_cull_face_mode>(4), graphic_polygon_mode::fill);
    EXPECT_EQ(log_count(faces_warning), faces_before + 1);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    e->set_polygon_mode(graphic_cull_face_mode::front_and_back, graphic_polygon_mode::fill);
}

TEST_F(engine_test, scissor_lock_forces_the_test_off_until_enabled_again)
{
    scissor_state* scissor = scissor_state::instance();
    scissor->set_rectangle(1, 2, 3, 4);
    scissor->set_locked(true);
    scissor->set_enabled(true);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    scissor->set_locked(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    scissor->set_enabled(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    scissor_rectangle rectangle;
    bool enabled = false;
    scissor->get(rectangle, enabled);
    EXPECT_EQ(rectangle.height, 4);
    EXPECT_TRUE(enabled);
    scissor->set_enabled(false);
}

// A 16x16 target with a pixel-exact orthographic projection, drawing white on black.
class engine_draw_test : public engine_test {
protected:
    void SetUp() override
    {
        engine_test::SetUp();
        if (IsSkipped())
            return;
        require_compatibility();
        if (IsSkipped())
            return;
        target_ = std::make_unique<test::gl_test_target>(16, 16);
        e->set_clear_color(0, 0, 0, 1);
        e->clear();
        e->set_color(1, 1, 1, 1);
        e->push_ortho(0, 16, 0, 16, -1, 1);
    }
    void TearDown() override
    {
        if (target_) {
            e->pop_ortho();
            target_.reset();
        }
        engine_test::TearDown();
    }
    bool lit(int x, int y) { return target_->pixel(x, y).r == 255; }
    std::unique_ptr<test::gl_test_target> target_;
};

TEST_F(engine_draw_test, shapes_cover_their_pixels)
{
    e->draw_filled_rectangle(2, 3, 4, 5); // pixels x 2..5, y 3..7
    EXPECT_TRUE(lit(2, 3));
    EXPECT_TRUE(lit(5, 7));
    EXPECT_FALSE(lit(6, 3));
    EXPECT_FALSE(lit(2, 8));
    e->clear();
    e->draw_circle(5, 32, 8, 8);
    EXPECT_TRUE(lit(8, 8));
    EXPECT_TRUE(lit(11, 8));
    EXPECT_FALSE(lit(1, 1));
    e->clear();
    e->draw_ring(7, 2, 64, 8, 8);
    EXPECT_FALSE(lit(8, 8));
    e->clear();
    e->draw_box(10, 10, 12, 12);
    EXPECT_TRUE(lit(10, 10));
    EXPECT_FALSE(lit(12, 12));
}

TEST_F(engine_draw_test, circle_sector_in_either_angle_order_and_bounded_when_degenerate)
{
    // 0..90 degrees with y running clockwise: the slice below and right of the centre.
    e->draw_circle_sector(8, 8, 7, 10, 90, 0);
    const auto swapped = target_->pixels();
    e->clear();
    EXPECT_TRUE(e->draw_circle_sector(8, 8, 7, 10, 0, 90));
    EXPECT_EQ(target_->pixels(), swapped);
    EXPECT_TRUE(lit(11, 5));
    EXPECT_FALSE(lit(11, 11));
    EXPECT_FALSE(lit(5, 5));

    e->clear();
    const std::string warning = "engine::draw_circle_sector : invalid sector";
    const int before = log_count(warning);
    EXPECT_FALSE(e->draw_circle_sector(8, 8, 7, 10, 45, 45));
    EXPECT_FALSE(e->draw_circle_sector(8, 8, 7, 0, 0, 90));
    EXPECT_FALSE(e->draw_circle_sector(8, 8, 7, -3, 0, 90));
    EXPECT_FALSE(e->draw_circle_sector(8, 8, 7, 1000000, 1.0e9f, 1.0e9f + 1000.0f)); // steps too small to move
    EXPECT_EQ(log_count(warning), before + 4);
    EXPECT_FALSE(lit(8, 8));
}

TEST_F(engine_draw_test, matrix_stacks_and_cameras)
{
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    math::vector<3, double> eye{{0, 0, 1}}, target{{0, 0, 0}}, up{{0, 1, 0}};
    e->push_camera(0, 1, 0, 0, eye, target, up, {{0, 0}}, false, 10);
    double projection[16];
    e->get_projection_matrix(projection);
    EXPECT_NEAR(projection[0], 10.0, 1e-9); // half sizes of 0 become 0.1
    EXPECT_NEAR(projection[5], 10.0, 1e-9);
    e->pop_ortho();

    // Exchanged axes: field of view 2 atan(2 tan 45) = 126.87 degrees, aspect 0.5.
    e->push_camera(90, 2, 1, 1, eye, target, up, {{0, 0}}, true, 10);
    e->get_projection_matrix(projection);
    const double f = 1.0 / std::tan(126.8698976 / 2 * M_PI / 180);
    EXPECT_NEAR(projection[5], f, 1e-6);
    EXPECT_NEAR(projection[0], f / 0.5, 1e-6);
    e->pop_ortho();
    GLint after = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after);
    EXPECT_EQ(after, depth);

    // look_at from +z at the origin is a translation by -1 in z.
    e->push_modelview_matrix(true);
    e->look_at({{0, 0, 1}}, {{0, 0, 0}}, {{0, 1, 0}});
    double modelview[16];
    e->get_modelview_matrix(modelview);
    EXPECT_NEAR(modelview[14], -1.0, 1e-6);
    EXPECT_NEAR(modelview[0], 1.0, 1e-6);
    e->pop_modelview_matrix();
}

TEST_F(engine_test, buffer_deletion_list_flush_of_an_empty_list_is_harmless)
{
    buffer_deletion_list::instance().flush();
    EXPECT_EQ(buffer_deletion_list::instance().size(), 0u);
}

} // namespace
} // namespace vesk::gl
