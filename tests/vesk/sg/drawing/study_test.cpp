// The projection study's lights on Mesa: which primitives are scene lights, the shading of a surface by
// them against the numpy reference (study_shading.py), a scene that loses its last light shading the
// surface without it (the count is written 0, not left at its last value), and the projector pictures uploaded
// only when they change.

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

using test_support::uniform4;

class study_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "the study programs use the compatibility varyings";
    }
};

constexpr int size = 8;

TEST_F(study_test, lights_are_named_light_but_not_moving_light)
{
    sg_renderer renderer;
    struct row {
        const char* name;
        bool light;
    };
    const std::vector<row> rows = {
        {"Light", true},  {"Stage Light 2", true}, {"Moving Light 1", false},
        {"light", false}, {"Spotlight", false},    {"Moving Light Light", false},
    };
    for (const row& r : rows) {
        auto prim = primitive_factory::create(null_primitive_type, r.name);
        EXPECT_EQ(renderer.set_scene_lights({prim.get()}), r.light ? 1 : 0) << r.name;
    }
}

struct light_setting {
    double x, y, z, intensity, r, g, b;
};

// The surface z = 0 (normal +z) drawn over the whole target through the study's shading pair with the
// listed lights; the pixels read back.
std::vector<uint8_t> shade(sg_renderer& renderer, const std::vector<light_setting>& lights,
                           const std::shared_ptr<primitive>& surface)
{
    std::vector<std::shared_ptr<primitive>> owned;
    std::vector<primitive*> list{surface.get()};
    for (const light_setting& l : lights) {
        owned.push_back(primitive_factory::create(null_primitive_type, "Light"));
        owned.back()->set_translation_abs(vector3{{l.x, l.y, l.z}}, false);
        owned.back()->set_opacity(l.intensity, false);
        owned.back()->ambiant_c = vector3{{l.r, l.g, l.b}};
        list.push_back(owned.back().get());
    }
    sg_renderer_programs& p = renderer.load_programs();
    renderer.set_scene_lights(list);
    p.bind_study_pair(study_program_state::shading);
    renderer.set_study_object_parameters(vector3{{0.1, -0.2, 3.0}}, surface.get());
    renderer.set_vertex_matrices(matrix4x4::identity(), matrix3x4::identity());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    p.disable_study_pair();
    return test::read_pixels(0, 0, size, size);
}

std::vector<double> reference(const std::shared_ptr<primitive>& surface, const std::vector<light_setting>& lights)
{
    std::ostringstream args;
    args << "0.1 -0.2 3.0  0 0 1 ";
    for (const vector3* c : {&surface->ambiant_c, &surface->diffuse_c})
        args << (*c)[0] << " " << (*c)[1] << " " << (*c)[2] << " ";
    args << surface->specular_c[0] << " " << surface->specular_c[1] << " " << surface->specular_c[2] << " "
         << surface->specular_decay << " " << lights.size() << " ";
    for (const light_setting& l : lights)
        args << l.x << " " << l.y << " " << l.z << " " << l.intensity << " " << l.r << " " << l.g << " " << l.b << " ";
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            args << (x + 0.5) / size * 2 - 1 << " " << (y + 0.5) / size * 2 - 1 << " 0 ";
    return test_support::run_reference("study_shading.py", args.str());
}

TEST_F(study_test, a_surface_is_shaded_by_the_scene_lights_as_the_reference_and_without_them_once_they_are_gone)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/python3", "python3-numpy"));
    test::gl_test_target target(size, size);
    sg_renderer renderer;
    auto surface = primitive_factory::create(default_object_type, "surface");
    surface->ambiant_c = vector3{{0.05, 0.1, 0.02}};
    surface->diffuse_c = vector3{{0.3, 0.25, 0.2}};
    surface->specular_c = vector3{{0.2, 0.2, 0.1}};
    surface->specular_decay = 8;

    const std::vector<std::vector<light_setting>> cases = {
        {{0.2, 0.1, 4.0, 0.05, 1.0, 0.5, 0.25}},
        {{0.2, 0.1, 4.0, 0.05, 1.0, 0.5, 0.25}, {-0.6, 0.4, 3.0, 0.02, 0.2, 0.6, 1.0}},
        {}, // the last light removed: only the ambient and view terms stay
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const std::vector<uint8_t> pixels = shade(renderer, cases[c], surface);
        EXPECT_EQ(uniform4(renderer.programs().shading_gl_fp, "light_params")[3], static_cast<float>(cases[c].size()));
        const std::vector<double> expected = reference(surface, cases[c]);
        ASSERT_EQ(expected.size(), static_cast<size_t>(size * size * 3));
        double worst = 0;
        for (int i = 0; i < size * size; ++i)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(pixels[i * 4 + k] / 255.0 - expected[i * 3 + k]));
        EXPECT_LE(worst, 2.0 / 255.0);
    }
}

// A surface seen from the front and a red projector lighting its left part, with the projector's depth record
// made; frame() draws the whole study into a side x side target.
struct lit_stage {
    static constexpr int side = 32;
    scene_graph scene;
    std::shared_ptr<object> surface;
    std::shared_ptr<projector> display;

    lit_stage()
    {
        surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
        surface->set_model_name("Plane", false);
        surface->set_scale_abs(vector3{{4, 4, 1}}, false);
        scene.add_primitive(surface, false);
        display = std::dynamic_pointer_cast<projector>(primitive_factory::create(projector_type, "display"));
        scene.add_primitive(display, false);
        view_control* lens = get_current_projector_key(*display)->get_current_view_control();
        lens->set_position(vector3{{-1, 0, 4}});
        lens->view_fovy = 30;
        lens->view_aspect_ratio = 1;
        lens->add_visibility_id(surface->id);
        display->projection_color = virtual_camera::vector4{{1, 0, 0, 1}};
        display->texture_projection_mix = 0;
        // Added primitives come selected: no selection outlines over the pixels read, nor the projector's own.
        scene.clear_selection();
        display->set_silhouette_opacity(0.0);
        scene.get_renderer().shadow_mode = true;
        update_depth_maps();
    }
    void update_depth_maps()
    {
        const auto& list = scene.get_primitive_list();
        scene.get_renderer().update_depth_maps(list, list, false);
    }
    // The study frame; the view's projection goes to projection_out when given.
    void frame(double* projection_out = nullptr)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view_control camera;
        camera.set_position(vector3{{0, 0, 8}});
        camera.view_fovy = 45;
        camera.view_aspect_ratio = 1;
        projection_study_settings settings;
        settings.aspect_ratio = 1;
        settings.max_brightness = 1;
        scene.get_renderer().render_projection(scene.get_primitive_list(), nullptr, projection_out, camera, settings);
    }
    // The target's column at world x on the surface.
    static int column_of(double x) { return static_cast<int>((x / (8 * std::tan(22.5 * M_PI / 180)) + 1) / 2 * side); }
};

// The texels of a float rectangle texture.
std::vector<float> texels_of(const gl::texture_rectangle& texture)
{
    std::vector<float> texels(static_cast<size_t>(texture.width()) * texture.height() * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texels;
}

// The whole study frame: where the red projector lights the surface it turns red on top of the shading, the rest
// keeps the shading alone.
TEST_F(study_test, the_study_frame_adds_a_projectors_light_where_it_falls)
{
    lit_stage stage;
    ASSERT_EQ(stage.scene.get_renderer().get_depth_pictures().parameters.height, 1);
    test::gl_test_target target(lit_stage::side, lit_stage::side);
    double projection[16] = {};
    stage.frame(projection);
    EXPECT_EQ(test::take_gl_errors(), "");
    EXPECT_NE(projection[0], 0.0);

    // World x = -0.3 (lit) and x = 1.5 (not lit) on the surface, at the middle row.
    const test::rgba8 lit = target.pixel(lit_stage::column_of(-0.3), lit_stage::side / 2);
    const test::rgba8 unlit = target.pixel(lit_stage::column_of(1.5), lit_stage::side / 2);
    EXPECT_GT(unlit.g, 20) << unlit; // the shading pass drew the surface
    EXPECT_GT(lit.r, unlit.r + 100) << lit << " " << unlit;
    EXPECT_NEAR(lit.g, unlit.g, 3);
    EXPECT_NEAR(lit.b, unlit.b, 3);
}

// The projector pictures reach the study's textures when the depth maps give new ones, not every frame: a frame
// with the same pictures draws the same pixels and leaves the textures as they are (a mark written into them
// stays); new pictures replace them, mark included.
TEST_F(study_test, the_projector_pictures_are_uploaded_when_they_change_not_every_frame)
{
    lit_stage stage;
    test::gl_test_target target(lit_stage::side, lit_stage::side);
    sg_renderer& renderer = stage.scene.get_renderer();
    stage.frame();
    const std::vector<uint8_t> first = test::read_pixels(0, 0, lit_stage::side, lit_stage::side);
    stage.frame();
    EXPECT_EQ(test::read_pixels(0, 0, lit_stage::side, lit_stage::side), first);

    sg_renderer_programs& programs = renderer.programs();
    const depth_pictures pictures = renderer.get_depth_pictures();
    ASSERT_EQ(texels_of(programs.study_view_texture), pictures.view_matrices.data);
    ASSERT_EQ(texels_of(programs.study_parameter_texture), pictures.parameters.data);
    const float mark[4] = {-7, -7, -7, -7};
    for (const gl::texture_rectangle* texture : {&programs.study_view_texture, &programs.study_parameter_texture}) {
        glBindTexture(GL_TEXTURE_RECTANGLE, texture->get_id());
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 1, 1, GL_RGBA, GL_FLOAT, mark);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    stage.frame();
    EXPECT_EQ(texels_of(programs.study_view_texture)[0], -7.f) << "the same pictures were uploaded again";
    EXPECT_EQ(texels_of(programs.study_parameter_texture)[0], -7.f) << "the same pictures were uploaded again";

    // The projector turns green: the depth maps give new pictures and the next frame shows them.
    stage.display->projection_color = virtual_camera::vector4{{0, 1, 0, 1}};
    renderer.depth_maps_dirty = true;
    stage.update_depth_maps();
    stage.frame();
    EXPECT_EQ(texels_of(programs.study_view_texture), renderer.get_depth_pictures().view_matrices.data);
    EXPECT_EQ(texels_of(programs.study_parameter_texture), renderer.get_depth_pictures().parameters.data);
    const test::rgba8 lit = target.pixel(lit_stage::column_of(-0.3), lit_stage::side / 2);
    const test::rgba8 unlit = target.pixel(lit_stage::column_of(1.5), lit_stage::side / 2);
    EXPECT_GT(lit.g, unlit.g + 100) << lit << " " << unlit;
    EXPECT_NEAR(lit.r, unlit.r, 3);
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
