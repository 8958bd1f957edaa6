// The show inside the model: set up as the product sets it, its clock synchronised on the cluster's
// time-sync port, fully refreshed after a project load, its edits recorded for undo; the main view shows the
// current screen and the outputs the master screen until the scene draws them; the colour correction leaves
// in the destroy list.
#include "events_test_support.h"
#include "products/sorvel/app/projector_view.h"
#include "products/sorvel/app/shutdown.h"
#include "products/sorvel/app/sorvel_view.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"
#include "tests/support/gl_test_support.h"

#include "vesk/core/undo_manager.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_ui_ids.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <vector>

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
    EXPECT_TRUE(show->ui_item_shown);

    // The windows draw every frame while the show plays.
    show->data().show_clock.set_speed(0.0);
    EXPECT_FALSE(model.show_picture_changing());
    show->data().show_clock.set_speed(1.0);
    EXPECT_TRUE(model.show_picture_changing());

    // A loaded project asks every module to refresh.
    model.pre_update();
    EXPECT_EQ(show->pending_update_mask.word, 0u);
    model.show_project_loaded();
    EXPECT_NE(show->pending_update_mask.word, 0u);
}

TEST(show_wiring, edits_of_the_models_show_are_recorded_for_undo_while_the_model_lives)
{
    using namespace vesk::show;
    events_test::loopback_adapters adapters;
    auto& undo = *vesk::undo_manager::instance();
    const auto edit_once = [](show_interface& show) {
        sequence& current = *show.data().sequences.get_current_sequence();
        sub_sequence& master = *current.get_master_sub_sequence();
        layer* row = insert_layer(master, false);
        auto clip = master.add_container(row->id, vesk::timing::time(), clip_type_media);
        clip->duration = vesk::timing::time(2e6);
        clip->selected = true;
        move_selected_starts_to(current, vesk::timing::time(3e6));
    };
    {
        sorvel_model model(events_test::loopback_model_settings("show-undo"));
        undo.clear();
        edit_once(*model.get_show());
        ASSERT_EQ(undo.undo_count(), 1u);
        EXPECT_EQ(undo.undo_stack().front()->name(), "modify_sub_sequences_action");
        undo.clear();
    }
    // Without the model nothing records the show's edits any more.
    show_interface orphan;
    edit_once(orphan);
    EXPECT_EQ(undo.undo_count(), 0u);
}

TEST(show_wiring, the_colour_correction_leaves_first_in_the_destroy_list)
{
    const shutdown_list list = make_shutdown_list([] {});
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].name, "color_correction_interface");
    EXPECT_TRUE(list[0].action);
    EXPECT_EQ(list[3].name, "color_correction_interface");
    ASSERT_TRUE(list[3].action);
    auto& cc = vesk::show::color_correction_interface::instance();
    cc.set_selection(1, cc.create_clip_data(), {5}, "Clip");
    list[3].action();
    EXPECT_TRUE(cc.selection(1).empty());
    EXPECT_EQ(cc.current_record(), nullptr);
}

// The main view and an output view of a model whose show holds a picture in its master screen.
class show_views_test : public vesk::test::gl_test {
protected:
    void fill_master(vesk::show::show_interface& show, vesk::test::rgba8 colour)
    {
        vesk::show::sub_sequence* master = show.data().sequences.get_master_sub_sequence();
        ASSERT_NE(master, nullptr);
        const std::vector<uint8_t> pixels(4 * 4 * 4, 0);
        std::vector<uint8_t> filled = pixels;
        for (size_t i = 0; i < filled.size(); i += 4) {
            filled[i] = colour.r;
            filled[i + 1] = colour.g;
            filled[i + 2] = colour.b;
            filled[i + 3] = colour.a;
        }
        master->main_texture.put_data(4, 4, filled.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    }
    static void unit_projection()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

TEST_F(show_views_test, the_canvas_shows_the_current_screen_and_an_output_the_master_screen)
{
    events_test::loopback_adapters adapters;
    sorvel_model model(events_test::loopback_model_settings("show-views"));
    vesk::show::show_interface& show = *model.get_show();
    fill_master(show, {30, 160, 90, 255});

    vesk::test::gl_test_target target(16, 8);
    ASSERT_TRUE(target.is_complete());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unit_projection();
    sorvel_view view;
    view.set_model(&model);
    view.draw_show_canvas(0, 0, 8, 8);
    EXPECT_EQ(target.pixel(4, 4), (vesk::test::rgba8{30, 160, 90, 255}));
    EXPECT_EQ(target.pixel(12, 4), (vesk::test::rgba8{0, 0, 0, 255}));

    sorvel_data record;
    record.add_output(true)->background_color = {1.0, 0.0, 0.0};
    record.ui_options.projector_resolution_x = 8;
    record.ui_options.projector_resolution_y = 8;
    projector_view output({0});
    output.width = 8;
    output.height = 8;
    output.sorvel_model_ = &model;
    output.set_local_data_source([&record] { return &record; });
    output_viewport cell;
    ASSERT_TRUE(output.output_rectangle(0, 8, 0, cell));
    const int x = cell.x + cell.width / 2;
    const int y = cell.y + cell.height / 2;
    ASSERT_LT(x, 16);
    ASSERT_LT(y, 8);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    output.draw(8, 0);
    EXPECT_EQ(target.pixel(x, y), (vesk::test::rgba8{30, 160, 90, 255}));

    // Without a picture in the master screen the output shows its background colour.
    show.data().sequences.get_master_sub_sequence()->main_texture.reset();
    output.draw(8, 0);
    EXPECT_EQ(target.pixel(x, y), (vesk::test::rgba8{255, 0, 0, 255}));
}

} // namespace
} // namespace sorvel
