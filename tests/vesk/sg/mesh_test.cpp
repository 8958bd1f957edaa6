#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::sg {
namespace {

TEST(Mesh, NewModelHasItsSixArraysAndNoElements)
{
    model_3d m;
    EXPECT_EQ(m.get_vertex_count(), 0);
    EXPECT_EQ(m.get_halfedge_count(), 0);
    EXPECT_EQ(m.get_edge_count(), 0);
    EXPECT_EQ(m.get_face_count(), 0);
    EXPECT_EQ(m.vertex_properties().array_count(), 2u);
    EXPECT_EQ(m.halfedge_properties().array_count(), 3u);
    EXPECT_EQ(m.edge_properties().array_count(), 0u);
    EXPECT_EQ(m.face_properties().array_count(), 1u);
    EXPECT_FALSE(m.bounding_box.valid);
    EXPECT_EQ(m.bounding_radius, 1.0);
}

TEST(Mesh, AddVertexAndValidityTests)
{
    auto m = test::model_with_vertices(3);
    EXPECT_EQ(m->add_vertex(vector3{{1, 2, 3}}), 3);
    EXPECT_EQ(m->get_vertex_halfedge(3), -1);
    const int32_t f = m->add_face(0, 1, 2);
    EXPECT_EQ(m->get_face_valence(f), 3);
    EXPECT_EQ(m->get_face_valence(-1), 0);
    EXPECT_EQ(m->get_face_valence(m->get_face_count()), 0);
    EXPECT_FALSE(m->is_valid_vertex(4));
    EXPECT_TRUE(m->is_valid_vertex(3));

    // A texture wedge of -1 or one past the list is no texture coordinate.
    m->add_texcoord(vector3{{0.25, 0.5, 0}});
    const int32_t h = m->get_face_halfedge(f);
    EXPECT_FALSE(m->has_texcoord(h));
    m->set_texcoord_wedge(h, 1);
    EXPECT_FALSE(m->has_texcoord(h));
    m->set_texcoord_wedge(h, 0);
    ASSERT_TRUE(m->has_texcoord(h));
    EXPECT_EQ(m->get_wedge_uv(h), (vector3{{0.25, 0.5, 0}}));
}

TEST(Mesh, ClearKeepsTheArraysAndLeavesAValidBoxAtTheOrigin)
{
    auto m = test::model_with_vertices(3);
    m->add_face(0, 1, 2);
    m->add_normal(vector3{{0, 0, 1}});
    m->add_vertex_colors();
    m->add_child(std::make_shared<model_3d>());
    m->solid_list_dirty = false;
    m->clear();
    EXPECT_EQ(m->get_vertex_count(), 0);
    EXPECT_EQ(m->get_face_count(), 0);
    EXPECT_EQ(m->get_halfedge_count(), 0);
    EXPECT_TRUE(m->normals.empty());
    EXPECT_FALSE(m->vertex_colors);
    EXPECT_TRUE(m->get_shared_children().empty());
    EXPECT_TRUE(m->bounding_box.valid);
    EXPECT_EQ(m->bounding_box.min, (vector3{}));
    EXPECT_EQ(m->bounding_box.max, (vector3{}));
    EXPECT_EQ(m->bounding_radius, 1.0);
    EXPECT_TRUE(m->solid_list_dirty);
    EXPECT_EQ(m->vertex_properties().array_count(), 2u);
    EXPECT_EQ(m->add_vertex(vector3{{1, 1, 1}}), 0);
    EXPECT_EQ(m->get_vertex_position(0), (vector3{{1, 1, 1}}));
}

TEST(Mesh, RemovingAPropertyDestroysItsArrayAndIdsKeepIncreasing)
{
    model_3d m;
    auto first = m.vertex_properties().add_property(1.0);
    EXPECT_EQ(first.id, 2u);
    m.add_vertex(vector3{});
    EXPECT_EQ(first[0], 1.0); // grown with the vertices, filled with the default
    m.vertex_properties().remove_property(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(m.vertex_properties().array_count(), 2u);
    auto second = m.vertex_properties().add_property(2.0);
    EXPECT_EQ(second.id, 3u);
    EXPECT_EQ(second.values().size(), 1u);
}

TEST(Mesh, NormalLinesAreOnePairPerCornerOfLengthAFifthOfS)
{
    model_3d empty;
    std::vector<float> lines{1.0f};
    empty.build_normal_lines(lines, 5.0);
    EXPECT_TRUE(lines.empty());

    auto m = test::model_with_vertices(4);
    const int32_t n = m->add_normal(vector3{{0, 0, 1}});
    const int32_t f = m->add_face(0, 1, 2, 3);
    for (const int32_t h : m->face_halfedges(f))
        m->set_normal_wedge(h, n);
    m->build_normal_lines(lines, -10.0);
    ASSERT_EQ(lines.size(), 4u * 2u * 3u);
    for (size_t corner = 0; corner < 4; ++corner) {
        const float* p = &lines[corner * 6];
        EXPECT_FLOAT_EQ(p[3] - p[0], 0.0f);
        EXPECT_FLOAT_EQ(p[5] - p[2], 2.0f);
        EXPECT_EQ(p[0], static_cast<float>(m->get_vertex_position(static_cast<int32_t>(corner))[0]));
    }
}

TEST(Mesh, ModelTreeRefusesCyclesAndFindsDescendantsInPreOrder)
{
    auto root = std::make_shared<model_3d>();
    auto a = std::make_shared<model_3d>();
    auto b = std::make_shared<model_3d>();
    auto c = std::make_shared<model_3d>();
    EXPECT_TRUE(root->add_child(a));
    EXPECT_TRUE(a->add_child(c));
    EXPECT_TRUE(root->add_child(b));
    EXPECT_FALSE(c->add_child(root));
    EXPECT_FALSE(a->add_child(a));
    EXPECT_EQ(root->get_descendant_list(), (std::vector<model_3d*>{a.get(), c.get(), b.get()}));
    root->remove_all_children();
    EXPECT_EQ(a->get_parent(), nullptr);
    EXPECT_EQ(c->get_parent(), nullptr);
    EXPECT_TRUE(a->get_shared_children().empty());
}

} // namespace
} // namespace vesk::sg
