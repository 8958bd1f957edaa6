#include "mesh_test_support.h"
#include "obj_test_support.h"
#include "vesk/sg/model_import.h"
#include "vesk/sg/obj_reader.h"

#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

// Sum over the faces of (corners - 2): what a triangulating importer counts.
int triangle_count(const model_3d& m)
{
    int count = 0;
    for (int32_t f = 0; f < m.get_face_count(); ++f)
        count += m.get_face_valence(f) - 2;
    return count;
}

class ObjReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(vesk::test::missing_program("assimp", "assimp-utils"));
        ASSERT_EQ(test::write_obj_fixtures(folder.path().string()), 0);
    }
    vesk::test::temp_dir folder;
};

// Every fixture that Assimp reads as a sound file gives the same counts and extents here.
TEST_F(ObjReader, CountsAgreeWithAssimp)
{
    for (const char* name :
         {"cube.obj", "cube_crlf.obj", "cube_tabs.obj", "grid.obj", "concave.obj", "texture_three.obj"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        model_3d m;
        ASSERT_TRUE(model_serializers::load_model(path, m));
        EXPECT_EQ(test::check_halfedge_invariants(m), "");
        const test::assimp_counts expected = test::assimp_info(path);
        ASSERT_TRUE(expected.read);
        EXPECT_EQ(m.get_vertex_count(), expected.vertices);
        EXPECT_EQ(triangle_count(m), expected.faces);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m.bounding_box.min[i], expected.min[i], 1e-6);
            EXPECT_NEAR(m.bounding_box.max[i], expected.max[i], 1e-6);
        }
    }
}

TEST_F(ObjReader, CubeOfFourCornerFacesHasNoWedges)
{
    model_3d m;
    ASSERT_TRUE(model_serializers::read_obj(folder.file("cube.obj"), m));
    EXPECT_EQ(m.get_vertex_count(), 8);
    EXPECT_EQ(m.get_face_count(), 6);
    EXPECT_TRUE(m.normals.empty());
    EXPECT_TRUE(m.texcoords.empty());
    for (int32_t f = 0; f < m.get_face_count(); ++f) {
        EXPECT_EQ(m.get_face_valence(f), 4);
        for (const int32_t h : m.face_halfedges(f)) {
            EXPECT_EQ(m.get_normal_wedge(h), -1);
            EXPECT_EQ(m.get_texcoord_wedge(h), -1);
        }
    }
    // A closed cube: every edge has a face on both sides.
    EXPECT_EQ(m.get_edge_count(), 12);
    EXPECT_EQ(test::boundary_loops(m).first, 0);
}

TEST_F(ObjReader, GridCornersKeepTheirTextureAndNormalIndices)
{
    model_3d m;
    ASSERT_TRUE(model_serializers::load_model(folder.file("grid.obj"), m));
    ASSERT_EQ(m.texcoords.size(), 121u);
    ASSERT_EQ(m.normals.size(), 1u);
    for (int32_t f = 0; f < m.get_face_count(); ++f)
        for (const int32_t h : m.face_halfedges(f)) {
            // Texture coordinate k was written beside position k, so each corner's uv is its position's xy.
            ASSERT_TRUE(m.has_texcoord(h));
            const vector3& p = m.get_vertex_position(m.get_halfedge_vertex(h));
            EXPECT_NEAR(m.get_wedge_uv(h)[0], p[0], 1e-9);
            EXPECT_NEAR(m.get_wedge_uv(h)[1], p[1], 1e-9);
            EXPECT_EQ(m.get_normal_wedge(h), 0);
        }
}

TEST_F(ObjReader, ConcaveFaceIsCutAndConvexQuadStays)
{
    model_3d m;
    ASSERT_TRUE(model_serializers::load_model(folder.file("concave.obj"), m));
    EXPECT_EQ(test::check_halfedge_invariants(m), "");
    int quads = 0;
    int triangles = 0;
    double area = 0.0;
    for (int32_t f = 0; f < m.get_face_count(); ++f) {
        const int valence = m.get_face_valence(f);
        quads += valence == 4;
        triangles += valence == 3;
        // Every piece faces the way the L did (no flipped triangle), and the pieces cover it exactly.
        EXPECT_GT(m.get_face_normal(f)[2], 0.0);
        for (const auto& t : m.face_triangles(f)) {
            const vector3 a = m.get_vertex_position(m.get_halfedge_vertex(t.h0));
            const vector3 b = m.get_vertex_position(m.get_halfedge_vertex(t.h1));
            const vector3 c = m.get_vertex_position(m.get_halfedge_vertex(t.h2));
            area += (b - a).cross(c - a)[2] / 2.0;
        }
    }
    EXPECT_EQ(quads, 1);
    EXPECT_EQ(triangles, 4);
    EXPECT_DOUBLE_EQ(area, 3.0 + 1.0);
}

struct file_case {
    const char* name;
    bool read;
    int vertices;
    int faces;
};

TEST_F(ObjReader, FaultyFilesAddNothingAndTheReaderRules)
{
    const std::vector<file_case> cases = {
        {"bad_texture_index.obj", false, 0, 0},  // indices 2 and 3 exceed one texture coordinate
        {"bad_position_index.obj", false, 0, 0}, // position 4 of 3
        {"negative_index.obj", false, 0, 0},     // relative indices are not read
        {"zero_index.obj", true, 3, 1},          // an index written 0 is not given
        {"points.obj", true, 3, 0},              // loose vertices
        {"missing.obj", false, 0, 0},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        model_3d m;
        EXPECT_EQ(model_serializers::read_obj(folder.file(c.name), m), c.read);
        EXPECT_EQ(m.get_vertex_count(), c.vertices);
        EXPECT_EQ(m.get_face_count(), c.faces);
    }
}

TEST(ObjReaderText, RecordRules)
{
    obj_reader reader;
    // A third texture value is dropped; a fourth position value is skipped with its line.
    ASSERT_TRUE(reader.parse("v 1 2 3 1\nv 4 5 6\nvt 0.5 0.25 0.7\nv 7 8 9\nf 1/1 2/1 3/1\n"));
    EXPECT_EQ(reader.positions.size(), 3u);
    ASSERT_EQ(reader.texture_coordinates.size(), 1u);
    EXPECT_EQ(reader.texture_coordinates[0], (math::vector<2, double>{{0.5, 0.25}}));
    model_3d m;
    reader.build(m);
    EXPECT_EQ(m.texcoords[0], (vector3{{0.5, 0.25, 0.0}}));

    // "1.000000," reads as 1 and leaves the comma, which then ends the parse; what came before stays.
    ASSERT_TRUE(reader.parse("v 1.000000, 2 3\nv 4 5 6\n"));
    EXPECT_TRUE(reader.positions.empty());
    ASSERT_TRUE(reader.parse("v 1 2 3\nv 1.5 x 3\nv 4 5 6\n"));
    EXPECT_EQ(reader.positions.size(), 1u);

    // Corner forms p, p/t, p//n, p/t/n; trailing blanks and CR read like none.
    ASSERT_TRUE(reader.parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1 2/1 3//1 \r\nf 1/1/1 2/1/1 3/1/1\n"));
    ASSERT_EQ(reader.faces.size(), 2u);
    EXPECT_EQ(reader.faces[0].position_count, 3u);
    EXPECT_EQ(reader.faces[0].texture_count, 1u);
    EXPECT_EQ(reader.faces[0].normal_count, 1u);
    EXPECT_EQ(reader.faces[1].texture_count, 3u);

    // A face that repeats a corner is left out; the file still reads.
    ASSERT_TRUE(reader.parse("v 0 0 0\nv 1 0 0\nf 1 2 2\n"));
    model_3d degenerate;
    reader.build(degenerate);
    EXPECT_EQ(degenerate.get_face_count(), 0);
    EXPECT_EQ(degenerate.get_vertex_count(), 2);
}

} // namespace
} // namespace vesk::sg
