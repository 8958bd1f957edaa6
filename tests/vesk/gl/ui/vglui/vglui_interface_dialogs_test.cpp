#include "tests/support/test_support.h"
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

namespace vesk::vglui::test {
namespace {

class file_chooser_test : public interface_fixture {
protected:
    void TearDown() override
    {
        interface_fixture::TearDown(); // destroys the dialog, which stores its place and bookmarks
        file_dialog_bookmarks().clear();
        file_dialog_last_position() = {-1, -1};
    }
};

TEST_F(file_chooser_test, the_answer_comes_back_as_the_callers_event)
{
    VESK_REQUIRE_GL();
    ::vesk::test::temp_dir folder;
    ::vesk::test::write_file(folder.file("show.sdx"), "x");

    event answer(type_button, 7001);
    answer.string_id = "import show";
    file_dialog* dialog = ui_->open_file_dialog(answer, {{"Shows", {"*.sdx"}}}, folder.path().string(),
                                                file_dialog::mode_save, "Save Show", "Save", false);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->wait_for_background(10000));
    ui_->process_events();
    EXPECT_TRUE(ui_->is_modal());
    EXPECT_EQ(ui_->message_boxes().size(), 1u);
    EXPECT_EQ(ui_->focused_item(), dialog->name_field()) << "the file name is typed at once";

    // The typed name (Enter ends the edit, Enter again accepts) comes back as the caller's event with the
    // whole path.
    dialog->name_field()->set_text("new show.sdx");
    for (int press = 0; press < 2; ++press) {
        ui_->key_event(13, gl::key_action::down);
        ui_->key_event(13, gl::key_action::up);
        ui_->process_events();
    }
    for (int round = 0; round < 4; ++round)
        ui_->process_events();
    std::vector<event> answers;
    for (const event& e : delivered_)
        if (e.id == 7001)
            answers.push_back(e);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].string_id, "import show");
    EXPECT_EQ(answers[0].event_type, event_button_pressed);
    EXPECT_TRUE(answers[0].b_value);
    EXPECT_EQ(answers[0].s_value, folder.file("new show.sdx"));
}

} // namespace
} // namespace vesk::vglui::test
