// Projector depth maps on Mesa: the texels of a requested map over a tilted plane against the numpy reference
// (depth_texels.py), the record and parameter picture of the projector, and which projectors keep their
// depth maps (requested, update-all, moving lights that shade, visible ones only).

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/sg/animation_key.h"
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

class depth_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "the depth programs use the compatibility varyings";
    }
};

// A projector at (0, 0, 3) looking down -z, fovy 60, square, showing one plane surface tilted 30 degrees about x.
struct depth_scene {
    scene_graph scene;
    std::shared_ptr<projector> display;
    std::shared_ptr<object> surface;

    depth_scene()
    {
        surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
        surface->set_model_name("Plane", false);
        surface->set_scale_abs(vector3{{3, 3, 1}}, false);
        surface->set_rotation_abs(vector3{{30, 0, 0}}, false);
        scene.add_primitive(surface, false);
        display = std::dynamic_pointer_cast<projector>(primitive_factory::create(projector_type, "display"));
        scene.add_primitive(display, false);
        view_control* view = get_current_projector_key(*display)->get_current_view_control();
        view->set_position(vector3{{0, 0, 3}});
        view->view_fovy = 60;
        view->view_aspect_ratio = 1;
        view->gl_near = 0.5;
        view->gl_far = 10;
        view->add_visibility_id(surface->id);
        display->blend_channel = 2;
    }
};

TEST_F(depth_test, a_requested_map_holds_the_depth_of_the_surface_as_the_reference)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/python3", "python3-numpy"));
    depth_scene d;
    sg_renderer& renderer = d.scene.get_renderer();
    glClearColor(0, 0, 0, 0);
    renderer.request_depth_map(d.display->id);
    const auto& list = d.scene.get_primitive_list();
    renderer.update_depth_maps(list, list, false);
    EXPECT_FALSE(renderer.depth_maps_dirty);
    EXPECT_EQ(test::take_gl_errors(), "");

    const auto records = renderer.get_depth_records();
    ASSERT_EQ(records.size(), 1u);
    const projector_depth_record& record = records.at(d.display->id);
    EXPECT_EQ(record.slice, 0);
    const gl::texture_3d& slices = renderer.get_depth_renderer().get_depth_tex_3d();
    ASSERT_TRUE(slices.is_valid());
    ASSERT_EQ(slices.width(), depth_map_size);
    ASSERT_EQ(slices.depth(), 1);

    std::vector<float> texels(static_cast<size_t>(depth_map_size) * depth_map_size * 3);
    glBindTexture(GL_TEXTURE_3D, slices.get_id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGB, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_3D, 0);

    std::vector<std::pair<int, int>> samples;
    for (int j = 8; j < depth_map_size; j += 37)
        for (int i = 5; i < depth_map_size; i += 41)
            samples.push_back({i, j});
    std::ostringstream args;
    args.precision(17);
    args << depth_map_size;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            args << " " << record.view_projection(r, c);
    const matrix3x4 world = d.surface->get_world_matrix(true);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            args << " " << world(r, c);
    for (const auto& [i, j] : samples)
        args << " " << i << " " << j;
    const std::vector<double> expected = test_support::run_reference("depth_texels.py", args.str());
    ASSERT_EQ(expected.size(), samples.size() * 2);
    int hits = 0;
    int misses = 0;
    for (size_t s = 0; s < samples.size(); ++s) {
        const auto [i, j] = samples[s];
        const float* texel = &texels[(static_cast<size_t>(j) * depth_map_size + i) * 3];
        if (expected[s * 2 + 1] < 0) {
            ++misses;
            EXPECT_EQ(texel[2], 0.f) << i << ", " << j; // the clear colour
            continue;
        }
        ++hits;
        EXPECT_NEAR(texel[0], expected[s * 2], 2e-4) << i << ", " << j;
        EXPECT_EQ(texel[0], texel[1]);
        EXPECT_EQ(texel[2], 1.f);
    }
    EXPECT_GT(hits, 20);
    EXPECT_GT(misses, 5);

    // The parameter picture: one row for the projector.
    const depth_pictures pictures = renderer.get_depth_pictures();
    ASSERT_EQ(pictures.parameters.height, 1);
    const float* position = pictures.parameters.texel(0, 0);
    EXPECT_FLOAT_EQ(position[2], 3.f);
    EXPECT_FLOAT_EQ(pictures.parameters.texel(1, 0)[0], 2.5f); // blend channel + 0.5
    EXPECT_FLOAT_EQ(pictures.parameters.texel(1, 0)[3], 0.f);  // slice
    EXPECT_FLOAT_EQ(pictures.parameters.texel(2, 0)[0], 60.f);
    EXPECT_FLOAT_EQ(pictures.view_matrices.texel(3, 0)[2], static_cast<float>(record.view_projection(3, 2)));
}

TEST_F(depth_test, only_visible_requested_projectors_and_shading_moving_lights_keep_a_map)
{
    depth_scene d;
    auto light = std::dynamic_pointer_cast<projector>(primitive_factory::create(moving_light_type, "Moving Light"));
    d.scene.add_primitive(light, false);
    sg_renderer& renderer = d.scene.get_renderer();
    const auto& list = d.scene.get_primitive_list();

    struct row {
        bool update_all;
        bool request;
        bool shading;
        double opacity;
        std::set<int32_t> kept;
    };
    const int32_t p = d.display->id;
    const int32_t m = light->id;
    const std::vector<row> rows = {
        {false, false, false, 1.0, {}},   // nothing asked for: every record goes
        {true, false, false, 1.0, {p}},   // update-all: visible projectors; a moving light only when it shades
        {true, false, true, 1.0, {p, m}}, //
        {false, true, true, 1.0, {p}},    // asked for: the projector
        {true, false, true, 0.0, {m}},    // faded to 0: the projector loses its map
    };
    for (const row& r : rows) {
        renderer.shadow_mode = r.update_all;
        light->enable_shading = r.shading;
        d.display->set_opacity(r.opacity, false);
        if (r.request)
            renderer.request_depth_map(p);
        renderer.depth_maps_dirty = true;
        renderer.update_depth_maps(list, list, false);
        std::set<int32_t> kept;
        for (const auto& [id, record] : renderer.get_depth_records())
            kept.insert(id);
        EXPECT_EQ(kept, r.kept) << r.update_all << r.request << r.shading << r.opacity;
        EXPECT_EQ(renderer.get_depth_pictures().parameters.height, static_cast<int>(r.kept.size()));
    }
    renderer.invalidate_depth_maps();
    EXPECT_TRUE(renderer.get_depth_records().empty());
    EXPECT_TRUE(renderer.depth_maps_dirty);
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
