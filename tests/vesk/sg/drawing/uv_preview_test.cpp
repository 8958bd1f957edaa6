// An output of a plain object in "UV Preview": the selected primitive's faces laid out in their texture
// coordinates over the output, showing its texture with the output's intensity as alpha, edges in white; nothing
// without a single selection. And the renderer's texture-space layout of an object for the editor's texture
// views: edges over the inverted texture, white without one, texture vertices as blue points.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace vesk::sg {
namespace {

constexpr int size = 64;
constexpr uint8_t untouched = 64;
const char* const model_name = "uv preview triangle";

class uv_preview : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the scene's outputs draw with fixed-function state: compatibility profile";
        // One triangle whose texture coordinates cover the lower-left half of the unit square.
        auto m = std::make_shared<model_3d>();
        for (const vector3& p : {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{0, 1, 0}}}) {
            m->add_vertex(p);
            m->add_texcoord(p);
        }
        const int32_t face = m->add_face(0, 1, 2);
        ASSERT_GE(face, 0);
        for (const int32_t h : m->face_halfedges(face))
            m->set_texcoord_wedge(h, m->get_halfedge_vertex(h));
        m->update_bounding_box();
        model_library::instance()->name_model(*m, model_name);
        model_library::instance()->add_model(m);
        // Left half red, right half blue.
        const std::vector<uint8_t> texels{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
        content.put_data(4, 1, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        surface = std::make_shared<object>("Screen");
        ASSERT_TRUE(surface->set_model_name(model_name, false));
        ASSERT_TRUE(scene.add_primitive(surface, false));
        surface->texture = content.get_id();
        scene.get_editor().preview_mode = 1;
    }
    void TearDown() override
    {
        model_library::instance()->remove_model(model_name);
        test::gl_test::TearDown();
    }

    scene_graph scene;
    gl::texture_rectangle content;
    std::shared_ptr<object> surface;
};

bool near(const test::rgba8& a, const test::rgba8& b)
{
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

TEST_F(uv_preview, the_selected_faces_show_their_texture_at_their_texture_coordinates)
{
    // Over the grey, a colour c at alpha a reads c a + grey (1 - a).
    const auto over = [](int c, double a) { return uint8_t(std::lround(c * a + untouched * (1.0 - a))); };
    struct preview_case {
        const char* name;
        bool selected;
        double intensity;
    };
    for (const preview_case& c :
         {preview_case{"selected, full intensity", true, 1.0}, preview_case{"selected, half intensity", true, 0.5},
          preview_case{"nothing selected", false, 1.0}}) {
        SCOPED_TRACE(c.name);
        surface->sel = c.selected;
        test::gl_test_target target(size, size);
        glClearColor(untouched / 255.0f, untouched / 255.0f, untouched / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        test_support::load_output_projection();
        sg_ui& ui = scene.get_editor();
        ui.render_output(ui.output_settings_for(surface->id, c.intensity, {1, 1, 1}, "Screen", size, size));
        EXPECT_EQ(test::take_gl_errors(), "");
        const test::rgba8 grey{untouched, untouched, untouched, 255};
        const double a = c.intensity;
        const test::rgba8 red = c.selected ? test::rgba8{over(255, a), over(0, a), over(0, a), 255} : grey;
        const test::rgba8 blue = c.selected ? test::rgba8{over(0, a), over(0, a), over(255, a), 255} : grey;
        // u 0.2 reads the red half, u 0.7 the blue half; the upper-right half has no face.
        EXPECT_PRED2(near, target.pixel(int(0.2 * size), int(0.3 * size)), red);
        EXPECT_PRED2(near, target.pixel(int(0.7 * size), int(0.1 * size)), blue);
        EXPECT_PRED2(near, target.pixel(int(0.75 * size), int(0.75 * size)), grey);
        // The edge u + v = 1 is a white line just above the faces.
        bool edge = false;
        const int row = int(0.6 * size);
        for (int x = int(0.3 * size); x < int(0.5 * size); ++x)
            edge = edge || near(target.pixel(x, row), test::rgba8{over(255, a), over(255, a), over(255, a), 255});
        EXPECT_EQ(edge, c.selected);
    }
}

TEST_F(uv_preview, the_texture_space_layout_draws_edges_in_the_inverted_texture_and_the_vertices_as_points)
{
    test::gl_test_target target(size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.1, 1.1, -0.1, 1.1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const auto pixel_of = [](double u, double v) {
        return std::array<int, 2>{int((u + 0.1) / 1.2 * size), int((v + 0.1) / 1.2 * size)};
    };
    // Somewhere within two pixels of the texture point (u, v) the colour is found.
    const auto found_near = [&](double u, double v, const test::rgba8& colour) {
        const auto [x, y] = pixel_of(u, v);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (target.pixel(x + dx, y + dy) == colour)
                    return true;
        return false;
    };
    struct layout_case {
        const char* name;
        bool textured;
        bool vertices;
        test::rgba8 at_quarter; // on the diagonal edge at u = 0.25 (red texel)
        test::rgba8 at_three_quarters;
    };
    const test::rgba8 white{255, 255, 255, 255};
    for (const layout_case& c : {layout_case{"inverted texture", true, false, {0, 255, 255, 255}, {255, 255, 0, 255}},
                                 layout_case{"no texture", false, true, white, white}}) {
        SCOPED_TRACE(c.name);
        glClearColor(untouched / 255.0f, untouched / 255.0f, untouched / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        scene.get_renderer().render_uv_layout(*surface, 1.0, c.vertices, c.textured ? &content : nullptr);
        EXPECT_EQ(test::take_gl_errors(), "");
        EXPECT_TRUE(found_near(0.25, 0.75, c.at_quarter));
        EXPECT_TRUE(found_near(0.75, 0.25, c.at_three_quarters));
        // The middle of the triangle is not filled.
        EXPECT_EQ(target.pixel(pixel_of(0.2, 0.2)[0], pixel_of(0.2, 0.2)[1]),
                  (test::rgba8{untouched, untouched, untouched, 255}));
        EXPECT_EQ(found_near(1.0, 0.0, {0, 0, 255, 255}), c.vertices) << "the texture vertices as blue points";
    }
}

} // namespace
} // namespace vesk::sg
