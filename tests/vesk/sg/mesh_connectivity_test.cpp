#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

using test::boundary_loops;
using test::check_halfedge_invariants;

struct face_case {
    const char* what;
    int vertices; // made before the first face
    std::vector<std::vector<int32_t>> faces;
    std::vector<int32_t> results; // add_face's answer per face (-1 refused)
    int end_vertices;
    int end_edges;
    int end_faces;
    int end_boundary_length;
};

// Every operation of the table keeps the invariants; each row ends with the counts it must reach.
TEST(MeshConnectivity, EveryAdditionKeepsTheHalfedgeInvariants)
{
    const std::vector<face_case> cases = {
        {"two triangles sharing an edge", 4, {{0, 1, 2}, {2, 1, 3}}, {0, 1}, 4, 5, 2, 4},
        {"a neighbour running the same way is detached on copies", 4, {{0, 1, 2}, {0, 1, 3}}, {0, 1}, 7, 6, 2, 6},
        {"a fan closed in arbitrary order relinks its patches",
         7,
         {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}, {0, 2, 3}, {0, 4, 5}, {0, 6, 1}},
         {0, 1, 2, 3, 4, 5},
         7,
         12,
         6,
         6},
        {"a closed tetrahedron has no boundary",
         4,
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}},
         {0, 1, 2, 3},
         4,
         6,
         4,
         0},
        {"two triangles touching at one vertex, then joined",
         5,
         {{0, 1, 2}, {0, 3, 4}, {0, 2, 3}},
         {0, 1, 2},
         5,
         7,
         3,
         5},
        {"a repeated corner and too few corners are refused",
         3,
         {{0, 1, 1}, {0, 1}, {0, 1, 2}},
         {-1, -1, 0},
         3,
         3,
         1,
         3},
        {"a corner that is not a vertex is refused", 3, {{0, 1, 7}, {0, -1, 2}}, {-1, -1}, 3, 0, 0, 0},
        {"a quad and a triangle on its side", 5, {{0, 1, 2, 3}, {1, 4, 2}}, {0, 1}, 5, 6, 2, 5},
        {"a third face on an edge that has two is detached",
         5,
         {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}},
         {0, 1, 2},
         8,
         8,
         3,
         7},
        {"a grid of quads added row by row, the middle last",
         9,
         {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}},
         {0, 1, 2, 3},
         9,
         12,
         4,
         8},
        {"a grid whose quads come corner first",
         9,
         {{4, 5, 8, 7}, {0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}},
         {0, 1, 2, 3},
         9,
         12,
         4,
         8},
    };
    for (const face_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = test::model_with_vertices(c.vertices);
        for (size_t i = 0; i < c.faces.size(); ++i) {
            EXPECT_EQ(m->add_face(c.faces[i]), c.results[i]) << "face " << i;
            EXPECT_EQ(check_halfedge_invariants(*m), "") << "after face " << i;
        }
        EXPECT_EQ(m->get_vertex_count(), c.end_vertices);
        EXPECT_EQ(m->get_edge_count(), c.end_edges);
        EXPECT_EQ(m->get_face_count(), c.end_faces);
        EXPECT_EQ(boundary_loops(*m).second, c.end_boundary_length);
    }
}

TEST(MeshConnectivity, SharedEdgeHasFacesOnBothHalvesAndFaceLoopsFollowTheCornerOrder)
{
    auto m = test::model_with_vertices(10);
    ASSERT_EQ(m->add_face(0, 1, 2), 0);
    ASSERT_EQ(m->add_face(2, 1, 3), 1);
    int shared = 0;
    for (int32_t e = 0; e < m->get_edge_count(); ++e)
        if (!m->is_boundary_halfedge(2 * e) && !m->is_boundary_halfedge(2 * e + 1))
            ++shared;
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(boundary_loops(*m), std::make_pair(1, 4));

    const int32_t f = m->add_face(5, 7, 9);
    const int32_t h = m->get_face_halfedge(f);
    EXPECT_EQ(m->get_halfedge_vertex(h), 5);
    EXPECT_EQ(m->get_halfedge_vertex(m->get_next_halfedge(h)), 7);
}

TEST(MeshConnectivity, QuadWalksAsFourHalfedgesAndFansFromItsFirstCorner)
{
    auto m = test::model_with_vertices(4);
    const int32_t f = m->add_face(0, 1, 2, 3);
    EXPECT_EQ(m->get_face_valence(f), 4);
    std::vector<int32_t> corners;
    for (const int32_t h : m->face_halfedges(f))
        corners.push_back(m->get_halfedge_vertex(h));
    EXPECT_EQ(corners, (std::vector<int32_t>{0, 1, 2, 3}));
    std::vector<std::vector<int32_t>> triangles;
    for (const auto& t : m->face_triangles(f))
        triangles.push_back({m->get_halfedge_vertex(t.h0), m->get_halfedge_vertex(t.h1), m->get_halfedge_vertex(t.h2)});
    EXPECT_EQ(triangles, (std::vector<std::vector<int32_t>>{{0, 1, 2}, {0, 2, 3}}));
    // Walks of an invalid face are empty.
    EXPECT_EQ(m->face_halfedges(-1).begin(), m->face_halfedges(-1).end());
    EXPECT_EQ(m->face_triangles(1).begin(), m->face_triangles(1).end());
}

TEST(MeshConnectivity, FaceNormals)
{
    model_3d m;
    for (const vector3& p : {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{1, 1, 0}}, vector3{{0, 1, 0}},
                             vector3{{2, 0, 0}}, vector3{{3, 0, 0}}})
        m.add_vertex(p);
    const int32_t square = m.add_face(0, 1, 2, 3);
    const int32_t collinear = m.add_face(1, 4, 5);
    EXPECT_EQ(m.get_face_normal(square), (vector3{{0, 0, 1}}));
    EXPECT_EQ(m.get_face_normal(collinear), (vector3{{0, 0, 0}}));
    EXPECT_EQ(m.get_face_normal(-1), (vector3{{0, 0, 0}}));
}

TEST(MeshConnectivity, DetachedFaceCopiesEveryVertexProperty)
{
    auto m = test::model_with_vertices(4);
    m->add_vertex_colors();
    m->vertex_colors[1] = vector3{{10, 20, 30}};
    auto weights = m->vertex_properties().add_property(0.0);
    weights[1] = 0.5;
    m->add_face(0, 1, 2);
    m->add_face(0, 1, 3); // runs 0 -> 1 like the first: added on copies 4, 5, 6
    ASSERT_EQ(m->get_vertex_count(), 7);
    EXPECT_EQ(m->get_vertex_position(5), m->get_vertex_position(1));
    EXPECT_EQ(m->vertex_colors[5], (vector3{{10, 20, 30}}));
    EXPECT_EQ(weights[5], 0.5);
}

} // namespace
} // namespace vesk::sg
