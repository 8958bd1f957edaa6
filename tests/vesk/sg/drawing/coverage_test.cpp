// Coverage: the quads widened from read-back images against the numpy reference (coverage_quads.py), with
// wrap-around in u and the margin; and the whole step on Mesa: a projector that sees the middle of a splitting
// surface gives it the quad of what it sees, the static blend textures go, and nothing is uploaded from the
// stored masks.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/sg/animation_key.h"
#include "vesk/sg/coverage.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::sg {
namespace {

// Covered texels of one image: (red, green) bytes, i.e. (u, v) x 255.
using image_texels = std::vector<std::pair<int, int>>;

std::vector<uint8_t> bgr_image(const image_texels& covered)
{
    std::vector<uint8_t> image(static_cast<size_t>(coverage_target_size) * coverage_target_size * 3, 0);
    // Spread over the image with uncovered pixels (blue 128 or less) between them.
    for (size_t i = 0; i < covered.size(); ++i) {
        uint8_t* pixel = &image[(i * 7 + 3) * 3];
        pixel[0] = 255;
        pixel[1] = static_cast<uint8_t>(covered[i].second);
        pixel[2] = static_cast<uint8_t>(covered[i].first);
        image[(i * 7 + 4) * 3] = 128; // blue at the threshold: not covered
        image[(i * 7 + 4) * 3 + 2] = 10;
    }
    return image;
}

TEST(coverage_quad_test, quads_widen_with_wrap_around_as_the_reference)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/python3", "python3-numpy"));
    const std::vector<std::vector<image_texels>> cases = {
        {{{60, 70}, {120, 80}, {90, 200}}},             // one region inside
        {{{240, 100}, {250, 110}, {5, 120}, {15, 90}}}, // across u = 1: wraps
        {{{10, 10}, {245, 245}}, {{128, 30}}},          // two images, the second widens the wrapped quad
        {{{0, 0}, {255, 255}, {128, 128}}},             // the whole square
        {{}},                                           // nothing seen: the unit square without points
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        math::quad quad;
        std::ostringstream args;
        for (const image_texels& texels : cases[c]) {
            apply_coverage_image(quad, bgr_image(texels), coverage_target_size, coverage_target_size);
            args << texels.size();
            for (const auto& [r, g] : texels)
                args << " " << r << " " << g;
            args << " ";
        }
        add_coverage_margin(quad);
        const std::vector<double> expected = test_support::run_reference("coverage_quads.py", args.str());
        ASSERT_EQ(expected.size(), 5u);
        EXPECT_NEAR(quad.vertex(0)[0], expected[0], 1e-12);
        EXPECT_NEAR(quad.vertex(0)[1], expected[1], 1e-12);
        EXPECT_NEAR(quad.vertex(2)[0], expected[2], 1e-12);
        EXPECT_NEAR(quad.vertex(2)[1], expected[3], 1e-12);
        EXPECT_EQ(quad.has_points(), expected[4] > 0.5);
    }
}

class coverage_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "the coverage pass draws with fixed-function state";
    }
};

TEST_F(coverage_test, a_projector_seeing_the_middle_of_a_surface_gives_it_that_quad)
{
    scene_graph scene;
    auto surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
    surface->set_model_name("Plane", false);
    surface->set_scale_abs(vector3{{3, 3, 1}}, false);
    surface->splitting = true;
    scene.add_primitive(surface, false);
    auto unseen = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "unseen"));
    unseen->set_model_name("Plane", false);
    unseen->splitting = true;
    scene.add_primitive(unseen, false);
    auto display = std::dynamic_pointer_cast<projector>(primitive_factory::create(projector_type, "display"));
    scene.add_primitive(display, false);
    view_control* view = get_current_projector_key(*display)->get_current_view_control();
    view->set_position(vector3{{0, 0, 3}});
    view->view_fovy = 30;
    view->view_aspect_ratio = 1;
    view->add_visibility_id(surface->id);
    display->static_blend_texture.put_data(2, 2, nullptr, GL_RGB, GL_RGB32F, GL_FLOAT);
    ASSERT_TRUE(display->static_blend_texture.is_valid());

    // Not a participating display yet: no quad, and the pending flag is consumed.
    scene.mask_blending_pending = true;
    update_mask_blending(scene);
    EXPECT_FALSE(scene.mask_blending_pending);
    EXPECT_FALSE(surface->mask_quad.has_points());
    EXPECT_FALSE(display->static_blend_texture.is_valid());

    scene.per_projector_content_ids = {display->id};
    update_mask_blending(scene); // nothing pending: nothing happens
    EXPECT_FALSE(surface->mask_quad.has_points());
    scene.mask_blending_pending = true;
    update_mask_blending(scene);
    EXPECT_EQ(test::take_gl_errors(), "");
    ASSERT_TRUE(surface->mask_quad.has_points());
    // The view sees x, y within 3 tan(15 degrees) of the centre of a 3-wide surface; 0.05 margin on each side.
    const double half = 3 * std::tan(15 * M_PI / 180) / 3;
    const double tolerance = 2.0 / coverage_target_size + 1.0 / 255;
    EXPECT_NEAR(surface->mask_quad.vertex(0)[0], 0.5 - half - 0.05, tolerance);
    EXPECT_NEAR(surface->mask_quad.vertex(0)[1], 0.5 - half - 0.05, tolerance);
    EXPECT_NEAR(surface->mask_quad.vertex(2)[0], 0.5 + half + 0.05, tolerance);
    EXPECT_NEAR(surface->mask_quad.vertex(2)[1], 0.5 + half + 0.05, tolerance);
    EXPECT_FALSE(unseen->mask_quad.has_points());
    EXPECT_EQ(unseen->mask_quad, math::quad());
}

} // namespace
} // namespace vesk::sg
