#include "mesh_test_support.h"
#include "obj_test_support.h"
#include "vesk/sg/builtin_models.h"
#include "vesk/sg/model_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

namespace vesk::sg {
namespace {

struct builtin_row {
    const char* name;
    int vertices;
    int faces;
    size_t normals;
    size_t texcoords;
};

// The built-in shapes as the library registers them: counts, a sound halfedge structure and no detached
// face (a detached face would have added vertices).
TEST(ModelLibraryBuiltins, EveryShapeHasItsCountsAndKeepsTheInvariants)
{
    model_library library(std::vector<std::string>{});
    const std::vector<builtin_row> rows = {
        {"Null", 0, 0, 0, 0},
        {"Circle", 257, 480, 1440, 1440},
        {"Cone", 288, 512, 1024, 1024},
        {"Cube", 7, 6, 18, 18},
        {"Cube Full", 386, 768, 1536, 1536},
        {"Cylinder", 352, 640, 1280, 1280},
        {"Hemisphere", 841, 1600, 4800, 4800},
        {"Hemisphere ISO", 8101, 16000, 48000, 48000},
        {"Hemisphere LOLLY", 6401, 12672, 38016, 38016},
        {"Plane", 121, 200, 600, 600},
        {"Pyramid", 260, 484, 940, 940},
        {"Sphere", 482, 960, 1984, 1984},
        {"Depth Sensor Mesher", 386, 768, 1536, 1536},
        {"Projector", 0, 0, 0, 0},
    };
    for (const builtin_row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto m = library.find_model(row.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->get_vertex_count(), row.vertices);
        EXPECT_EQ(m->get_face_count(), row.faces);
        if (row.normals > 0) {
            EXPECT_EQ(m->normals.size(), row.normals);
            EXPECT_EQ(m->texcoords.size(), row.texcoords);
        }
        EXPECT_EQ(test::check_halfedge_invariants(*m), "");
        // Every triangle faces the way its corner normals point.
        for (int32_t f = 0; f < m->get_face_count(); ++f) {
            vector3 corner_normals{};
            for (const int32_t h : m->face_halfedges(f))
                if (m->get_normal_wedge(h) >= 0)
                    corner_normals += m->normals[m->get_normal_wedge(h)];
            EXPECT_GE(m->get_face_normal(f).dot(corner_normals), 0.0) << "face " << f;
        }
    }
    EXPECT_EQ(library.find_model("Sphere")->get_edge_count(), 1440);
    EXPECT_EQ(library.find_model("Cube Full")->get_edge_count(), 1152);
    EXPECT_EQ(library.find_model("Plane")->get_edge_count(), 320);
    EXPECT_EQ(test::boundary_loops(*library.find_model("Sphere")).first, 0);
    EXPECT_EQ(test::boundary_loops(*library.find_model("Cube Full")).first, 0);
}

TEST(ModelLibraryBuiltins, BoxesPlaceholdersAndTextureLayout)
{
    model_library library(std::vector<std::string>{});
    const auto cube = library.find_model("Cube");
    EXPECT_EQ(cube->bounding_box.min, (vector3{{-0.5, -0.5, -0.5}}));
    EXPECT_EQ(cube->bounding_box.max, (vector3{{0.5, 0.5, 0.5}}));
    EXPECT_NEAR(library.find_model("Sphere")->bounding_radius, std::sqrt(0.75), 1e-6);
    EXPECT_NEAR(library.find_model("Plane")->bounding_radius, std::sqrt(0.5), 1e-6);
    EXPECT_EQ(library.find_model("Projector")->bounding_radius, 1.0);

    // Four distinct empty models for the display kinds.
    const std::set<model_3d*> displays = {library.find_model("Projector").get(), library.find_model("Camera").get(),
                                          library.find_model("Moving Light").get(),
                                          library.find_model("Virtual Projector").get()};
    EXPECT_EQ(displays.size(), 4u);

    const auto plane = library.find_model("Plane");
    for (int32_t f = 0; f < plane->get_face_count(); ++f) {
        const int32_t h = plane->get_face_halfedge(f);
        const vector3& p = plane->get_vertex_position(plane->get_halfedge_vertex(h));
        ASSERT_TRUE(plane->has_texcoord(h));
        EXPECT_NEAR(plane->get_wedge_uv(h)[0], p[0] + 0.5, 1e-6);
        EXPECT_NEAR(plane->get_wedge_uv(h)[1], p[1] + 0.5, 1e-6);
    }
    // The sphere's pole corners lie outside the texture: -0.1106 at the -y pole, 1.0938 at the +y pole.
    const auto sphere = library.find_model("Sphere");
    int pole_corners = 0;
    for (int32_t f = 0; f < sphere->get_face_count(); ++f)
        for (const int32_t corner : sphere->face_halfedges(f)) {
            const double y = sphere->get_vertex_position(sphere->get_halfedge_vertex(corner))[1];
            if (std::abs(std::abs(y) - 0.5) > 1e-9)
                continue;
            ++pole_corners;
            EXPECT_NEAR(sphere->get_wedge_uv(corner)[0], y < 0 ? -0.1106 : 1.0938, 1e-6) << "face " << f;
        }
    EXPECT_EQ(pole_corners, 64);

    // The curved screen is only read as tables: a 26 x 11 sheet, 26 normals, 784 texture coordinates
    // spanning u 0.0024 .. 0.9976 and v 0 .. 1, 500 triangles whose texture indices stay in the table.
    const builtin_shape& screen = get_builtin_shape(4);
    EXPECT_EQ(screen.positions.size(), 286u * 3);
    EXPECT_EQ(screen.normals.size(), 26u * 3);
    ASSERT_EQ(screen.texcoords.size(), 784u * 2);
    ASSERT_EQ(screen.faces.size(), 500u * 9);
    float u_low = 1, u_high = 0, v_low = 1, v_high = 0;
    for (size_t i = 0; i < screen.texcoords.size(); i += 2) {
        u_low = std::min(u_low, screen.texcoords[i]);
        u_high = std::max(u_high, screen.texcoords[i]);
        v_low = std::min(v_low, screen.texcoords[i + 1]);
        v_high = std::max(v_high, screen.texcoords[i + 1]);
    }
    EXPECT_NEAR(u_low, 0.0024, 1e-6);
    EXPECT_NEAR(u_high, 0.9976, 1e-6);
    EXPECT_EQ(v_low, 0.0f);
    EXPECT_EQ(v_high, 1.0f);
    for (size_t i = 0; i < screen.faces.size(); i += 9)
        for (int k = 6; k < 9; ++k)
            EXPECT_LT(screen.faces[i + k], 784);

    // The room corner's fixed table: face 0 is (1, 2, 0).
    const int32_t h = cube->get_face_halfedge(0);
    EXPECT_EQ(cube->get_halfedge_vertex(h), 1);
    EXPECT_EQ(cube->get_halfedge_vertex(cube->get_next_halfedge(h)), 2);

    // The names come in registration order, first after every reload.
    std::vector<std::string> names;
    for (const builtin_model_entry& entry : get_builtin_model_entries())
        names.push_back(entry.name);
    EXPECT_EQ(library.get_model_names(), names);
}

std::shared_ptr<model_3d> named_tree(const std::vector<std::string>& labels)
{
    auto m = std::make_shared<model_3d>();
    for (const std::string& label : labels) {
        auto sub = std::make_shared<model_3d>();
        sub->label = label;
        m->add_child(sub);
    }
    return m;
}

TEST(ModelLibrary, AddingReplacesByNameAndSubModelNamesStayUnique)
{
    model_library library(std::vector<std::string>{});
    const size_t builtins = library.get_model_names().size();
    auto first = named_tree({"part", "part", ""});
    library.name_model(*first, "stage.obj");
    library.add_model(first);
    const auto subs = first->get_child_pointers();
    EXPECT_EQ(subs[0]->name, "stage.obj.part");
    EXPECT_EQ(subs[1]->name, "stage.obj.part_1");
    EXPECT_EQ(subs[2]->name, "stage.obj.");
    EXPECT_EQ(subs[2]->label, "stage.obj.");
    EXPECT_EQ(library.find_model("stage.obj.part_1").get(), subs[1]);
    EXPECT_EQ(library.get_model_names().size(), builtins + 1);

    auto third = named_tree({"part"});
    library.name_model(*third, "stage.obj");
    EXPECT_EQ(third->get_child_pointers()[0]->name, "stage.obj.part_2");

    // Replacing: the old model leaves, the new one comes last; a null model changes nothing.
    auto replacement = std::make_shared<model_3d>();
    library.name_model(*replacement, "Cube");
    library.add_model(replacement);
    library.add_model(nullptr);
    EXPECT_EQ(library.get_model_names().back(), "Cube");
    EXPECT_EQ(library.get_model_names().size(), builtins + 1);
    EXPECT_EQ(library.find_model("Cube"), replacement);

    // Names of a .blend file's meshes go with their file.
    for (const char* name : {"scene.blend|a", "scene.blend|b"}) {
        auto mesh = std::make_shared<model_3d>();
        library.name_model(*mesh, name);
        library.add_model(mesh);
    }
    library.remove_model("scene.blend");
    EXPECT_EQ(library.find_model("scene.blend|a"), nullptr);
    EXPECT_EQ(library.find_model("scene.blend|b"), nullptr);
}

TEST(ModelLibrary, FoldersLoadInOrderAfterTheBuiltinsAndFaultyFilesAddNothing)
{
    vesk::test::temp_dir first;
    vesk::test::temp_dir second;
    ASSERT_EQ(test::write_obj_fixtures(first.path().string()), 0);
    std::filesystem::create_directory(first.path() / "folder.obj");
    vesk::test::write_file(second.file("z.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    vesk::test::write_file(second.file("notes.txt"), "not a model\n");
    vesk::test::write_file(second.file("scene.blend"), "BLENDER");

    model_library library(std::vector<std::string>{first.path().string()});
    library.add_directory(second.path().string());
    const std::vector<std::string> names = library.get_model_names();
    const size_t builtins = get_builtin_model_entries().size();
    const std::vector<std::string> loaded(names.begin() + static_cast<std::ptrdiff_t>(builtins), names.end());
    EXPECT_EQ(loaded, (std::vector<std::string>{"concave.obj", "cube.obj", "cube_crlf.obj", "cube_tabs.obj", "grid.obj",
                                                "points.obj", "texture_three.obj", "zero_index.obj", "z.obj"}));
    EXPECT_EQ(library.find_model("bad_texture_index.obj"), nullptr);
    EXPECT_EQ(library.find_model("folder.obj"), nullptr);
    EXPECT_EQ(library.find_model("cube.obj")->label, "cube.obj");

    // The same folder again loads nothing; a reload reads the folders anew.
    vesk::test::write_file(second.file("late.obj"), "v 0 0 0\n");
    library.add_directory(second.path().string());
    EXPECT_EQ(library.find_model("late.obj"), nullptr);
    library.reload();
    EXPECT_NE(library.find_model("late.obj"), nullptr);
    EXPECT_EQ(library.get_model_names().size(), names.size() + 1);
}

// A model that a reload or an import replaces stays alive for whoever found it before: a drawing thread
// that holds it reads a whole model, never freed memory.
TEST(ModelLibrary, FoundModelOutlivesItsReplacement)
{
    vesk::test::temp_dir folder;
    vesk::test::write_file(folder.file("held.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    model_library library(std::vector<std::string>{folder.path().string()});
    const std::shared_ptr<model_3d> held = library.find_model("held.obj");
    ASSERT_NE(held, nullptr);
    std::filesystem::remove(folder.file("held.obj"));
    library.reload();
    auto other = std::make_shared<model_3d>();
    library.name_model(*other, "held.obj");
    library.add_model(other);
    EXPECT_EQ(held->get_vertex_count(), 3);
    EXPECT_EQ(held->get_vertex_position(1), (vector3{{1, 0, 0}}));
    EXPECT_EQ(held->name, "held.obj");
    EXPECT_NE(library.find_model("held.obj"), held);
}

// Imports on workers while one thread reads models as a drawing does and another reloads; names handed
// out stay unique. Run under ThreadSanitizer in the thread preset.
TEST(ModelLibrary, ImportsDrawingAndReloadsRunTogether)
{
    vesk::test::temp_dir folder;
    ASSERT_EQ(test::write_obj_fixtures(folder.path().string()), 0);
    model_library library(std::vector<std::string>{folder.path().string()});
    std::atomic<bool> stop{false};
    std::atomic<int> imports{0};
    std::vector<std::thread> threads;
    for (int worker = 0; worker < 3; ++worker)
        threads.emplace_back([&, worker] {
            for (int i = 0; i < 20; ++i) {
                auto m = library.load_model(folder.file(i % 2 ? "grid.obj" : "cube.obj"));
                auto parent = std::make_shared<model_3d>();
                auto sub = std::make_shared<model_3d>();
                sub->label = "piece";
                parent->add_child(sub);
                library.name_model(*parent, "import_" + std::to_string(worker));
                library.add_model(parent);
                library.add_model(m);
                ++imports;
            }
        });
    threads.emplace_back([&] {
        double sum = 0.0;
        while (!stop) {
            for (const char* name : {"grid.obj", "cube.obj", "Sphere", "import_0"})
                if (const auto m = library.find_model(name))
                    for (int32_t f = 0; f < m->get_face_count(); ++f)
                        for (const int32_t h : m->face_halfedges(f))
                            sum += m->get_vertex_position(m->get_halfedge_vertex(h))[0];
        }
        EXPECT_TRUE(std::isfinite(sum));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 5; ++i)
            library.reload();
    });
    for (size_t i = 0; i < 3; ++i)
        threads[i].join();
    threads[4].join();
    stop = true;
    threads[3].join();
    EXPECT_EQ(imports, 60);
    EXPECT_NE(library.find_model("grid.obj"), nullptr);
}

} // namespace
} // namespace vesk::sg
