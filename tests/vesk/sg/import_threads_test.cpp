// Imports on worker threads (as media tasks run them) against the scene thread making primitives from the
// library's models and a reader walking them. Its worth is under ThreadSanitizer (scripts/run_tsan.sh): any
// unguarded access between the importers, the library and the model readers is reported there.

#include "tests/support/test_support.h"
#include "tests/vesk/sg/obj_test_support.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/model_primitives.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vesk::sg {
namespace {

TEST(ImportThreads, FbxBlendAndObjImportsRunBesideCreationAndReading)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("assimp", "assimp-utils"));
    vesk::test::temp_dir folder;
    ASSERT_EQ(test::write_obj_fixtures(folder.path().string()), 0);
    ASSERT_EQ(vesk::test::run_command("python3 '" + test::source_dir() + "/tests/vesk/sg/blend_fixtures.py' '" +
                                      folder.path().string() + "'"),
              0);
    // The text form: Assimp cannot read back the binary FBX files it writes.
    ASSERT_EQ(vesk::test::run_command("assimp export '" + folder.file("grid.obj") + "' '" + folder.file("grid.fbx") +
                                      "' -ffbxa > /dev/null 2>&1"),
              0);

    model_library library(std::vector<std::string>{});
    constexpr int rounds = 3;
    std::atomic<int> running{2};
    std::atomic<int> failed_loads{0};
    const auto import = [&](const std::vector<std::string>& files, bool blend) {
        for (int round = 0; round < rounds; ++round) {
            for (const std::string& name : files) {
                auto model = library.load_model(folder.file(name));
                if (model)
                    library.add_model(model);
                else
                    failed_loads.fetch_add(1);
            }
            if (blend && !library.add_blend_models(folder.file("sound.blend")))
                failed_loads.fetch_add(1);
        }
        running.fetch_sub(1);
    };
    std::thread fbx_worker(import, std::vector<std::string>{"grid.fbx", "cube.obj"}, false);
    std::thread blend_worker(import, std::vector<std::string>{"grid.obj"}, true);

    // A reader walks every model the library holds while the imports go on.
    std::atomic<long> vertices_seen{0};
    std::thread reader([&] {
        while (running.load() > 0) {
            for (const std::string& name : library.get_model_names())
                if (auto model = library.find_model(name)) {
                    long sum = model->get_vertex_count();
                    for (const model_3d* part : model->get_descendant_list())
                        sum += part->get_vertex_count();
                    vertices_seen.fetch_add(sum);
                }
            std::this_thread::yield();
        }
    });

    // This thread is the scene's: it makes primitives from whatever the library holds by now.
    scene_graph scene;
    std::set<std::string> made_from;
    int made = 0;
    while (running.load() > 0 || made_from.size() < 3) {
        for (const std::string& name : {std::string("grid.fbx"), std::string("cube.obj"), std::string("grid.obj")})
            if (library.find_model(name) && create_primitive_from_model(scene, library, name, nullptr) != nullptr) {
                made_from.insert(name);
                ++made;
            }
        if (running.load() == 0 && made_from.size() < 3)
            break;
        std::this_thread::yield();
    }
    fbx_worker.join();
    blend_worker.join();
    reader.join();

    EXPECT_EQ(failed_loads.load(), 0);
    EXPECT_EQ(made_from, (std::set<std::string>{"cube.obj", "grid.fbx", "grid.obj"}));
    EXPECT_GT(made, 0);
    for (const char* name : {"grid.fbx", "cube.obj", "grid.obj"})
        EXPECT_NE(library.find_model(name), nullptr) << name;
    EXPECT_GT(library.get_model_names().size(), 3u) << "the .blend file's models are in the library too";
    EXPECT_GT(vertices_seen.load(), 0);
}

} // namespace
} // namespace vesk::sg
