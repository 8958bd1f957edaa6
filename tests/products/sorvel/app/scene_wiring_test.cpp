// The scene's slots in the product: one scene graph with the outputs' display ids, the assets' models folder
// in the model library, and the model library on the destroy list.

#include "products/sorvel/app/scene_wiring.h"
#include "products/sorvel/app/shutdown.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/scene_graph.h"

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
