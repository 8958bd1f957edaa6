#include "mesh_test_support.h"
#include "obj_test_support.h"
#include "vesk/sg/model_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vesk::sg {
namespace {

class ModelImport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(test::write_obj_fixtures(folder.path().string()), 0); }

    // A model with content, to see what the dispatch leaves of it.
    static std::shared_ptr<model_3d> filled()
    {
        auto m = test::model_with_vertices(3);
        m->add_face(0, 1, 2);
        return m;
    }
    vesk::test::temp_dir folder;
};

TEST_F(ModelImport, ExtensionChoosesTheReader)
{
    std::filesystem::copy_file(folder.file("cube.obj"), folder.file("UPPER.OBJ"));
    std::filesystem::copy_file(folder.file("cube.obj"), folder.file("flat_cube.obj"));
    std::filesystem::copy_file(folder.file("cube.obj"), folder.file("cube.obj.bak"));
    std::filesystem::create_directory(folder.path() / "dir.v2");
    std::filesystem::copy_file(folder.file("cube.obj"), (folder.path() / "dir.v2" / "cube").string());
    struct row {
        std::string file;
        bool read;
        int vertices; // what the model holds afterwards
    };
    const std::vector<row> rows = {
        {"UPPER.OBJ", true, 8},     {"flat_cube.obj", true, 8}, {"cube.obj.bak", false, 0}, {"scene.blend", false, 0},
        {"model.xsi", false, 0},    {"model.rng", false, 0},    {"points.xyz", false, 0},   {"plan.dxf", false, 0},
        {"list.led", false, 0},     {"part.igs", false, 0},     {"list.idx", false, 0},     {"cg.xml", false, 0},
        {"no_extension", false, 0}, {"dir.v2/cube", false, 0},  {"missing.fbx", false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        auto m = filled();
        EXPECT_EQ(model_serializers::load_model(folder.file(r.file), *m), r.read);
        EXPECT_EQ(m->get_vertex_count(), r.vertices);
    }
    // An empty path leaves the model as it was.
    auto m = filled();
    EXPECT_FALSE(model_serializers::load_model("", *m));
    EXPECT_EQ(m->get_vertex_count(), 3);
}

TEST(ModelImportRules, ExtensionAndFlattenFlag)
{
    EXPECT_EQ(model_serializers::get_extension("/a/b/Model.FBX"), ".fbx");
    EXPECT_EQ(model_serializers::get_extension("/a.b/model"), ".b/model");
    EXPECT_EQ(model_serializers::get_extension("model"), "");
    struct row {
        const char* path;
        bool flatten;
    };
    for (const row& r : {row{"/show/flat/stage.fbx", true}, row{"/show/stage_flat.3ds", true},
                         row{"/show/Flat/stage.fbx", false}, row{"/show/stage.fbx", false}}) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(model_serializers::is_flatten_path(r.path), r.flatten);
    }
}

// FBX and 3DS files come through Assimp: files that Assimp itself writes from the OBJ fixtures read back
// with the fixture's triangles. The FBX is written in its text form: Assimp 5.2 cannot read back the
// binary FBX files it writes.
TEST_F(ModelImport, FbxAndThreeDsThroughAssimp)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("assimp", "assimp-utils"));
    for (const char* format : {"fbx", "3ds"}) {
        SCOPED_TRACE(format);
        const std::string path = folder.file(std::string("grid.") + format);
        const std::string format_id = std::string(format) == "fbx" ? " -ffbxa" : "";
        ASSERT_EQ(vesk::test::run_command("assimp export '" + folder.file("grid.obj") + "' '" + path + "'" + format_id +
                                          " > /dev/null 2>&1"),
                  0);
        model_3d m;
        ASSERT_TRUE(model_serializers::load_model(path, m));
        int triangles = 0;
        for (const model_3d* part : [&] {
                 std::vector<const model_3d*> all{&m};
                 for (const model_3d* sub : m.get_descendant_list())
                     all.push_back(sub);
                 return all;
             }()) {
            EXPECT_EQ(test::check_halfedge_invariants(*part), "");
            for (int32_t f = 0; f < part->get_face_count(); ++f)
                triangles += part->get_face_valence(f) - 2;
        }
        EXPECT_EQ(triangles, 200);
        // The file's node holding the mesh is a sub-model: the path asks for no flattening.
        EXPECT_EQ(m.get_vertex_count(), 0);
        const std::vector<model_3d*> parts = m.get_descendant_list();
        ASSERT_FALSE(parts.empty());
        const model_3d& grid = **std::max_element(parts.begin(), parts.end(), [](const model_3d* a, const model_3d* b) {
            return a->get_vertex_count() < b->get_vertex_count();
        });
        EXPECT_NEAR(grid.bounding_box.max[0] - grid.bounding_box.min[0], 1.0, 1e-4);
        EXPECT_EQ(grid.get_vertex_count(), 121); // corners joined again by position
    }
    // A damaged file is refused.
    vesk::test::write_file(folder.file("broken.fbx"), "Kaydara FBX Binary  \0garbage");
    model_3d broken;
    EXPECT_FALSE(model_serializers::load_model(folder.file("broken.fbx"), broken));
}

} // namespace
} // namespace vesk::sg
