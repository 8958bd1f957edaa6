#include "tests/vesk/show/render/compose_test_support.h"

#include "vesk/media/fx/cdl_fx.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/show/layer.h"
#include "vesk/timing/frame_rate.h"

#include <memory>
#include <vector>

namespace vesk::show {
namespace {

using namespace compose_test;

// Draws input 0 at half strength and keeps what the layer handed it.
class half_fx : public media::fx::light_fx {
public:
    half_fx() : light_fx("layer half probe", "layer_half_fx", 1) {}
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t width, int32_t height) override
    {
        sizes.emplace_back(width, height);
        times.push_back(time.microseconds());
        screen_ids.push_back(media::fx::light_fx_factory::instance().context().screen_object_id());
        glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
        gl::texture_rectangle source = inputs.at(0);
        source.draw(0.0f, 0.0f, 1.0f, 1.0f);
    }
    void tick(int64_t ms) override { ticks.push_back(ms); }

    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<double> times;
    std::vector<int32_t> screen_ids;
    std::vector<int64_t> ticks;
};

std::vector<float> texture_pixels(const gl::texture_rectangle& texture)
{
    std::vector<float> values(static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, values.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return values;
}

class layer_stack_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the colour programs run after the fixed-function vertex stage: compatibility only";
        media::fx::register_builtin_fx();
        media::fx::light_fx_factory::instance().register_fx(
            "layer half probe", [] { return std::make_unique<half_fx>(); }, media::fx::fx_type_misc);
        timing::set_frame_rate(25000);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        // The sequence draws its layers over the unit square.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glBindProgramPipeline(0);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
};

// An FX Stack clip's stack is drawn by its layer every frame, with the source layer's picture as input 0,
// the clip time and the screen being rendered; the layer picture is the stack's result, taken without a copy.
TEST_F(layer_stack_test, the_layer_draws_its_clips_stack_every_frame)
{
    const gl::texture_rectangle source = upload_float(8, 4, std::vector<float>(8 * 4 * 4, 0.8f));
    layer owner("stack layer", nullptr);
    const std::shared_ptr<layer_container> clip = add_current_clip(owner, clip_type_fx_stack);
    clip->start = timing::time(1.0e6);
    media::fx::stack_fx* stack = clip->state.fx_stack.get();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->get_base_item_id(), 20531000);
    auto* half = dynamic_cast<half_fx*>(stack->add_fx("layer half probe"));
    auto* cdl = stack->add_fx("asc_cdl_fx");
    ASSERT_NE(half, nullptr);
    ASSERT_NE(cdl, nullptr);
    EXPECT_EQ(half->get_base_item_id(), 20531000);
    EXPECT_EQ(stack->get_num_inputs(), 1);

    // Frame 1: half, then a slope of 1.5 on red only.
    stack->set_parameter(620 + media::fx::asc_cdl_fx::slope_r, 1.5, true);
    owner.time = timing::time(1.5e6);
    owner.render(8, 4, 1.0, &source, nullptr, 3, math::quad());
    ASSERT_TRUE(owner.picture_present);
    EXPECT_EQ(owner.layer_texture().get_id(), stack->result_texture().get_id());
    std::vector<float> pixels = texture_pixels(owner.layer_texture());
    ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
    EXPECT_NEAR(pixels[0], 0.6f, 2e-3f);
    EXPECT_NEAR(pixels[1], 0.4f, 2e-3f);
    EXPECT_NEAR(pixels[2], 0.4f, 2e-3f);

    // Frame 2, later on the time line, after an edit of the colour member.
    stack->set_parameter(620 + media::fx::asc_cdl_fx::slope_r + 1, 2.0, true);
    owner.time = timing::time(2.0e6);
    owner.render(8, 4, 1.0, &source, nullptr, 5, math::quad());
    ASSERT_TRUE(owner.picture_present);
    pixels = texture_pixels(owner.layer_texture());
    EXPECT_NEAR(pixels[0], 0.6f, 2e-3f);
    EXPECT_NEAR(pixels[1], 0.8f, 2e-3f);
    EXPECT_NEAR(pixels[2], 0.4f, 2e-3f);

    EXPECT_EQ(half->times, (std::vector<double>{0.5e6, 1.0e6}));
    EXPECT_EQ(half->screen_ids, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(half->sizes, (std::vector<std::pair<int32_t, int32_t>>{{8, 4}, {8, 4}}));
    EXPECT_EQ(half->ticks.size(), 2u);

    // A member that needs a second source while the clip has none: no picture this frame.
    stack->add_fx("color_transform_fx");
    auto* two_inputs = stack->add_fx("stack fx");
    ASSERT_NE(two_inputs, nullptr);
    EXPECT_EQ(stack->get_num_inputs(), 2);
    owner.render(8, 4, 1.0, &source, nullptr, 5, math::quad());
    EXPECT_FALSE(owner.picture_present);
    EXPECT_EQ(half->times.size(), 2u);
}

} // namespace
} // namespace vesk::show
