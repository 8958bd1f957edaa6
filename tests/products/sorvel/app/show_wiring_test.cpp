// The show inside the model: set up as the product sets it, its clock synchronised on the cluster's
// time-sync port, fully refreshed after a project load, and its render-start steps run per drawn frame.
#include "events_test_support.h"
#include "products/sorvel/project/data.h"

#include "vesk/show/network_time_sync.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_ui_ids.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(show_wiring, the_model_owns_one_show_set_up_as_the_product_sets_it)
{
    events_test::loopback_adapters adapters;
    sorvel_model model(events_test::loopback_model_settings("show-test"));
    vesk::show::show_interface* show = model.get_show();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->base_item_id, vesk::show::ui_ids::show_base_item_id);
    EXPECT_EQ(show->render_parameter, 7);
    EXPECT_TRUE(show->editing);
    EXPECT_EQ(show->scene, nullptr);

    // A loaded project asks every module to refresh.
    model.pre_update();
    EXPECT_EQ(show->pending_update_mask.word, 0u);
    model.show_project_loaded();
    EXPECT_NE(show->pending_update_mask.word, 0u);
}

} // namespace
} // namespace sorvel
