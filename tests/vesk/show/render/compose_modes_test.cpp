#include "tests/vesk/show/render/compose_test_support.h"

#include "vesk/media/fx/transform_fx.h"

#include <cmath>
#include <sstream>

namespace vesk::show {
namespace {

using namespace compose_test;

// 27 colour combinations of 0, 128 and 255 times three alpha values across, 27 background combinations up:
// every layer value meets every background value (see compose_reference.py).
constexpr int grid_width = 81;
constexpr int grid_height = 27;
constexpr uint8_t grid_values[3] = {0, 128, 255};

std::vector<uint8_t> layer_pixels()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < grid_height; ++y)
        for (int x = 0; x < grid_width; ++x) {
            const int c = x % 27;
            for (int v : {c / 9, (c / 3) % 3, c % 3, (x / 27) % 3})
                pixels.push_back(grid_values[v]);
        }
    return pixels;
}

std::vector<uint8_t> background_pixels()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < grid_height; ++y)
        for (int x = 0; x < grid_width; ++x) {
            const int c = y % 27;
            for (int v : {c / 9, (c / 3) % 3, c % 3, (y + 1) % 3})
                pixels.push_back(grid_values[v]);
        }
    return pixels;
}

struct compose_case {
    int mode;
    double opacity;
    double master;
};

class compose_modes_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the transform programs run after the fixed-function vertex stage: compatibility only";
        if (std::string why = test::missing_python_module("numpy", "python3-numpy"); !why.empty())
            GTEST_SKIP() << why;
        media::fx::transform_fx::register_fx();
        target_ = std::make_unique<float_target>(grid_width, grid_height);
        ASSERT_TRUE(target_->is_complete());
        glDisable(GL_DEPTH_TEST);
        picture_ = upload(grid_width, grid_height, layer_pixels());
        background_ = upload(grid_width, grid_height, background_pixels());
    }
    void TearDown() override
    {
        if (target_) {
            glBindProgramPipeline(0);
            glDisable(GL_BLEND);
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }

    // The background drawn plainly, then the layer composed over it with blending on, as a screen's
    // compose pass does.
    std::vector<float> compose(layer& owner, double master)
    {
        target_->bind();
        pixel_projection(grid_width, grid_height);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        background_.draw(0, 0, grid_width, grid_height, false, false, false);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        owner.compose(grid_width, grid_height, false, nullptr, nullptr, master);
        glDisable(GL_BLEND);
        return target_->pixels();
    }

    std::unique_ptr<float_target> target_;
    gl::texture_rectangle picture_;
    gl::texture_rectangle background_;
};

TEST_F(compose_modes_test, every_mode_matches_the_reference_over_the_value_grid_and_its_poles_stay_finite)
{
    std::vector<compose_case> cases;
    for (int mode = 0; mode <= 26; ++mode)
        for (auto [opacity, master] : {std::pair{1.0, 1.0}, {0.5, 1.0}, {0.0, 1.0}, {1.0, 0.5}, {0.5, 0.5}})
            cases.push_back({mode, opacity, master});
    std::ostringstream json;
    json << "{\"width\": " << grid_width << ", \"height\": " << grid_height << ", \"cases\": [";
    for (size_t i = 0; i < cases.size(); ++i)
        json << (i ? ", " : "") << "{\"mode\": " << (cases[i].mode > 25 ? 0 : cases[i].mode)
             << ", \"opacity\": " << cases[i].opacity << ", \"master\": " << cases[i].master << "}";
    json << "]}";
    const std::vector<float> expected = run_reference("compose_reference.py", json.str());
    const size_t per_case = static_cast<size_t>(grid_width) * grid_height * 4;
    ASSERT_EQ(expected.size(), per_case * cases.size()) << "the reference script failed";

    layer owner("grid", nullptr);
    const std::shared_ptr<layer_container> clip = add_current_clip(owner, clip_type_proxy);
    owner.render(grid_width, grid_height, 1.0, &picture_, nullptr, -1, math::quad());
    ASSERT_TRUE(owner.picture_present);

    for (size_t c = 0; c < cases.size(); ++c) {
        clip->blend_mode = cases[c].mode;
        clip->opacity = cases[c].opacity;
        const std::vector<float> actual = compose(owner, cases[c].master);
        int bad = 0;
        for (size_t i = 0; i < per_case; ++i) {
            const float want = expected[c * per_case + i];
            const float got = actual[i];
            // 8-bit inputs: 2/255 for ordinary values; the poles (up to 4096 x a) relative to their size.
            if (!std::isfinite(got) || std::abs(got - want) > 2.0f / 255.0f + 1e-3f * std::abs(want)) {
                if (++bad <= 3) {
                    const size_t pixel = i / 4;
                    ADD_FAILURE() << "mode " << cases[c].mode << " opacity " << cases[c].opacity << " master "
                                  << cases[c].master << ": pixel (" << pixel % grid_width << ", " << pixel / grid_width
                                  << ") channel " << i % 4 << " is " << got << ", expected " << want;
                }
            }
        }
        EXPECT_EQ(bad, 0) << "mode " << cases[c].mode;
    }
}

} // namespace
} // namespace vesk::show
