#include "mesh_test_support.h"
#include "obj_test_support.h"
#include "tests/support/log_mark.h"
#include "vesk/sg/fbx_loader.h"
#include "vesk/sg/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace vesk::sg {
namespace {

// Fixtures from real tools: the OBJ grid converted by `assimp export`, and Blender's own FBX files (a cube
// under three nested empties, once Y up and once Z up), written once for the suite.
class FbxLoader : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new vesk::test::temp_dir;
        ASSERT_EQ(test::write_obj_fixtures(folder_->path().string()), 0);
        blender_ran_ = vesk::test::run_command("blender -b --factory-startup --python '" + test::source_dir() +
                                               "/tests/vesk/sg/blend_scene.py' -- '" + folder_->path().string() +
                                               "' > /dev/null 2>&1") == 0;
    }
    static void TearDownTestSuite() { delete folder_; }
    static std::string file(const std::string& name) { return folder_->file(name); }

    static vesk::test::temp_dir* folder_;
    static bool blender_ran_;
};
vesk::test::temp_dir* FbxLoader::folder_ = nullptr;
bool FbxLoader::blender_ran_ = false;

std::set<std::array<long, 3>> rounded_positions(const model_3d& m)
{
    std::set<std::array<long, 3>> out;
    for (const vector3& p : m.get_positions())
        out.insert({std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4)});
    return out;
}

// Assimp gives one vertex per corner: the loader joins them by position again, so the grid has the OBJ's
// 121 vertices and 200 triangles, each corner with its own texture coordinate and normal entry.
TEST_F(FbxLoader, ConvertedGridAgreesWithItsObjSource)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("assimp", "assimp-utils"));
    for (const char* format : {"fbx", "3ds"}) {
        SCOPED_TRACE(format);
        // The OBJ's (x, y, 0) are written as they are; a 3DS file's axes are Z up, which comes in as Y up.
        const bool z_up = std::string(format) == "3ds";
        std::set<std::array<long, 3>> source;
        for (long j = 0; j <= 10; ++j)
            for (long i = 0; i <= 10; ++i)
                source.insert(z_up ? std::array<long, 3>{i * 1000, 0, -j * 1000}
                                   : std::array<long, 3>{i * 1000, j * 1000, 0});
        const std::string path = file(std::string("grid.") + format);
        ASSERT_EQ(vesk::test::run_command("assimp export '" + file("grid.obj") + "' '" + path + "'" +
                                          (std::string(format) == "fbx" ? " -ffbxa" : "") + " > /dev/null 2>&1"),
                  0);
        const test::assimp_counts info = test::assimp_info(path);
        ASSERT_TRUE(info.read);
        model_3d m;
        ASSERT_TRUE(fbx_loader::load(path, m, true));
        EXPECT_EQ(m.get_vertex_count(), 121);
        EXPECT_EQ(m.get_face_count(), info.faces);
        EXPECT_EQ(m.get_face_count(), 200);
        EXPECT_EQ(m.texcoords.size(), 600u);
        EXPECT_EQ(m.normals.size(), 600u);
        EXPECT_EQ(rounded_positions(m), source);
        EXPECT_EQ(test::check_halfedge_invariants(m), "");
    }
}

// Blender's nested empties become a chain of sub-models named after the nodes; flattened, one model holds
// the cube (six four-corner faces: nothing is triangulated). The Z-up file lands where the Y-up one does.
TEST_F(FbxLoader, NodeTreeOrFlattenedAndAxesTurnedToYUp)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("blender", "blender"));
    ASSERT_TRUE(blender_ran_) << "blender could not write the fixtures";
    model_3d tree;
    ASSERT_TRUE(fbx_loader::load(file("nested.fbx"), tree, false));
    const model_3d* node = &tree;
    for (const char* name : {"A", "B", "C", "Box"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(node->get_child_pointers().size(), 1u);
        node = node->get_child_pointers()[0];
        EXPECT_EQ(node->label, name);
    }
    EXPECT_EQ(node->get_vertex_count(), 8);
    EXPECT_EQ(node->get_face_count(), 6);
    EXPECT_EQ(tree.get_vertex_count(), 0);

    model_3d flat;
    ASSERT_TRUE(fbx_loader::load(file("nested.fbx"), flat, true));
    EXPECT_TRUE(flat.get_child_pointers().empty());
    EXPECT_EQ(flat.get_vertex_count(), 8);
    EXPECT_EQ(rounded_positions(flat), rounded_positions(*node));
    // Blender places the unit cube at (1, 2, 3), Z up, and writes centimetres: in Y up that is the box
    // around (100, 300, -200), 100 wide.
    flat.update_bounding_box();
    const double centre[3] = {100, 300, -200};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(flat.bounding_box.min[i], centre[i] - 50, 1e-3);
        EXPECT_NEAR(flat.bounding_box.max[i], centre[i] + 50, 1e-3);
    }

    model_3d zup;
    ASSERT_TRUE(fbx_loader::load(file("zup.fbx"), zup, true));
    EXPECT_EQ(rounded_positions(zup), rounded_positions(flat));

    // A file of one empty and no mesh is a sound file: its node still becomes a sub-model.
    model_3d empty;
    ASSERT_TRUE(fbx_loader::load(file("empty.fbx"), empty, false));
    ASSERT_EQ(empty.get_child_pointers().size(), 1u);
    EXPECT_EQ(empty.get_child_pointers()[0]->label, "Lone");
}

// Pivots are folded into their node (no sub-model for Assimp's "$AssimpFbx$" nodes), and the geometric
// offset moves the node's own mesh but not its child's (fbx_pivots.py says where each vertex lands).
TEST_F(FbxLoader, PivotsFoldedAndGeometricOffsetOnTheNodesOwnMesh)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("assimp", "assimp-utils"));
    ASSERT_EQ(vesk::test::run_command("assimp export '" + file("grid.obj") + "' '" + file("plain.fbx") +
                                      "' -ffbxa > /dev/null 2>&1"),
              0);
    ASSERT_EQ(vesk::test::run_command("python3 '" + test::source_dir() + "/tests/vesk/sg/fbx_pivots.py' '" +
                                      file("plain.fbx") + "' '" + file("pivots.fbx") + "'"),
              0);
    std::set<std::array<long, 3>> own, child;
    for (long y = 0; y <= 10; ++y)
        for (long x = 0; x <= 10; ++x) {
            own.insert({10000 - y * 1000, x * 1000 - 10000, 50000});
            child.insert({-20000 - y * 1000, x * 1000 - 10000, 0});
        }
    model_3d tree;
    ASSERT_TRUE(fbx_loader::load(file("pivots.fbx"), tree, false));
    EXPECT_EQ(tree.get_vertex_count(), 0);
    ASSERT_EQ(tree.get_child_pointers().size(), 1u);
    const model_3d& grid = *tree.get_child_pointers()[0];
    EXPECT_EQ(grid.label, "grid");
    EXPECT_EQ(rounded_positions(grid), own);
    ASSERT_EQ(grid.get_child_pointers().size(), 1u);
    const model_3d& below = *grid.get_child_pointers()[0];
    EXPECT_EQ(below.label, "Child");
    EXPECT_EQ(rounded_positions(below), child);

    model_3d flat;
    ASSERT_TRUE(fbx_loader::load(file("pivots.fbx"), flat, true));
    EXPECT_EQ(flat.get_vertex_count(), 242);
}

// Each failure point logs its text and the load answers false with nothing added, also when Assimp reports
// the import itself as failed.
TEST_F(FbxLoader, FailuresAreReportedAndAddNothing)
{
    // Blender's file cut in half. (Assimp 5.2 leaks parts of its token list when a text FBX ends early, so
    // the cut file is a binary one.)
    const std::string whole = vesk::test::read_file(file("nested.fbx"));
    ASSERT_FALSE(whole.empty());
    vesk::test::write_file(file("cut.fbx"), whole.substr(0, whole.size() / 2));
    vesk::test::write_file(file("garbage.fbx"), std::string("Kaydara FBX Binary  \0\x1a\0garbage", 30));
    vesk::test::write_file(file("empty.3ds"), "");
    vesk::test::write_file(file("model.vsk0"), "data");
    struct row {
        std::string name;
        std::string text;
    };
    for (const row& r :
         {row{"missing.fbx", "Unable to initialize FbxImporter"}, row{"model.vsk0", "Unable to create FbxImporter"},
          row{"cut.fbx", "Unable to create FbxScene"}, row{"garbage.fbx", "Unable to create FbxScene"},
          row{"empty.3ds", "Unable to create FbxScene"}}) {
        SCOPED_TRACE(r.name);
        const vesk::test::log_mark mark;
        model_3d m;
        EXPECT_FALSE(fbx_loader::load(file(r.name), m, false));
        EXPECT_EQ(m.get_vertex_count(), 0);
        EXPECT_TRUE(m.get_child_pointers().empty());
        EXPECT_TRUE(mark.any_containing(r.text));
    }
}

} // namespace
} // namespace vesk::sg
