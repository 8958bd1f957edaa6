// The Logs window on the real interface: automatic opening on errors and warnings, Recent Errors and Show
// Errors, filters, Clear Logs, the Connected Servers panel and its visibility toggles, the cap on shown lines
// and a screenshot of the window holding lines of every level.

#include "vesk/core/ui/log_window.h"

#include "tests/support/test_support.h"
#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::vglui::test {

namespace {

constexpr int32_t logs = log_window::logs_window_id;

class log_window_test : public interface_fixture {
protected:
    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        manager_ = log_manager::instance();
        logs_ = log_window::instance();
        ui_->resize(1000, 700);
        // The application's routing: the window's ids to the log manager, the rest recorded.
        ui_->set_event_handler([this](const event& value) {
            delivered_.push_back(value);
            if (value.id >= logs && value.id < logs + 100)
                logs_->on_ui_event(value);
        });
        window_ = new widget("Logs", logs, true, true, false, {10, 20});
        logs_->build_log_window(window_);
        ui_->add_container(window_);
        window_->set_alpha(1.0f);
        // A known starting state: empty display list, the default filters, automatic opening on.
        send(17, false);
        send(15, true);
        send(16, true);
        logs_->set_filter("global", bit_field<uint32_t>(7u));
        logs_->refresh_display();
        logs_->show_recent_errors(false);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            manager_->update_active_clients({});
            manager_->set_local_server("");
            manager_->take_clients_changed();
        }
        interface_fixture::TearDown();
    }

    // An event of a window control as the control would raise it.
    void send(int32_t offset, bool on, const std::string& text = std::string())
    {
        event value(type_toggle, logs + offset, on);
        value.s_value = text;
        logs_->on_ui_event(value);
    }

    template <class T>
    T* control(int32_t offset, int32_t type)
    {
        return dynamic_cast<T*>(window_->get_item(logs + offset, type));
    }

    container* lines() { return control<container>(9, type_widget); }

    std::vector<std::string> shown_lines()
    {
        std::vector<std::string> texts;
        for (item* line : lines()->items())
            texts.push_back(line->label());
        return texts;
    }

    static bool holds(const std::vector<std::string>& texts, const std::string& part)
    {
        for (const std::string& text : texts)
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    bool recent_errors_shown() { return control<container>(7, type_widget)->visible_flag(); }

    log_manager* manager_ = nullptr;
    log_window* logs_ = nullptr;
    widget* window_ = nullptr;
};

} // namespace

TEST_F(log_window_test, the_window_is_built_with_its_controls_and_filter_values)
{
    EXPECT_EQ(logs_->base_vglui_id(), logs);
    ASSERT_EQ(window_->item_count(), 2);
    EXPECT_EQ(window_->item_at(0)->id(), logs + 18);
    EXPECT_EQ(window_->item_at(0)->label(), "Connected Servers");
    EXPECT_EQ(window_->item_at(1)->id(), logs + 24);
    auto* modules = control<combo>(2, type_combo);
    ASSERT_NE(modules, nullptr);
    EXPECT_EQ(modules->get_selected_text(), "global");
    struct expected_toggle {
        int32_t offset;
        const char* text;
        bool value;
    };
    for (const expected_toggle& t : {expected_toggle{3, "Errors", true}, expected_toggle{4, "Warnings", true},
                                     expected_toggle{5, "Infos", true}}) {
        auto* shown = control<toggle>(t.offset, type_toggle);
        ASSERT_NE(shown, nullptr) << t.text;
        EXPECT_EQ(shown->label(), t.text);
        EXPECT_EQ(shown->value(), t.value) << t.text;
    }
    EXPECT_EQ(control<toggle>(15, type_toggle)->tooltip(), "Automatically show Logs window when an error occurs.");
    EXPECT_EQ(control<button>(8, type_button)->label(), "Show Errors");
    EXPECT_EQ(control<button>(17, type_button)->label(), "Clear Logs");
    EXPECT_FALSE(recent_errors_shown());
    EXPECT_GE(lines()->width(), control<container>(1, type_widget)->width() + 140);
}

TEST_F(log_window_test, an_error_opens_the_hidden_window_and_show_errors_keeps_only_errors)
{
    // Errors not shown, window hidden.
    logs_->set_filter("global", bit_field<uint32_t>(1u));
    logs_->set_window_visible(false);
    log_info << log_module("panel.test") << "routine step" << log_end();
    log_warning << log_module("panel.test") << "slow disk" << log_end();
    log_error << log_module("panel.test") << "disk full" << log_end();
    logs_->refresh_display();

    EXPECT_TRUE(logs_->is_window_visible());
    EXPECT_TRUE(logs_->is_window_foreground());
    EXPECT_TRUE(control<toggle>(3, type_toggle)->value()) << "the ERROR toggle is switched on";
    EXPECT_TRUE(recent_errors_shown());
    std::vector<std::string> texts = shown_lines();
    EXPECT_TRUE(holds(texts, "[global.panel.test] - ERROR - "));
    EXPECT_TRUE(holds(texts, "disk full"));
    EXPECT_TRUE(holds(texts, "routine step"));
    // The automatic opening for warnings switched the warnings on too.
    EXPECT_TRUE(holds(texts, "slow disk"));

    // "Show Errors", clicked through the interface: every module, errors only, notice hidden.
    logs_->set_filter("global.panel.none", bit_field<uint32_t>(7u));
    ui_->draw();
    auto* show_errors = control<button>(8, type_button);
    const point at = show_errors->global_position() + point(show_errors->width() / 2, show_errors->height() / 2);
    ui_->update_mouse(at.x, at.y);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::release);
    ui_->draw();
    EXPECT_EQ(logs_->module_filter(), "global");
    EXPECT_EQ(logs_->level_filter().word, 4u);
    EXPECT_FALSE(recent_errors_shown());
    texts = shown_lines();
    EXPECT_TRUE(holds(texts, "disk full"));
    EXPECT_FALSE(holds(texts, "routine step"));
    EXPECT_FALSE(holds(texts, "slow disk"));
    for (item* line : lines()->items())
        EXPECT_EQ(line->style(), 16) << "error lines use the error style";
}

TEST_F(log_window_test, a_warning_without_automatic_opening_changes_nothing_on_screen)
{
    send(16, false);
    logs_->set_filter("global", bit_field<uint32_t>(1u));
    logs_->set_window_visible(false);
    log_warning << log_module("panel.test") << "fan speed low" << log_end();
    logs_->refresh_display();
    EXPECT_FALSE(logs_->is_window_visible());
    EXPECT_FALSE(logs_->level_filter().get_bit_value(1));
    EXPECT_FALSE(recent_errors_shown()) << "warnings do not show Recent Errors";

    // Looking at the window shows what arrived meanwhile, with the filter the user chose.
    log_info << log_module("panel.test") << "fan restarted" << log_end();
    logs_->set_window_visible(true);
    logs_->refresh_display();
    const auto texts = shown_lines();
    EXPECT_TRUE(holds(texts, "fan restarted"));
    EXPECT_FALSE(holds(texts, "fan speed low"));
}

TEST_F(log_window_test, filters_compare_first_characters_and_levels_and_clear_empties_the_list)
{
    log_info << log_module("io.audio") << "audio line" << log_end();
    log_info << log_module("io.audiofile") << "audio file line" << log_end();
    log_info << log_module("io.midi") << "midi line" << log_end();
    log_warning << log_module("io.audio") << "audio warning" << log_end();
    int32_t android = log_level::android;
    manager_->log("phone says hi", android, "remote", timing::date_time::now());

    struct filter_case {
        const char* module;
        uint32_t mask;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    const filter_case cases[] = {
        {"global.io.audio", 7u, {"audio line", "audio file line", "audio warning"}, {"midi line"}},
        {"global.io.au", 1u, {"audio line", "audio file line"}, {"audio warning", "midi line"}},
        {"global", 1u << 4, {"phone says hi"}, {"audio line"}},
        {"global", 1u << 5, {"phone says hi", "audio line", "audio file line", "midi line", "audio warning"}, {}},
        {"global.io.video", 7u, {}, {"audio line"}},
    };
    for (const filter_case& c : cases) {
        SCOPED_TRACE(c.module);
        logs_->set_filter(c.module, bit_field<uint32_t>(c.mask));
        const auto texts = shown_lines();
        for (const char* part : c.shown)
            EXPECT_TRUE(holds(texts, part)) << part;
        for (const char* part : c.hidden)
            EXPECT_FALSE(holds(texts, part)) << part;
        // The same selection through the query other views use, oldest first.
        const auto picked = manager_->entries(c.module, bit_field<uint32_t>(c.mask));
        EXPECT_EQ(picked.size(), c.shown.size());
        for (size_t i = 1; i < picked.size(); ++i)
            EXPECT_LT(picked[i - 1].id, picked[i].id);
    }

    // The Modules combo lists the known modules; choosing one filters by it.
    send(2, false, "global.io.midi");
    EXPECT_EQ(logs_->module_filter(), "global.io.midi");
    EXPECT_EQ(control<combo>(2, type_combo)->get_selected_text(), "global.io.midi");

    // Clear Logs empties the display list itself: the lines do not come back.
    send(17, false);
    logs_->set_filter("global", bit_field<uint32_t>(1u << 5));
    EXPECT_TRUE(shown_lines().empty());
    EXPECT_TRUE(manager_->messages().empty());
    for (int32_t count : manager_->level_counts())
        EXPECT_EQ(count, 0);
}

TEST_F(log_window_test, connected_servers_list_the_cluster_and_hide_the_lines_of_hidden_servers)
{
    std::vector<std::string> requested;
    manager_->set_local_server("srv-a");
    active_client_map clients;
    clients["srv-a"] = {"srv-a", "Stage Left", "127.0.0.1", 55507, false, true, false};
    clients["srv-b"] = {"srv-b", "Stage Right", "127.0.0.2", 55507, false, true, false};
    clients["srv-c"] = {"srv-c", "Spare", "127.0.0.3", 55507, true, true, false};
    manager_->update_active_clients(clients);
    logs_->refresh_display();

    auto* servers = control<list>(21, type_list);
    ASSERT_NE(servers, nullptr);
    ASSERT_EQ(servers->row_count(), 3);
    EXPECT_EQ(servers->row_item(0)->label(), "(local) Stage Left");
    EXPECT_EQ(servers->row_item(1)->label(), "Stage Right");
    EXPECT_EQ(servers->row_item(1)->string_id(), "srv-b");
    EXPECT_EQ(servers->row_item(2)->style(), 18) << "inactive servers are marked";
    // Active, shown servers were asked for their lines (the request leaves as an event of id + 26).
    EXPECT_TRUE(manager_->active_clients()["srv-b"].logs_requested);
    EXPECT_FALSE(manager_->active_clients()["srv-c"].logs_requested);
    bool request_sent = false;
    for (const event& value : delivered_)
        request_sent = request_sent || (value.id == logs + 26 && value.s_value == "srv-b" && value.b_value);
    EXPECT_TRUE(request_sent);

    log_info << log_module("cluster") << "srv-b: projector 2 warm" << log_end();
    log_info << log_module("cluster") << "srv-a: local line srv-b" << log_end();
    logs_->refresh_display();
    EXPECT_TRUE(holds(shown_lines(), "projector 2 warm"));

    auto toggle_row = [&](int32_t row, bool on) {
        auto* shown = dynamic_cast<toggle*>(window_->get_item(logs + 25, std::to_string(row), type_toggle));
        ASSERT_NE(shown, nullptr);
        shown->set_value(on);
        event value(type_toggle, logs + 25, on);
        value.string_id = std::to_string(row);
        logs_->on_ui_event(value);
    };
    // Hiding the other server hides its lines; lines naming the local server stay.
    toggle_row(1, false);
    EXPECT_FALSE(manager_->active_clients()["srv-b"].visible);
    EXPECT_FALSE(holds(shown_lines(), "projector 2 warm"));
    EXPECT_TRUE(holds(shown_lines(), "local line"));
    // The local server cannot be hidden: only its toggle changes, and a rebuild shows it on again.
    toggle_row(0, false);
    EXPECT_TRUE(manager_->active_clients()["srv-a"].visible);
    // Nor can an inactive one.
    toggle_row(2, false);
    EXPECT_TRUE(manager_->active_clients()["srv-c"].visible);
    clients["srv-d"] = {"srv-d", "Backup", "127.0.0.4", 55507, false, true, false};
    manager_->update_active_clients(clients);
    logs_->refresh_display();
    auto* local_toggle = dynamic_cast<toggle*>(window_->get_item(logs + 25, "0", type_toggle));
    ASSERT_NE(local_toggle, nullptr);
    EXPECT_TRUE(local_toggle->value());
    // A change that came from another server is not applied: the toggle follows the client again.
    auto* remote_toggle = dynamic_cast<toggle*>(window_->get_item(logs + 25, "1", type_toggle));
    remote_toggle->set_value(true);
    event remote(type_toggle, logs + 25, true);
    remote.string_id = "1";
    remote.network_event = true;
    logs_->on_ui_event(remote);
    EXPECT_FALSE(remote_toggle->value());
    EXPECT_FALSE(manager_->active_clients()["srv-b"].visible);
}

TEST_F(log_window_test, the_line_list_keeps_at_most_the_cap_of_labels)
{
    const int32_t cap = log_window::max_shown_lines();
    const int32_t per_round = manager_->max_num_messages_per_log_level();
    int32_t logged = 0;
    // Each round stays within the display list's own limit; the labels pile up across refreshes.
    while (logged < cap + per_round / 2) {
        for (int32_t i = 0; i < per_round / 2; ++i, ++logged) {
            int32_t level = log_level::info;
            manager_->log("line " + std::to_string(logged), level, "cap", timing::date_time::now());
        }
        logs_->refresh_display();
    }
    EXPECT_EQ(lines()->item_count(), cap);
    const auto texts = shown_lines();
    EXPECT_TRUE(holds({texts.back()}, "line " + std::to_string(logged - 1)));
    EXPECT_FALSE(holds({texts.front()}, " : line 0"));
}

TEST_F(log_window_test, test_message_buttons_log_with_the_typed_module_and_early_events_do_nothing)
{
    send(13, false);
    const auto infos = manager_->entries("global", bit_field<uint32_t>(1u));
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().text, "This is a test INFO message.");
    EXPECT_EQ(infos.back().module, "global");

    // Events addressed past the window's range, or to unused offsets, change nothing.
    const std::string before = logs_->module_filter();
    event outside(type_combo, logs + 100, 1);
    outside.s_value = "global.x";
    logs_->on_ui_event(outside);
    event unused(type_combo, logs + 40, 1);
    unused.s_value = "global.x";
    logs_->on_ui_event(unused);
    EXPECT_EQ(logs_->module_filter(), before);
}

TEST_F(log_window_test, screenshot_of_the_logs_window_shows_every_level)
{
#ifdef VESK_SKIN_BUILD_DIR
    ui_->reload_skin(VESK_SKIN_BUILD_DIR);
#endif
    logs_->build_log_window(window_);
    manager_->set_local_server("srv-a");
    active_client_map clients;
    clients["srv-a"] = {"srv-a", "Stage Left", "127.0.0.1", 55507, false, true, true};
    clients["srv-b"] = {"srv-b", "Stage Right", "127.0.0.2", 55507, false, true, true};
    manager_->update_active_clients(clients);
    logs_->set_filter("global", bit_field<uint32_t>(1u << 5));
    log_info << log_module("show.player") << "Sequence 'Opening' loaded (12 layers)" << log_end();
    log_warning << log_module("io.dmx") << "Art-Net universe 3 has no sender; keeping the last values" << log_end();
    log_error << log_module("media.decoder") << "Cannot open clip 'intro.mov': file not found" << log_end();
    int32_t android = log_level::android;
    manager_->log("Tablet 'FOH' connected", android, "remote", timing::date_time::now());
    logs_->refresh_display();
    EXPECT_TRUE(recent_errors_shown());
    // Frames on the test clock, so that the fades of the shown parts end.
    for (int i = 0; i < 4; ++i) {
        now_ += 200;
        ui_->draw();
    }

    ::vesk::test::temp_dir folder;
    const auto written = ui_->save_screenshots(false, folder.path().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("Logs.png"), std::string::npos);
    VESK_REQUIRE_TOOL(::vesk::test::missing_program("/usr/bin/convert", "imagemagick"));
    // Not blank: the picture holds many colours and its brightness varies.
    const std::string colours = ::vesk::test::command_output("/usr/bin/identify -format '%k' '" + written[0] + "'");
    EXPECT_GT(std::stoi(colours), 20) << colours;
    const std::string deviation = ::vesk::test::command_output(
        "/usr/bin/convert '" + written[0] + "' -colorspace Gray -format '%[fx:standard_deviation]' info:");
    EXPECT_GT(std::stod(deviation), 0.02) << deviation;
    if (const char* keep = std::getenv("VESK_KEEP_SCREENSHOT"))
        ::vesk::test::run_command("cp '" + written[0] + "' '" + std::string(keep) + "'");
}

} // namespace vesk::vglui::test
