// The scene's slots in the product: one scene graph with the outputs' display ids, the assets' models folder
// in the model library, and the model library on the destroy list.

#include "products/sorvel/app/scene_wiring.h"
#include "products/sorvel/app/shutdown.h"
#include "products/sorvel/project/data.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"

#include "tests/products/sorvel/project/project_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sorvel {
namespace {

TEST(scene_wiring, the_scene_takes_the_output_display_ids_whole)
{
    scene_wiring wiring;
    wiring.set_output_display_ids({7, 3, 7});
    EXPECT_EQ(wiring.scene().per_projector_content_ids, (std::set<int32_t>{3, 7}));
    wiring.set_output_display_ids({});
    EXPECT_TRUE(wiring.scene().per_projector_content_ids.empty());
}

TEST(scene_wiring, the_assets_models_folder_joins_the_library_and_the_library_is_destroyed_at_exit)
{
    vesk::test::temp_dir assets;
    scene_wiring::add_assets_models(assets.path().string());
    ASSERT_TRUE(vesk::sg::model_library::exists());
    const auto folders = vesk::sg::model_library::instance()->get_directories();
    EXPECT_NE(std::find(folders.begin(), folders.end(), assets.path().string() + "/models"), folders.end());

    const shutdown_list list = make_shutdown_list([] {});
    const auto entry = std::find_if(list.begin(), list.end(), [](const auto& e) { return e.name == "model_library"; });
    ASSERT_NE(entry, list.end());
    ASSERT_TRUE(entry->action);
    entry->action();
    EXPECT_FALSE(vesk::sg::model_library::exists());
}

} // namespace
} // namespace sorvel

namespace sorvel {
namespace {

TEST(scene_wiring, the_project_section_holds_the_scene_and_a_damaged_scene_keeps_the_sections_after_it)
{
    scene_wiring wiring;
    data project;
    project.set_local_name("alpha");
    wiring.register_project_section(project);
    auto group = vesk::sg::scene_graph::create_primitive(vesk::sg::null_primitive_type, "Group");
    wiring.scene().add_primitive(group, false);
    group->set_name("Stage left");
    wiring.scene().world_size = vesk::sg::vector3{{4.0, 5.0, 6.0}};
    const std::string text = test::save_text(project);
    EXPECT_NE(text.find("<scene_graph>\n<sg>\n<root_primitive>"), std::string::npos);
    EXPECT_NE(text.find("</sg>\n</scene_graph>\n"), std::string::npos);

    scene_wiring other;
    data loaded;
    loaded.set_local_name("alpha");
    other.register_project_section(loaded);
    test::load_text(loaded, text);
    ASSERT_NE(other.scene().get_primitive(1), nullptr);
    EXPECT_EQ(other.scene().get_primitive(1)->get_name(), "Stage left");
    EXPECT_EQ(other.scene().world_size, (vesk::sg::vector3{{4.0, 5.0, 6.0}}));
    const auto section = [](const std::string& project_text) {
        const size_t begin = project_text.find("<scene_graph>\n");
        return project_text.substr(begin, project_text.find("</scene_graph>\n") - begin);
    };
    EXPECT_EQ(section(test::save_text(loaded)), section(text));

    // An element of the scene never closed: the scene reports it, the section after it still loads.
    const std::string damaged = test::project_text(
        {"<scene_graph>\n<sg>\n<world_size>\n1 2 3\n</world_size>\n<root_primitive>\n<null_primitive>\n"
         "</scene_graph>\n",
         "<dmx_master>\nbeta\n</dmx_master>\n"});
    scene_wiring third;
    data broken;
    broken.set_local_name("alpha");
    third.register_project_section(broken);
    const int64_t mark = test::log_mark();
    test::load_text(broken, damaged);
    EXPECT_EQ(broken.settings().dmx_master, "beta");
    EXPECT_EQ(third.scene().world_size, (vesk::sg::vector3{{1.0, 2.0, 3.0}}));
    EXPECT_NE(test::logs_since(mark).find("</sg>"), std::string::npos);
}

} // namespace
} // namespace sorvel
