// The projection study's lights on Mesa: which primitives are scene lights, the shading of a surface by
// them against the numpy reference (study_shading.py), and a scene that loses its last light shading the
// surface without it (the count is written 0, not left at its last value).

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/sg/primitive_factory.h"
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

} // namespace
} // namespace vesk::sg
