#include "obj_test_support.h"
#include "tests/support/log_mark.h"
#include "vesk/sg/blend_file.h"
#include "vesk/sg/blend_models.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace vesk::sg {
namespace {

// Blender's own file (blend_scene.py, with what Blender reports for it) and the python-written files of
// blend_fixtures.py, sound and damaged, made once for the suite.
class BlendFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new vesk::test::temp_dir;
        const std::string dir = folder_->path().string();
        std::filesystem::create_directory(dir + "/blender");
        report_ = vesk::test::command_output("blender -b --factory-startup --python '" + test::source_dir() +
                                             "/tests/vesk/sg/blend_scene.py' -- '" + dir + "/blender' 2>/dev/null");
        fixtures_written_ = vesk::test::run_command("python3 '" + test::source_dir() +
                                                    "/tests/vesk/sg/blend_fixtures.py' '" + dir + "'") == 0;
    }
    static void TearDownTestSuite() { delete folder_; }
    static std::string file(const std::string& name) { return folder_->file(name); }

    static const blender_object* find(const blend_file& f, const std::string& name)
    {
        for (const auto& o : f.objects)
            if (o->name == name)
                return o.get();
        return nullptr;
    }
    // The numbers of the JSON list that follows `key` inside the report entry of `object`.
    static std::vector<double> reported(const std::string& object, const std::string& key)
    {
        const size_t at = report_.find("\"" + object + "\": {");
        const size_t list = report_.find("\"" + key + "\": [", at);
        const size_t end = report_.find("]]", list);
        std::vector<double> values;
        const std::string text = report_.substr(list + key.size() + 4, end - list - key.size() - 4);
        const std::regex number("-?[0-9.]+(e-?[0-9]+)?");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
            values.push_back(std::stod(it->str()));
        return values;
    }

    static vesk::test::temp_dir* folder_;
    static std::string report_;
    static bool fixtures_written_;
};
vesk::test::temp_dir* BlendFile::folder_ = nullptr;
std::string BlendFile::report_;
bool BlendFile::fixtures_written_ = false;

// The objects, parents, transforms, visibility, camera angles and collections of a file Blender wrote
// agree with what Blender reports for it; the cube's vertices, loops and UVs are Blender's own lists.
TEST_F(BlendFile, BlenderSceneAgreesWithBlender)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("blender", "blender"));
    ASSERT_NE(report_.find("REPORT {\"version\": \"3.4"), std::string::npos) << "blender wrote no fixture";
    const blend_file f(file("blender/scene.blend"));
    EXPECT_EQ(f.error(), "");
    EXPECT_EQ(f.version, "304");
    EXPECT_EQ(f.pointer_size, 8);
    ASSERT_EQ(f.objects.size(), 5u); // Cube, Holder, Tri, Cam, Hidden

    const auto* cube = dynamic_cast<const blender_mesh*>(find(f, "Cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->mesh_name, "CubeMesh");
    EXPECT_NEAR(cube->rot[0], 90.0, 1e-4);
    EXPECT_DOUBLE_EQ(cube->loc[2], 3.0);
    EXPECT_TRUE(cube->normals.empty()); // Blender 3.x computes vertex normals instead of storing them
    std::vector<double> vertices;
    for (const auto& v : cube->vertices)
        vertices.insert(vertices.end(), v.begin(), v.end());
    EXPECT_EQ(vertices, reported("Cube", "vertices"));
    std::vector<double> uvs;
    for (const auto& uv : cube->uvs)
        uvs.insert(uvs.end(), {uv[0], uv[1]});
    EXPECT_EQ(uvs, reported("Cube", "uvs"));
    std::vector<double> polygons;
    for (const auto& p : cube->polygons)
        polygons.insert(polygons.end(), {static_cast<double>(p[0]), static_cast<double>(p[1])});
    EXPECT_EQ(polygons, reported("Cube", "polygons"));

    EXPECT_EQ(find(f, "Tri")->parent_name, "Holder");
    EXPECT_EQ(find(f, "Holder")->type, blender_object::empty);
    EXPECT_FALSE(find(f, "Hidden")->visible);
    EXPECT_TRUE(find(f, "Holder")->visible);
    const auto* cam = dynamic_cast<const blender_camera*>(find(f, "Cam"));
    ASSERT_NE(cam, nullptr);
    const std::regex fov("\"fov_x\": ([0-9.]+), \"fov_y\": ([0-9.]+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(report_, match, fov));
    EXPECT_NEAR(cam->fov_x, std::stod(match[1]), 1e-4);
    EXPECT_NEAR(cam->fov_y, std::stod(match[2]), 1e-4);
    EXPECT_NEAR(cam->shift_x, 0.1, 1e-6);
    EXPECT_NEAR(cam->shift_y, -0.2, 1e-6);

    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> collections;
    for (const auto& c : f.collections)
        collections[c->name] = {c->object_names, c->child_names};
    EXPECT_EQ(collections["Outer"].first, std::vector<std::string>{"Tri"});
    EXPECT_EQ(collections["Outer"].second, std::vector<std::string>{"Inner"});
    EXPECT_EQ(collections["Inner"].first, std::vector<std::string>{"Cam"});
}

// The model library takes one model per mesh object of a .blend file in its folder.
TEST_F(BlendFile, LibraryAddsOneModelPerMesh)
{
    ASSERT_TRUE(std::filesystem::exists(file("blender/scene.blend")));
    model_library library(std::vector<std::string>{file("blender")});
    const auto cube = library.find_model("scene.blend|CubeMesh");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->label, "CubeMesh");
    EXPECT_EQ(cube->get_vertex_count(), 8);
    EXPECT_EQ(cube->get_face_count(), 6);
    EXPECT_EQ(cube->texcoords.size(), 24u);
    EXPECT_NE(library.find_model("scene.blend|TriMesh"), nullptr);
}

// Sound, unusual and damaged files: what each gives, never more memory than the file, never a throw.
TEST_F(BlendFile, SoundUnusualAndDamagedFiles)
{
    ASSERT_TRUE(fixtures_written_);
    struct row {
        const char* variant;
        bool refused;
        size_t objects;      // records made
        size_t tri_vertices; // of the mesh object "Tri"
        size_t set_objects;  // names in the collection "Set"
    };
    const std::vector<row> rows = {
        {"sound", false, 4, 3, 2},       {"ptr4", false, 4, 3, 2},     {"oversize", false, 4, 3, 2},
        {"short", false, 0, 0, 0},       {"stride", false, 4, 0, 2},   {"cyclic", false, 4, 3, 2},
        {"dangling", false, 4, 3, 2},    {"baddim", true, 0, 0, 0},    {"nodims", false, 4, 3, 2},
        {"badindex", false, 4, 3, 2},    {"bigendian", true, 0, 0, 0}, {"badcatalog", true, 0, 0, 0},
        {"sameaddress", false, 3, 0, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.variant);
        const std::string path = file(std::string(r.variant) + ".blend");
        const blend_file f(path);
        EXPECT_EQ(!f.error().empty(), r.refused) << f.error();
        EXPECT_EQ(f.objects.size(), r.objects);
        size_t kept = 0;
        for (const auto& [address, block] : f.blocks)
            kept += block->data.size();
        EXPECT_LE(kept, std::filesystem::file_size(path));
        const auto* tri = dynamic_cast<const blender_mesh*>(find(f, "Tri"));
        EXPECT_EQ(tri != nullptr ? tri->vertices.size() : 0u, r.tri_vertices);
        size_t set_objects = 0;
        for (const auto& c : f.collections)
            if (c->name == "Set")
                set_objects = c->object_names.size();
        EXPECT_EQ(set_objects, r.set_objects);
        for (const auto& [address, block] : f.blocks)
            EXPECT_TRUE(block->code != "TEST" && block->code != "REND" && block->code != "DNA1");
    }
    // The sound file's values, field by field.
    const blend_file f(file("sound.blend"));
    const auto* tri = dynamic_cast<const blender_mesh*>(find(f, "Tri"));
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->parent_name, "Base");
    EXPECT_NEAR(tri->rot[0], 90.0, 1e-4);
    EXPECT_NEAR(tri->drot[0], 0.5, 1e-7);
    EXPECT_EQ(tri->normals[0], (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(tri->normals[1], (std::array<double, 3>{0, 0, -1}));
    EXPECT_EQ(tri->uvs.size(), 3u);
    const auto* cam = dynamic_cast<const blender_camera*>(find(f, "Cam"));
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR(cam->fov_x, 39.5978, 1e-3);
    EXPECT_EQ(find(f, "Light"), nullptr);
    EXPECT_FALSE(find(f, "Ghost")->visible);
    EXPECT_EQ(find(f, "Ghost")->type, blender_object::empty);
    EXPECT_EQ(f.collections.back()->child_names, std::vector<std::string>{"Sub"});
    // A missing field keeps its default.
    const blend_file no_loc(file("nodims.blend"));
    EXPECT_EQ(find(no_loc, "Tri")->loc[0], 0.0);
    // A big-endian header is refused with a message naming the file.
    const vesk::test::log_mark mark;
    const blend_file big(file("bigendian.blend"));
    EXPECT_TRUE(mark.any_containing("bigendian.blend\" is big-endian"));
}

TEST(BlendDna, ArrayCounts)
{
    struct row {
        const char* name;
        int64_t count;
    };
    for (const row& r : {row{"flag", 1}, row{"loc[3]", 3}, row{"mat[4][4]", 16}, row{"*next", 1}, row{"name[66]", 66},
                         row{"loc[x]", -1}, row{"loc[]", -1}, row{"a[3", -1}, row{"big[99999999999]", -1},
                         row{"m[65536][65536][65536]", -1}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(DNA_field::array_count(r.name), r.count);
    }
}

// Indices from the file are checked: a polygon whose loops or vertices fall outside the lists is left out,
// with its texture and normal entries.
TEST(BlendModels, PolygonsWithIndicesOutOfRangeAreLeftOut)
{
    blender_mesh mesh;
    mesh.mesh_name = "M";
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.loops = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 0}, {9, 0}, {2, 0}, {-1, 0}, {1, 0}, {1, 0}, {2, 0}};
    mesh.uvs.assign(mesh.loops.size(), {0.5, 0.5, 0});
    mesh.polygons = {
        {0, 4},  // the quad: kept
        {4, 3},  // vertex 9 of 4
        {7, 3},  // vertex -1
        {8, 3},  // vertex 1 twice: degenerate
        {9, 5},  // runs past the loops
        {-2, 3}, // starts before them
        {0, 2},  // too short
    };
    const auto model = model_serializers::make_blend_model(mesh, "file.blend|");
    EXPECT_EQ(model->name, "file.blend|M");
    EXPECT_EQ(model->label, "M");
    EXPECT_EQ(model->get_face_count(), 1);
    EXPECT_EQ(model->texcoords.size(), 4u);
    EXPECT_EQ(model->normals.size(), 4u);
    // UVs shorter than the loops leave the polygons they do not cover out.
    mesh.uvs.resize(2);
    EXPECT_EQ(model_serializers::make_blend_model(mesh, "")->get_face_count(), 0);
}

} // namespace
} // namespace vesk::sg
