#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"

#include <gtest/gtest.h>

namespace vesk::vglui::test {
namespace {

using color_picker_window_test = interface_fixture;

TEST_F(color_picker_window_test, one_shared_window_reports_to_its_latest_caller)
{
    VESK_REQUIRE_GL();
    ui_->show_color_picker("Tint", {0.2f, 0.4f, 0.6f, 1}, 501, "layer 1");
    ui_->show_color_picker("Glow", {1, 0, 0, 1}, 502, "layer 2", 503, "button");
    ASSERT_EQ(ui_->containers().size(), 1u);
    container* window = ui_->get_top_container();
    EXPECT_EQ(window->label(), "Glow");
    EXPECT_TRUE(ui_->is_color_picker_shown());

    auto* picker = dynamic_cast<color_picker*>(window->first_item(type_color_picker));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->color()[0], 1.0f);
    ui_->set_color_picker_color({0, 1, 0, 1});
    picker->send_value_event();
    ui_->process_pending_events();
    ASSERT_FALSE(delivered_.empty());
    EXPECT_EQ(delivered_.back().id, 502);
    EXPECT_EQ(delivered_.back().string_id, "layer 2");
    EXPECT_EQ(delivered_.back().b_data, 1.0);

    window->hide();
    EXPECT_FALSE(ui_->is_color_picker_shown());
}

TEST_F(color_picker_window_test, a_window_destroyed_by_other_code_is_made_again)
{
    VESK_REQUIRE_GL();
    ui_->show_color_picker("Tint", {1, 1, 1, 1}, 501, "a");
    ui_->remove_container(ui_->get_top_container(), true);
    EXPECT_FALSE(ui_->is_color_picker_shown());
    ui_->set_color_picker_color({0, 0, 0, 1}); // nothing to forward to: must not touch the freed window
    ui_->show_color_picker("Again", {1, 1, 1, 1}, 501, "a");
    ASSERT_EQ(ui_->containers().size(), 1u);
    EXPECT_EQ(ui_->get_top_container()->label(), "Again");
}

} // namespace
} // namespace vesk::vglui::test
