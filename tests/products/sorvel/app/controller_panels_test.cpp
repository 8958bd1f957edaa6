// The controller on a real UI toolkit (its own GL context on the test's Xvfb): the panels it builds, the status
// bar's double click opening and closing the Logs window through the model's handler, the profiler's
// "Open Recording" continued by the file dialog's later answer, and the UI layout file.

#include "events_test_support.h"

#include "products/sorvel/app/panel_wiring.h"
#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_model.h"
#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"
#include "vesk/core/ui/log_window.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvel {
namespace {

namespace vglui = vesk::vglui;
using events_test::count_log;
using events_test::next_log_id;

class controller_panels_test : public vesk::test::gl_test {
protected:
    void SetUp() override
    {
        vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        ui_ = vglui::vglui_interface::instance();
        vglui::item_host::install(ui_);
        ui_->resize(1280, 720);
        model_ = std::make_unique<sorvel_model>(events_test::loopback_model_settings("node-a"));
        controller_.attach_model(model_.get());
        controller_.init();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        model_->set_panels(nullptr);
        controller_.attach_model(nullptr);
        vglui::vglui_interface::destroy();
        vglui::item_host::install(nullptr);
        vesk::test::gl_test::TearDown();
    }

    // A double click as the window layer reports it: press, release, double click.
    void double_click(int32_t x, int32_t y)
    {
        ui_->mouse_event(x, y, vglui::mouse_button::left, vglui::mouse_state::press);
        ui_->mouse_event(x, y, vglui::mouse_button::left, vglui::mouse_state::release);
        ui_->mouse_event(x, y, vglui::mouse_button::left, vglui::mouse_state::double_click);
        ui_->mouse_event(x, y, vglui::mouse_button::left, vglui::mouse_state::release);
        ui_->process_pending_events();
    }

    events_test::loopback_adapters adapters_;
    vglui::vglui_interface* ui_ = nullptr;
    std::unique_ptr<sorvel_model> model_;
    sorvel_controller controller_;
};

TEST_F(controller_panels_test, builds_the_panels_hidden_and_the_status_bar)
{
    for (const int32_t id :
         {panel_wiring::logs_window_id, panel_wiring::advanced_options_id + 1, panel_wiring::undo_stack_id,
          panel_wiring::profiler_panel_id, panel_wiring::code_profiler_id, panel_wiring::curve_editor_base_id + 1}) {
        vglui::container* window = ui_->get_container(id);
        ASSERT_NE(window, nullptr) << id;
        EXPECT_FALSE(window->visible_flag()) << id;
    }
    vglui::status_bar* bar = ui_->get_status_bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->id(), panel_wiring::status_bar_id);
    EXPECT_EQ(model_->get_panels(), controller_.panels());
}

TEST_F(controller_panels_test, a_double_click_on_the_status_bar_opens_and_closes_the_logs_window)
{
    vglui::status_bar* bar = ui_->get_status_bar();
    ASSERT_NE(bar, nullptr);
    const int32_t x = 640;
    const int32_t y = 720 - bar->height() / 2;
    EXPECT_FALSE(vesk::log_window::instance()->is_window_visible());
    double_click(x, y);
    EXPECT_TRUE(vesk::log_window::instance()->is_window_visible());
    double_click(x, y);
    EXPECT_FALSE(vesk::log_window::instance()->is_window_visible());

    // Only the bar's own kind of event toggles it; a remote client's copy acts like the local one.
    vglui::event other(vglui::type_status_bar, panel_wiring::status_bar_id, 1);
    other.event_type = vglui::event_value_changed;
    model_->on_event(other);
    EXPECT_FALSE(vesk::log_window::instance()->is_window_visible());
    vglui::event remote(vglui::type_status_bar, panel_wiring::status_bar_id, 1);
    remote.event_type = vglui::event_button_pressed;
    remote.remote_event = true;
    model_->on_event(remote);
    EXPECT_TRUE(vesk::log_window::instance()->is_window_visible());
}

TEST_F(controller_panels_test, the_panels_blocks_reach_their_owners_through_the_model)
{
    // The Advanced Options panel's base id shows it and hides it again.
    // (The handler raises a relayed event's identifier: each call gets its own copy.)
    const vglui::event options(vglui::type_menu_button, panel_wiring::advanced_options_id, 1);
    vglui::event show = options;
    model_->on_event(show);
    EXPECT_TRUE(ui_->get_container(panel_wiring::advanced_options_id + 1)->visible_flag());
    vglui::event hide = options;
    model_->on_event(hide);
    EXPECT_FALSE(ui_->get_container(panel_wiring::advanced_options_id + 1)->visible_flag());

    // The curve editor's export answer writes the curve file; from another computer it writes nothing.
    vesk::test::temp_dir folder;
    const int32_t export_answer = panel_wiring::curve_editor_base_id + 25;
    vglui::event remote(vglui::type_button, export_answer, true);
    remote.s_value = folder.file("remote");
    remote.remote_event = true;
    model_->on_event(remote);
    EXPECT_FALSE(std::filesystem::exists(folder.file("remote.crv")));
    vglui::event answer(vglui::type_button, export_answer, true);
    answer.s_value = folder.file("ramp");
    model_->on_event(answer);
    EXPECT_EQ(vesk::test::read_file(folder.file("ramp.crv")).rfind("<curve>", 0), 0u);
}

TEST_F(controller_panels_test, open_recording_continues_on_the_file_dialogs_answer)
{
    const int32_t base = panel_wiring::profiler_panel_id;
    vglui::event open(vglui::event_button_pressed, base + 7, 1);
    model_->on_event(open);
    // The dialog is up and nothing was opened yet: no loop waited for the answer.
    ASSERT_FALSE(ui_->message_boxes().empty());
    EXPECT_NE(dynamic_cast<vglui::file_dialog*>(ui_->message_boxes().back()), nullptr);

    vesk::test::temp_dir folder;
    const std::string path = folder.file("missing.pmr");
    int64_t since = next_log_id();
    vglui::event answer(vglui::event_button_pressed, base + panel_wiring::profiler_open_recording_answer, true);
    answer.s_value = path;
    model_->on_event(answer);
    EXPECT_EQ(count_log("cannot open the recording \"" + path + "\"", since), 1);

    // Cancel, and an answer from another computer, open nothing.
    since = next_log_id();
    vglui::event cancel(vglui::event_button_pressed, base + panel_wiring::profiler_open_recording_answer, false);
    cancel.s_value = path;
    model_->on_event(cancel);
    vglui::event remote = answer;
    remote.remote_event = true;
    model_->on_event(remote);
    EXPECT_EQ(count_log("cannot open the recording", since), 0);
}

TEST_F(controller_panels_test, the_ui_layout_file_round_trips_and_a_missing_one_is_reported)
{
    vesk::test::temp_dir folder;
    const std::string layout = folder.file("layout.uuc");
    // The window layout travels in the workspace slots the file carries.
    ui_->get_container(panel_wiring::logs_window_id)->set_visible(true);
    controller_.vglui_save_workspace(0);
    ASSERT_TRUE(controller_.save_ui(layout));
    const std::string text = vesk::test::read_file(layout);
    EXPECT_EQ(text.rfind("<vglui_save_v2>", 0), 0u);
    ui_->get_container(panel_wiring::logs_window_id)->set_visible(false);
    EXPECT_TRUE(controller_.load_ui(layout));
    EXPECT_TRUE(ui_->get_container(panel_wiring::logs_window_id)->visible_flag());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(controller_.load_ui(folder.file("absent.uuc")));
    EXPECT_FALSE(controller_.save_ui(folder.file("no/such/folder/layout.uuc")));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("error: \nunable to find file : " + folder.file("absent.uuc") + "\n"), std::string::npos);
    EXPECT_NE(printed.find("unable to find file : " + folder.file("no/such/folder/layout.uuc")), std::string::npos);
}

TEST_F(controller_panels_test, the_interface_lock_keys_lock_sleep_and_unlock)
{
    lock_keys_state held;
    controller_.set_lock_keys_reader([&] { return held; });
    const int32_t f12 = vesk::gl::vk_f1 + 11;
    struct step {
        bool all_held;
        int key;
        int32_t lock_after;
    };
    // F11 with Ctrl, Alt and Shift locks and unlocks; F12 puts to sleep and wakes; while locked F12 does
    // nothing, and without the three modifiers neither key changes anything.
    const std::vector<step> steps = {
        {true, vesk::gl::vk_f11, 2},
        {true, f12, 2},
        {false, vesk::gl::vk_f11, 2},
        {true, vesk::gl::vk_f11, 0},
        {true, f12, 1},
        {true, f12, 0},
        {false, f12, 0},
        {true, f12, 1},
        {true, vesk::gl::vk_f11, 2},
        {true, vesk::gl::vk_f11, 0},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        held.ctrl = held.left_alt = held.left_shift = steps[i].all_held;
        controller_.handle_key_message(vesk::gl::wm_keydown, static_cast<vesk::gl::wparam_t>(steps[i].key));
        EXPECT_EQ(model_->interface_lock_mode(), steps[i].lock_after) << "step " << i;
    }
}

// The standard widgets register once per process; whatever took the confirmation presenters away since, the
// controller's start-up puts them back, so a confirming button asks instead of refusing.
class controller_presenters_test : public controller_panels_test {
protected:
    void SetUp() override
    {
        vglui::button::set_confirmation_presenter(nullptr);
        controller_panels_test::SetUp();
    }
};

TEST_F(controller_presenters_test, start_up_installs_the_confirmation_presenters)
{
    auto* window = new vglui::widget("Confirming", 4242, true, true, false);
    auto* confirming = new vglui::button("Reset", 4243);
    confirming->set_ask_confirmation(true);
    confirming->set_confirmation_message("Reset everything?");
    window->insert_item(confirming);
    ui_->add_container(window);
    const size_t boxes = ui_->message_boxes().size();
    confirming->activate();
    ui_->process_pending_events();
    ASSERT_EQ(ui_->message_boxes().size(), boxes + 1);
    auto* box = dynamic_cast<vglui::message_box*>(ui_->message_boxes().back());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), vglui::message_box::confirmation_title);
}

} // namespace
} // namespace sorvel
