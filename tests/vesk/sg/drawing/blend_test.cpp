// Real-time blending: the per-fragment blend of the projector program against the numpy reference
// (blend_function.py) through the renderer's parameter setters; the mask cache built from the projectors'
// views (which blend modes and blockers add a view, weights kept across rebuilds); dynamic blending moving the
// weights by the time that passed; rigid points behind a view left out of its box.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/blending/blending_interface.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/mask_blending.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_renderer.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::sg {
namespace {

class blend_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "the projector program uses the compatibility varyings";
    }
};

constexpr int size = 16;
constexpr double extent = 1.5; // the drawn surface spans -1.5 .. 1.5 in x and y

blending::blending_quad view_quad(int display_id, const std::array<double, 16>& matrix, double weight)
{
    blending::blending_quad q;
    q.display_id = display_id;
    q.weight = weight;
    q.depth_check = false;
    std::copy(matrix.begin(), matrix.end(), q.view_projection);
    return q;
}

TEST_F(blend_test, the_per_fragment_blend_matches_the_reference)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/python3", "python3-numpy"));
    sg_renderer renderer;
    sg_renderer_programs& p = renderer.load_programs();
    ASSERT_TRUE(p.projector_render_fp.is_loaded());

    auto surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
    auto display = std::dynamic_pointer_cast<projector>(primitive_factory::create(projector_type, "display"));
    surface->id = 7;
    surface->blending_threshold = 0.2;
    display->id = 11;
    const std::array<double, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::array<double, 16> shifted{1, 0, 0, -0.8, 0, 1, 0, 0.3, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::array<double, 16> wide{0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct view {
        int display;
        const std::array<double, 16>* matrix;
        double weight;
    };
    const std::vector<view> views = {{11, &identity, 1.0}, {12, &shifted, 0.8}, {13, &wide, 0.5}};
    blend_references references;
    for (const view& v : views)
        references[0][7].blending_quads.push_back(view_quad(v.display, *v.matrix, v.weight));
    blending::blending_options options;

    test::gl_test_target target(size, size);
    view_control lens;
    renderer.set_shader_reference_parameters(surface.get(), lens, true, matrix4x4::identity(), nullptr, &references,
                                             &options, display.get());
    // Mask computing output: the weight in red, the count of views in green.
    p.projector_render_fp.set_parameter4f(projector_render_fp_id::mask_color_correction, 1, 1, -1, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    p.projector_render_fp.bind();
    glColor4f(1, 1, 1, 1);
    glMultiTexCoord4f(GL_TEXTURE2, 0, 0, 1, 0);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        glMultiTexCoord2f(GL_TEXTURE0, 0.5f, 0.5f);
        glMultiTexCoord4f(GL_TEXTURE1, x * float(extent), y * float(extent), 0.5f, 1);
        glVertex2f(x, y);
    }
    glEnd();
    p.projector_render_fp.disable();
    const std::vector<uint8_t> pixels = test::read_pixels(0, 0, size, size);

    std::ostringstream args;
    args << "0 " << surface->blending_threshold << " 0 " << views.size() << " ";
    for (const view& v : views) {
        for (double m : *v.matrix)
            args << m << " ";
        args << v.weight << " ";
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            args << ((x + 0.5) / size * 2 - 1) * extent << " " << ((y + 0.5) / size * 2 - 1) * extent << " 0.5 ";
    const std::vector<double> expected = test_support::run_reference("blend_function.py", args.str());
    ASSERT_EQ(expected.size(), static_cast<size_t>(size * size * 2));
    double worst = 0;
    int partial = 0;
    for (int i = 0; i < size * size; ++i) {
        worst = std::max(worst, std::abs(pixels[i * 4] / 255.0 - expected[i * 2]));
        EXPECT_EQ(pixels[i * 4 + 1] > 128, expected[i * 2 + 1] > 0) << i;
        partial += expected[i * 2] > 0.05 && expected[i * 2] < 0.95;
    }
    EXPECT_LE(worst, 1.5 / 255.0);
    EXPECT_GT(partial, size); // the table covers a real blend region, not only 0 and 1
}

// The object's four rigid points at the corners of a 1 x 1 square around the origin (normal +z).
std::shared_ptr<object> dynamic_surface(scene_graph& scene, const std::string& name)
{
    auto surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, name));
    surface->blend_mode = 6;
    surface->blending_transition_time = 1.0;
    int id = 1;
    for (double x : {-0.5, 0.5})
        for (double y : {-0.5, 0.5}) {
            ps_item point;
            point.id = id++;
            point.position = vector3{{x, y, 0}};
            surface->get_own_points().push_back(point);
        }
    scene.add_primitive(surface, false);
    return surface;
}

TEST(dynamic_blending_test, weights_move_by_the_time_that_passed_toward_the_best_view)
{
    scene_graph scene;
    auto surface = dynamic_surface(scene, "dynamic");
    const std::array<double, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto& cache = scene.get_animation_key_interface().get_blending_interface().gpu_cache;
    blending::blending_object_entry& entry = cache[0][surface->id];
    entry.blending_quads = {view_quad(1, identity, 0.5), view_quad(2, identity, 0.5)};
    // The first view faces the surface (orientation 1), the second comes in at 60 degrees (0.5).
    entry.blending_quads[0].direction[2] = -1;
    entry.blending_quads[1].direction[0] = std::sin(M_PI / 3);
    entry.blending_quads[1].direction[2] = -std::cos(M_PI / 3);

    struct step {
        int64_t now_ms;
        double winner_weight;
    };
    const double frame = 1.0 / 60.0;
    const std::vector<step> steps = {
        {1000, 0.5 + frame},  // the first step counts one frame
        {1100, 0.6 + frame},  // 100 ms of a 1 s transition
        {1100, 0.6 + frame},  // no time passed
        {3100, 0.85 + frame}, // a stall counts at most 250 ms
        {3350, 1.0},          // clamped
    };
    for (const step& s : steps) {
        mask_blending::dynamic_blending(scene, s.now_ms);
        SCOPED_TRACE(s.now_ms);
        EXPECT_EQ(entry.selected_quad, 0);
        EXPECT_NEAR(entry.blending_quads[0].weight, s.winner_weight, 1e-9);
        EXPECT_NEAR(entry.blending_quads[1].weight, std::max(0.0, 1.0 - s.winner_weight), 1e-9);
    }
    // A surface that is not shown takes every view at full weight at once.
    surface->set_opacity(0.0, false);
    mask_blending::dynamic_blending(scene, 3400);
    EXPECT_EQ(entry.blending_quads[0].weight, 1.0);
    EXPECT_EQ(entry.blending_quads[1].weight, 1.0);
}

TEST(dynamic_blending_test, rigid_points_behind_a_view_are_left_out_of_its_box)
{
    scene_graph scene;
    auto surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "points"));
    for (const auto& [id, x, y, z] : std::vector<std::tuple<int, double, double, double>>{
             {1, 0.5, 0.5, -1}, {2, -0.2, 0.1, -2}, {3, 0.5, -0.5, 1}, {0, -3, -3, -1}}) {
        ps_item point;
        point.id = id;
        point.position = vector3{{x, y, z}};
        surface->get_own_points().push_back(point);
    }
    // A perspective view looking down -z: w = -z.
    const std::array<double, 16> perspective{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0};
    const blend_bbox box = mask_blending::compute_rigid_points_bbox(view_quad(1, perspective, 1), *surface, false);
    ASSERT_TRUE(box.valid);
    // Point 3 lies behind the eye (its mirror would reach u = 0.25); point 0 has no tracker id.
    EXPECT_NEAR(box.min_x, 0.45, 1e-12);
    EXPECT_NEAR(box.min_y, 0.525, 1e-12);
    EXPECT_NEAR(box.max_x, 0.75, 1e-12);
    EXPECT_NEAR(box.max_y, 0.75, 1e-12);
}

TEST(mask_cache_test, views_of_blending_surfaces_are_cached_and_rebuilds_keep_their_weights)
{
    scene_graph scene;
    auto display = std::dynamic_pointer_cast<projector>(primitive_factory::create(projector_type, "display"));
    scene.add_primitive(display, false);
    display->contrast = 0.7;
    projector_animation_key* key = get_current_projector_key(*display);
    ASSERT_NE(key, nullptr);
    view_control* view = key->get_current_view_control();
    ASSERT_NE(view, nullptr);

    // One surface per blend mode, and one in mode 0 that the view marks as a blocker.
    std::vector<std::shared_ptr<object>> surfaces;
    for (int mode = 0; mode <= 6; ++mode) {
        surfaces.push_back(std::dynamic_pointer_cast<object>(
            primitive_factory::create(default_object_type, "mode " + std::to_string(mode))));
        surfaces.back()->blend_mode = mode;
        scene.add_primitive(surfaces.back(), false);
        view->add_visibility_id(surfaces.back()->id);
    }
    auto blocked = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "blocked"));
    scene.add_primitive(blocked, false);
    view->get_fixture_preset().items.push_back({blocked->id, true});

    mask_blending::prepare_gpu_cache(&scene, scene.get_animation_key_interface().get_current_preset());
    auto& cache = scene.get_animation_key_interface().get_blending_interface().gpu_cache;
    std::vector<int> cached_modes;
    for (const auto& surface : surfaces)
        if (cache[0].count(surface->id)) {
            cached_modes.push_back(surface->blend_mode);
            EXPECT_EQ(cache[0][surface->id].blending_quads.size(), 1u);
            EXPECT_EQ(cache[0][surface->id].blending_quads[0].display_id, display->id);
            EXPECT_DOUBLE_EQ(cache[0][surface->id].blending_quads[0].weight, 0.7); // a new view: the contrast
        }
    EXPECT_EQ(cached_modes, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(cache[0].count(blocked->id), 0u);

    // A rebuild with the same views keeps each view's weight and the selection.
    cache[0][surfaces[6]->id].blending_quads[0].weight = 0.25;
    cache[0][surfaces[6]->id].selected_quad = 0;
    mask_blending::prepare_gpu_cache(&scene, scene.get_animation_key_interface().get_current_preset());
    EXPECT_DOUBLE_EQ(cache[0][surfaces[6]->id].blending_quads[0].weight, 0.25);
    EXPECT_EQ(cache[0][surfaces[6]->id].selected_quad, 0);
    // Without a preset the cache is emptied.
    mask_blending::prepare_gpu_cache(&scene, nullptr);
    EXPECT_TRUE(cache.empty());
}

} // namespace
} // namespace vesk::sg
