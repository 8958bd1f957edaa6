// The triangle and point records a model draws from, and a positions override shorter than the vertex list
// drawn on a real Mesa context and read back.

#include "vesk/sg/mesh.h"
#include "vesk/sg/model_drawing.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

using record = gl::gl_vertex_t2f_n3f_v3f;

// A quad (0..1 square) and a triangle; normals and texture coordinates on the corners as asked.
std::unique_ptr<model_3d> two_faces(bool all_normals)
{
    auto m = std::make_unique<model_3d>();
    const vector3 corners[] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{2, 0, 0}}};
    for (const vector3& c : corners)
        m->add_vertex(c);
    const int32_t quad = m->add_face(0, 1, 2, 3);
    const int32_t triangle = m->add_face(1, 4, 2);
    const int32_t up = m->add_normal(vector3{{0, 0.6, 0.8}});
    for (const int32_t f : {quad, triangle}) {
        int corner = 0;
        for (const int32_t h : m->face_halfedges(f)) {
            if (all_normals || f != triangle || corner != 1)
                m->set_normal_wedge(h, up);
            m->set_texcoord_wedge(h, m->add_texcoord(vector3{{0.1 * corner, 0.2 * f, 0}}));
            ++corner;
        }
    }
    return m;
}

TEST(draw_model, faces_become_fans_with_their_corner_normals_and_texture_coordinates)
{
    struct normals_case {
        bool all_normals;
        float triangle_nz; // the triangle's normal: its own, or (0, 0, 1) when one corner has none
    };
    for (const normals_case c : {normals_case{true, 0.8f}, normals_case{false, 1.0f}}) {
        const auto m = two_faces(c.all_normals);
        std::vector<record> out;
        build_triangles(*m, out);
        ASSERT_EQ(out.size(), 9u); // two triangles of the quad, one triangle
        // Fan order (c0, c1, c2), (c0, c2, c3).
        const float xs[] = {0, 1, 1, 0, 1, 0};
        const float ys[] = {0, 0, 1, 0, 1, 1};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(out[i].x, xs[i]) << i;
            EXPECT_EQ(out[i].y, ys[i]) << i;
            EXPECT_FLOAT_EQ(out[i].nz, 0.8f) << i;
        }
        EXPECT_FLOAT_EQ(out[2].s, 0.2f); // corner 2 of the quad
        EXPECT_FLOAT_EQ(out[7].t, 0.2f); // the triangle is face 1
        for (int i = 6; i < 9; ++i) {
            EXPECT_FLOAT_EQ(out[i].nz, c.triangle_nz) << i;
            EXPECT_FLOAT_EQ(out[i].ny, c.all_normals ? 0.6f : 0.0f) << i;
        }
    }
}

TEST(draw_model, a_short_positions_override_gives_way_to_the_models_own_positions)
{
    const auto m = two_faces(true);
    const std::vector<vector3> override_positions = {{{0, 0, 5}}, {{3, 0, 5}}};
    std::vector<record> out;
    build_triangles(*m, out, &override_positions);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0].z, 5.0f); // vertex 0 from the override
    EXPECT_EQ(out[1].x, 3.0f); // vertex 1 from the override
    EXPECT_EQ(out[2].x, 1.0f); // vertex 2 beyond it: the model's
    EXPECT_EQ(out[2].z, 0.0f);
    EXPECT_EQ(out[7].x, 2.0f); // vertex 4 beyond it
}

TEST(draw_model, points_carry_colours_and_texture_coordinates_only_when_every_vertex_has_one)
{
    model_3d m;
    m.add_vertex(vector3{{0, 0, 0}});
    m.add_vertex(vector3{{1, 0, 0}});
    m.add_texcoord(vector3{{0.5, 0.25, 0}});
    model_point_records plain = build_points(m);
    EXPECT_FALSE(plain.has_colour);
    EXPECT_FALSE(plain.has_texcoord); // one texture coordinate for two vertices
    m.add_texcoord(vector3{{0.75, 1, 0}});
    m.add_vertex_colors();
    m.vertex_colors[1] = vector3{{255, 51, 0}};
    const model_point_records full = build_points(m);
    ASSERT_TRUE(full.has_colour);
    ASSERT_TRUE(full.has_texcoord);
    EXPECT_FLOAT_EQ(full.records[1].g, 0.2f);
    EXPECT_FLOAT_EQ(full.records[1].r, 1.0f);
    EXPECT_FLOAT_EQ(full.records[1].s, 0.75f);
    EXPECT_FLOAT_EQ(full.records[0].t, 0.25f);

    // Normals drawn with a length of -2 are segments of 0.4.
    const auto faces = two_faces(true);
    std::vector<float> lines;
    faces->build_normal_lines(lines, -2.0);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_NEAR(lines[4] - lines[1], 0.4 * 0.6, 1e-6);
    EXPECT_NEAR(lines[5] - lines[2], 0.4 * 0.8, 1e-6);
}

class draw_model_gl : public test::gl_test {};

TEST_F(draw_model_gl, a_short_override_moves_the_vertices_it_reaches)
{
    test::gl_test_target target(32, 32);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    model_3d m;
    for (const vector3& p : {vector3{{-1, -1, 0}}, vector3{{0, -1, 0}}, vector3{{0, 1, 0}}, vector3{{-1, 1, 0}}})
        m.add_vertex(p);
    m.add_face(0, 1, 2, 3);
    // The left half, then the same with the lower right corner moved to the right edge by a two-entry override.
    const std::vector<vector3> override_positions = {{{-1, -1, 0}}, {{1, -1, 0}}};
    int lit[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4d(1, 1, 1, 1);
        m.draw(pass == 0 ? nullptr : &override_positions);
        const std::vector<uint8_t> pixels = test::read_pixels(0, 0, 32, 32);
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit[pass] += pixels[i] > 128;
    }
    EXPECT_EQ(lit[0], 16 * 32);
    // The triangle (0, 1, 2) now reaches the right edge at the bottom: a quarter of the target more.
    EXPECT_NEAR(lit[1], 16 * 32 + 16 * 32 / 2, 16);
    EXPECT_EQ(test::read_pixel(30, 1).r, 255);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
