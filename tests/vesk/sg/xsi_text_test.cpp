#include "mesh_test_support.h"
#include "obj_test_support.h"
#include "tests/support/log_mark.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_import.h"
#include "vesk/sg/xsi_text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vesk::sg {
namespace {

class XsiText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(vesk::test::run_command("python3 '" + test::source_dir() + "/tests/vesk/sg/xsi_fixtures.py' '" +
                                          folder.path().string() + "'"),
                  0);
    }
    std::vector<int32_t> corners(const model_3d& m, int32_t f, int which) const
    {
        std::vector<int32_t> out;
        for (const int32_t h : m.face_halfedges(f))
            out.push_back(which == 0   ? m.get_halfedge_vertex(h)
                          : which == 1 ? m.get_normal_wedge(h)
                                       : m.get_texcoord_wedge(h));
        return out;
    }
    vesk::test::temp_dir folder;
};

// Triangle, polygon and strip lists, with indices out of range: a face naming a vertex beyond the list is
// left out, a normal index beyond the list is not given to its corner.
TEST_F(XsiText, MeshListsWithIndicesOutOfRange)
{
    model_3d mesh;
    ASSERT_TRUE(model_serializers::load_model(folder.file("mesh.xsi"), mesh));
    EXPECT_EQ(mesh.get_vertex_count(), 4);
    EXPECT_EQ(mesh.normals.size(), 4u);
    EXPECT_EQ(mesh.texcoords.size(), 4u);
    ASSERT_EQ(mesh.get_face_count(), 2);
    EXPECT_EQ(corners(mesh, 0, 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(corners(mesh, 1, 1), (std::vector<int32_t>{0, 2, -1}));
    EXPECT_EQ(corners(mesh, 1, 2), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(test::check_halfedge_invariants(mesh), "");

    model_3d polygon;
    ASSERT_TRUE(model_serializers::load_model(folder.file("polygon.xsi"), polygon));
    ASSERT_EQ(polygon.get_face_count(), 1);
    EXPECT_EQ(corners(polygon, 0, 0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(corners(polygon, 0, 2), (std::vector<int32_t>{3, 2, 1, 0}));

    model_3d strip;
    ASSERT_TRUE(model_serializers::read_xsi(folder.file("strip.xsi"), strip));
    ASSERT_EQ(strip.get_face_count(), 1);
    EXPECT_EQ(corners(strip, 0, 0), (std::vector<int32_t>{0, 1, 3, 2, 4}));
    EXPECT_EQ(corners(strip, 0, 2), (std::vector<int32_t>{1, 1, 1, 1, 1}));
}

// Station points: every SI_Transform of a block without a mesh is one point, after the mesh vertices; a
// block with a mesh is read as a mesh even when it holds a transform.
TEST_F(XsiText, StationsVersionAndCutFiles)
{
    model_3d m;
    ASSERT_TRUE(model_serializers::read_xsi(folder.file("stations.xsi"), m));
    ASSERT_EQ(m.get_vertex_count(), 6);
    EXPECT_EQ(m.get_vertex_position(4), (vector3{{1, 2, 3}}));
    EXPECT_EQ(m.get_vertex_position(5), (vector3{{-4.5, 5, 6.25}}));

    const vesk::test::log_mark mark;
    model_3d old;
    EXPECT_FALSE(model_serializers::read_xsi(folder.file("version.xsi"), old));
    EXPECT_EQ(old.get_vertex_count(), 0);
    EXPECT_TRUE(mark.any_containing("An error has occured during loading. XSI version is not 3.6"));
    model_3d cut;
    EXPECT_TRUE(model_serializers::read_xsi(folder.file("cut.xsi"), cut));
    EXPECT_EQ(cut.get_vertex_count(), 1);
    EXPECT_TRUE(mark.any_containing("XSI parsing error"));
    model_3d missing;
    EXPECT_FALSE(model_serializers::read_xsi(folder.file("missing.xsi"), missing));
}

// Written station points read back as the vertices, rounded to four decimals; the path gets ".xsi" unless
// it holds one; a file that cannot be created is reported.
TEST_F(XsiText, WrittenPointsReadBack)
{
    model_3d points;
    points.add_vertex(vector3{{1.5, -0.00004, 7}});
    points.add_vertex(vector3{{1.23456, 2, -3.00006}});
    points.add_vertex(vector3{{0, 0, 100.25}});
    struct row {
        std::string given;
        std::string written;
    };
    for (const row& r : {row{"pts", "pts.xsi"}, row{"pts.xsi.bak", "pts.xsi.bak"}, row{"pts.XSI", "pts.XSI.xsi"}}) {
        SCOPED_TRACE(r.given);
        ASSERT_TRUE(model_serializers::write_xsi_points(folder.file(r.given), points));
        EXPECT_TRUE(std::filesystem::exists(folder.file(r.written)));
    }
    const std::string text = vesk::test::read_file(folder.file("pts.xsi"));
    const std::string first_block = "xsi 0360txt 0032\n\nSI_Model MDL-station_0 {\n    SI_Transform SRT-station_0 {\n"
                                    "       1.000000,\n       1.000000,\n       1.000000,\n       0.000000,\n"
                                    "       0.000000,\n       0.000000,\n       1.5000,\n       -0.0000,\n"
                                    "       7.0000,\n    }\n}\n\n";
    EXPECT_EQ(text.substr(0, first_block.size()), first_block);
    model_3d back;
    ASSERT_TRUE(model_serializers::load_model(folder.file("pts.xsi"), back));
    ASSERT_EQ(back.get_vertex_count(), 3);
    EXPECT_EQ(back.get_face_count(), 0);
    EXPECT_EQ(back.get_vertex_position(1), (vector3{{1.2346, 2, -3.0001}}));
    EXPECT_EQ(back.get_vertex_position(2), (vector3{{0, 0, 100.25}}));

    model_3d none;
    ASSERT_TRUE(model_serializers::write_xsi_points(folder.file("none.xsi"), none));
    EXPECT_EQ(vesk::test::read_file(folder.file("none.xsi")), "xsi 0360txt 0032\n\n");
    model_3d empty;
    EXPECT_TRUE(model_serializers::read_xsi(folder.file("none.xsi"), empty));
    EXPECT_EQ(empty.get_vertex_count(), 0);
    EXPECT_FALSE(model_serializers::write_xsi_points(folder.file("no/such/folder/pts.xsi"), points));
}

} // namespace
} // namespace vesk::sg
