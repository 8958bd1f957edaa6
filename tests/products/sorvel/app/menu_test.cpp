// The menu component on a real UI toolkit (its own GL context on the test's Xvfb), driven through the
// controller and the model's handler as the running program drives it: the menu tree with its identifiers
// and shortcut texts, an entry chosen with the mouse raising its identifier, the window toggle rule and the
// check marks, the rows of the global menu commands (local and relayed), and refreshes that write values
// without raising a UI event.

#include "events_test_support.h"

#include "products/sorvel/app/panel_wiring.h"
#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/sorvel_vglui_menu.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"
#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"
#include "vesk/gl/gl_window_messages.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/menu_toggle.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/sub_menu_toggle.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel {
namespace {

namespace vglui = vesk::vglui;
using menu = sorvel_vglui_menu;

class menu_test : public vesk::test::gl_test {
protected:
    void SetUp() override
    {
        vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        ui_ = vglui::vglui_interface::instance();
        vglui::item_host::install(ui_);
        ui_->resize(1280, 720);
        // A few "Global" shortcuts, registered before the menus as the controller's start-up does.
        const auto add = [this](int32_t key, bool ctrl, bool alt, bool shift, int32_t id) {
            ui_->add_global_shortcut(vglui::key_shortcut("", "Global", key, ctrl, alt, shift, id, 2, false));
        };
        add(vesk::gl::vk_return, true, false, false, 130001001);
        add('S', false, true, false, 130001501);
        add('L', true, false, true, 130001005);
        add('0', false, true, false, 130004001);
        add(vesk::gl::vk_numpad0, false, true, false, 130004001);
        add('P', true, false, true, 130002015);
        add(vesk::gl::vk_f11, false, false, false, 130004504);
        model_ = std::make_unique<sorvel_model>(events_test::loopback_model_settings("node-a"));
        controller_.attach_model(model_.get());
        controller_.init();
        ui_->process_pending_events();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        model_->set_panels(nullptr);
        model_->set_menu(nullptr);
        controller_.attach_model(nullptr);
        vglui::vglui_interface::destroy();
        vglui::item_host::install(nullptr);
        vesk::test::gl_test::TearDown();
    }

    vglui::menu* bar() const { return dynamic_cast<vglui::menu*>(ui_->menu_bar()); }
    template <class T>
    T* entry(int32_t id) const
    {
        return dynamic_cast<T*>(bar()->get_item(id, 0));
    }
    bool checked(int32_t id) const { return entry<vglui::menu_toggle>(id)->checked(); }
    bool shown(int32_t window) const { return menu::window_visible(window); }

    static vglui::point centre(const vglui::item& it)
    {
        const vglui::point at = it.global_position();
        return {at.x + it.width() / 2, at.y + it.height() / 2};
    }
    // Presses the menu bar's title, slides with the button held over the sub-menus of the path, and releases
    // on its last entry, as a user picks from a menu bar.
    void choose(int32_t title, const std::vector<int32_t>& path)
    {
        ui_->draw();
        const vglui::point start = centre(*bar()->titles().at(size_t(title)));
        ui_->mouse_event(start.x, start.y, vglui::mouse_button::left, vglui::mouse_state::press);
        ui_->process_pending_events();
        vglui::point at = start;
        for (const int32_t id : path) {
            ui_->draw();
            vglui::item* target = bar()->get_item(id, 0);
            ASSERT_NE(target, nullptr) << id;
            at = centre(*target);
            ui_->mouse_event(at.x, at.y, vglui::mouse_button::none, vglui::mouse_state::unset);
            ui_->process_pending_events();
        }
        ui_->mouse_event(at.x, at.y, vglui::mouse_button::left, vglui::mouse_state::release);
        ui_->process_pending_events();
    }
    // A local event as the toolkit delivers it.
    void raise(int32_t id)
    {
        vglui::event value(vglui::event_button_pressed, id);
        controller_.on_ui_event(value);
    }
    // The same event relayed by another server of the cluster.
    void relay(int32_t id, bool b_value)
    {
        vglui::event value(vglui::event_button_pressed, id + sorvel_model::relay_offset);
        value.b_value = b_value;
        model_->process_event(value, {sorvel_model::event_origin::relayed, std::string()});
    }
    // A hidden top-level window of a test's own.
    vglui::widget* window(const std::string& name, int32_t id)
    {
        auto* made = new vglui::widget(name, id, false, true, false, {10, 10});
        ui_->add_container(made);
        made->set_visible(false);
        return made;
    }

    events_test::loopback_adapters adapters_;
    vglui::vglui_interface* ui_ = nullptr;
    std::unique_ptr<sorvel_model> model_;
    sorvel_controller controller_;
};

TEST_F(menu_test, the_menu_tree_has_its_entries_identifiers_kinds_and_shortcut_texts)
{
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->id(), menu::menu_bar_id);
    std::vector<std::string> titles;
    for (const vglui::contextual_menu* drop_down : bar()->menus())
        titles.push_back(drop_down->label());
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "System", "Show", "View", "Help"}));
    ASSERT_NE(ui_->get_status_bar(), nullptr);
    EXPECT_EQ(ui_->get_status_bar()->id(), menu::status_bar_id);
    EXPECT_EQ(ui_->get_status_bar()->section(0)->label(), "Ready");

    // "File": two separators in a row below "Synchronize"; "Advanced" a sub-menu without identifier.
    std::vector<int32_t> file;
    for (const vglui::item* it : bar()->menus()[0]->items_widget()->items())
        file.push_back(it->type() == vglui::type_line ? 0 : it->id());
    EXPECT_EQ(file, (std::vector<int32_t>{130001001, 0, 0, 130001003, 130001005, 0, 130001007, 130001013, 130001008, 0,
                                          276, 0, vglui::invalid_id, 0, 130001010}));
    EXPECT_EQ(bar()->menus()[0]->sub_menus().at(0)->label(), "Advanced");

    struct row {
        int32_t id;
        int32_t type;
        std::string label;
        std::string shortcut;
    };
    const int32_t button = vglui::type_menu_button;
    const int32_t toggle = vglui::type_menu_toggle;
    for (const row& r : std::vector<row>{
             {130001001, button, "Synchronize", "Ctrl+Enter"},
             {130001005, button, "Load Project...", "Ctrl+Shift+L"},
             {350, button, "New Project", ""},
             {273, button, "Restart", ""},
             {130001501, toggle, "Settings", "Alt+S"},
             {130002501, toggle, "Output Control", "Alt+O"},
             {130003501, toggle, "Logs", "Alt+L"},
             // Ctrl+Shift+P opens the profiler through another identifier: the entry shows nothing.
             {130003502, toggle, "Profiler", ""},
             {130002014, toggle, "Screen Mixer", "Shift+Alt+T"},
             {20, button, "Gather all windows", "F3"},
             // Alt+NUM 0 is bound too; the first registered shortcut is shown.
             {130004001, button, "Reset view", "Alt+0"},
             {130004501, toggle, "Full", "F11"},
             {130004505, toggle, "Split inverted", "F11"},
             {130005009, button, "Operation", "Ctrl+Alt+8"},
             {130005010, button, "Reset workspaces", ""},
             {130005505, button, "Online Documentation", ""},
         }) {
        vglui::item* it = bar()->get_item(r.id, 0);
        ASSERT_NE(it, nullptr) << r.id;
        EXPECT_EQ(it->type(), r.type) << r.id;
        EXPECT_EQ(it->label(), r.label) << r.id;
        const std::string shortcut = r.type == button ? static_cast<vglui::menu_button*>(it)->shortcut_text()
                                                      : static_cast<vglui::menu_toggle*>(it)->shortcut_text();
        EXPECT_EQ(shortcut, r.shortcut) << r.id;
        if (r.type == toggle) {
            EXPECT_FALSE(static_cast<vglui::menu_toggle*>(it)->checked()) << r.id;
        }
    }
}

TEST_F(menu_test, identifiers_fall_in_their_menus_blocks)
{
    for (const auto& [id, block] : std::vector<std::pair<int32_t, int32_t>>{{130000999, 0},
                                                                            {130001000, menu::file_menu_id},
                                                                            {130001499, menu::file_menu_id},
                                                                            {130001500, menu::system_menu_id},
                                                                            {130002015, menu::show_menu_id},
                                                                            {130002504, menu::tools_menu_id},
                                                                            {130003000, 0},
                                                                            {130003499, 0},
                                                                            {130003501, menu::monitoring_menu_id},
                                                                            {130004504, menu::canvas_view_menu_id},
                                                                            {130005010, menu::workspaces_menu_id},
                                                                            {130005999, menu::help_menu_id},
                                                                            {130006000, 0},
                                                                            {20, 0}})
        EXPECT_EQ(menu::menu_of(id), block) << id;
}

TEST_F(menu_test, an_entry_chosen_with_the_mouse_shows_brings_forward_and_hides_its_window)
{
    // "System" > "Network Monitor": the click raises 130001504 and the window opens, ticked.
    ASSERT_NE(menu::window(menu::network_monitor_id), nullptr);
    choose(1, {130001504});
    EXPECT_TRUE(shown(menu::network_monitor_id));
    EXPECT_TRUE(checked(130001504));

    // Covered by the Logs window (its shortcut's event): the entry brings it forward.
    raise(130003501);
    EXPECT_TRUE(shown(menu::logs_window_id));
    EXPECT_TRUE(checked(130003501));
    EXPECT_EQ(ui_->get_top_container(), menu::window(menu::logs_window_id));
    choose(1, {130001504});
    EXPECT_TRUE(shown(menu::network_monitor_id));
    EXPECT_TRUE(checked(130001504));
    EXPECT_EQ(ui_->get_top_container(), menu::window(menu::network_monitor_id));

    // In front: the entry hides it, the mark goes; the Logs window keeps its mark.
    choose(1, {130001504});
    EXPECT_FALSE(shown(menu::network_monitor_id));
    EXPECT_FALSE(checked(130001504));
    EXPECT_TRUE(checked(130003501));
}

TEST_F(menu_test, the_global_menu_commands_rows_local_and_relayed)
{
    window("Output Control", menu::output_control_id);
    window("Settings", menu::settings_window_id);
    // The Undo Stack (Monitoring menu) has an identifier of the Tools block, the Logs entry (Tools menu) one
    // of the Monitoring block: each mark follows its own window.
    raise(130002504);
    EXPECT_TRUE(shown(menu::undo_stack_id));
    EXPECT_TRUE(checked(130002504));
    raise(130003501);
    EXPECT_TRUE(shown(menu::logs_window_id));
    EXPECT_TRUE(checked(130003501));
    EXPECT_TRUE(checked(130002504));

    // Relayed: a Tools window follows the sender's decision, a System window does not move, and the marks
    // are set in both cases.
    raise(130002501);
    EXPECT_TRUE(shown(menu::output_control_id));
    relay(130002501, false);
    EXPECT_FALSE(shown(menu::output_control_id));
    EXPECT_FALSE(checked(130002501));
    relay(130002501, true);
    EXPECT_TRUE(shown(menu::output_control_id));
    menu::show_window(menu::settings_window_id, true);
    relay(130001501, false);
    EXPECT_TRUE(shown(menu::settings_window_id));
    EXPECT_TRUE(checked(130001501));

    // View: reset view and hide all windows, on every server.
    ui_->set_pan(40, 30);
    ui_->set_zoom(2.0f);
    relay(130004001, false);
    EXPECT_EQ(ui_->pan().x, 0);
    EXPECT_EQ(ui_->pan().y, 0);
    EXPECT_FLOAT_EQ(ui_->zoom(), 1.0f);
    raise(130004002);
    EXPECT_FALSE(shown(menu::output_control_id));
    EXPECT_FALSE(shown(menu::logs_window_id));

    // Workspaces, local only: saved with the Logs window open, loaded after it was closed.
    raise(130003501);
    raise(130005006);
    menu::show_window(menu::logs_window_id, false);
    relay(130005001, false);
    EXPECT_FALSE(shown(menu::logs_window_id));
    raise(130005001);
    EXPECT_TRUE(shown(menu::logs_window_id));

    // The File block is the project commands' (routed there: an identifier they do not know is said as theirs),
    // a window whose module does not exist yet is said once, and neither moves a window.
    for (const int32_t id : {130001100, 130001499})
        raise(id);
    EXPECT_EQ(model_->unbuilt_handler_hits().at("project file commands"), 2u);
    raise(130002001);
    EXPECT_EQ(model_->unbuilt_handler_hits().at("window of a module"), 1u);
    EXPECT_FALSE(checked(130002001));

    // Help: the online documentation goes to the desktop's browser when the deployment set an address.
    std::vector<std::vector<std::string>> commands;
    model_->set_system_command_runner([&commands](const std::vector<std::string>& arguments) {
        commands.push_back(arguments);
        return 0;
    });
    raise(130005505);
    EXPECT_TRUE(commands.empty());
    model_->set_documentation_address("https://docs.example.invalid/sorvel");
    raise(130005505);
    relay(130005505, false);
    EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"xdg-open", "https://docs.example.invalid/sorvel"}}));

    // A drop-down that opens raises its menu's own identifier: no command, and the marks are brought up to
    // date with a window closed by other means.
    menu::show_window(menu::network_monitor_id, true);
    for (const int32_t id : {menu::system_menu_id, menu::tools_menu_id, menu::monitoring_menu_id, menu::help_menu_id})
        raise(id);
    EXPECT_TRUE(checked(130001504));
    EXPECT_EQ(model_->unbuilt_handler_hits().at("window of a module"), 1u);
}

TEST_F(menu_test, the_canvas_view_entries_and_f11_cycle_and_tick_the_current_view)
{
    struct row {
        int32_t before;
        int32_t id;
        int32_t after;
    };
    for (const row& r : std::vector<row>{{1, 130004504, 3},
                                         {3, 130004504, 5},
                                         {5, 130004504, 7},
                                         {7, 130004504, 1},
                                         {2, 130004504, 2},
                                         {1, 130004503, 5},
                                         {5, 130004505, 7},
                                         {7, 130004502, 3},
                                         {3, 130004501, 1}}) {
        model_->set_canvas_view_mode(r.before);
        raise(r.id);
        EXPECT_EQ(model_->local_data().ui_options.canvas_mode, r.after) << r.before << " " << r.id;
        for (const auto& [entry_id, mode] : {std::pair{130004501, 1}, {130004502, 3}, {130004503, 5}, {130004505, 7}})
            EXPECT_EQ(checked(entry_id), mode == r.after) << r.before << " " << r.id << " " << entry_id;
    }
    // Relayed, the view stays; the marks follow this server's view.
    model_->set_canvas_view_mode(3);
    relay(130004501, false);
    EXPECT_EQ(model_->local_data().ui_options.canvas_mode, 3);
    EXPECT_TRUE(checked(130004502));
}

TEST_F(menu_test, refreshes_write_the_values_and_raise_no_ui_event)
{
    // The small refreshes' panels, as the settings pages will hold them.
    vglui::widget* network = window("Network", menu::network_page_id);
    for (const int32_t id : {319, 320, 321})
        network->insert_item(new vglui::label("", id));
    vglui::widget* autosave = window("Auto-Save", menu::autosave_panel_id);
    auto* frequency = new vglui::slider("Autosave Frequency", 346, 0.0, 0.0, 60.0);
    auto* enable = new vglui::toggle("Autosave Enable", 345, false);
    autosave->insert_item(frequency);
    autosave->insert_item(enable);
    vglui::widget* panel = window("UI", 301);
    auto* brightness = new vglui::slider("Brightness", 302, 0.0, 0.0, 2.0);
    panel->insert_item(brightness);
    model_->get_data().settings().autosave_frequency = 12.0f;
    model_->get_data().settings().autosave_enable = true;
    ui_->set_global_brightness(0.75f);

    std::vector<int32_t> raised;
    ui_->set_event_handler([&raised](const vglui::event& value) { raised.push_back(value.id); });
    int hooks = 0;
    menu& component = controller_.menu();
    component.hooks().refresh_server_page = [&hooks] { ++hooks; };
    component.hooks().refresh_output_control = [&hooks] { ++hooks; };
    component.refresh_all();
    for (const int32_t id : {8, 15, 317, 344, 1501, 10003008, 10003035, 10003200, 10003300, 120237000, 120310001,
                             120200000, 0, -1, 120215000})
        component.refresh_panel(id);
    ui_->process_pending_events();
    EXPECT_TRUE(raised.empty()) << raised.front();
    EXPECT_EQ(hooks, 4); // each once in the full refresh and once by its identifier

    vesk::socket::network_communication& cluster = model_->get_network_communication();
    EXPECT_EQ(dynamic_cast<vglui::label*>(ui_->get_item(319, vglui::type_label))->item::label(),
              std::to_string(cluster.get_udp_port()));
    EXPECT_EQ(dynamic_cast<vglui::label*>(ui_->get_item(320, vglui::type_label))->item::label(),
              std::to_string(cluster.get_tcp_port()));
    EXPECT_EQ(dynamic_cast<vglui::label*>(ui_->get_item(321, vglui::type_label))->item::label(),
              std::to_string(cluster.get_show_control_port()));
    EXPECT_DOUBLE_EQ(frequency->value(), 12.0);
    EXPECT_TRUE(enable->value());
    EXPECT_DOUBLE_EQ(brightness->value(), 0.75);
}

TEST_F(menu_test, the_sync_page_and_the_frame_rate_combo_take_the_models_values)
{
    vglui::widget* sync = window("Sync", menu::sync_page_id);
    auto* limiter = new vglui::toggle("Enable", 10003206, false);
    auto* rate = new vglui::label("", 10003207);
    sync->insert_item(limiter);
    sync->insert_item(rate);
    vglui::widget* timeline = window("Timeline", menu::timeline_defaults_id);
    auto* rates = new vglui::combo("Frame rate", 10003038);
    for (const int32_t value : {10113742, 10003043, 10003044, 10003045, 10003046, 10003094, 10113743, 10003095})
        rates->insert_item({std::to_string(value), value});
    timeline->insert_item(rates);

    model_->get_data().settings().accurate_vsync = true;
    for (const auto& [fps, text] : std::vector<std::pair<double, std::string>>{{60.0, "60"}, {59.94, "59.94"}}) {
        model_->get_data().settings().vsync_fps = fps;
        controller_.menu().refresh_panel(menu::sync_page_id);
        EXPECT_TRUE(limiter->value());
        EXPECT_EQ(rate->item::label(), text);
    }

    for (const auto& [rate_times_1000, entry] : std::vector<std::pair<int32_t, int32_t>>{{23976, 10113742},
                                                                                         {24000, 10003043},
                                                                                         {25000, 10003044},
                                                                                         {29970, 10003045},
                                                                                         {30000, 10003046},
                                                                                         {50000, 10003094},
                                                                                         {59940, 10113743},
                                                                                         {60000, 10003095}}) {
        controller_.menu().refresh_frame_rate(rate_times_1000);
        EXPECT_EQ(rates->get_selected_value(), entry) << rate_times_1000;
    }
    // Another rate leaves the previous entry.
    controller_.menu().refresh_frame_rate(48000);
    EXPECT_EQ(rates->get_selected_value(), 10003095);
}

TEST_F(menu_test, the_title_names_the_mode_the_project_and_the_address)
{
    const std::string rest =
        " - " + model_->get_current_project() + " - " + model_->get_network_communication().get_own_address();
    for (const auto& [mode, title] : std::vector<std::pair<int32_t, std::string>>{{0, "Sorvel Controller"},
                                                                                  {1, "Sorvel Display Master"},
                                                                                  {2, "Sorvel Display"},
                                                                                  {3, "Sorvel Corvax"},
                                                                                  {7, ""}}) {
        model_->local_data().sorvel_type = mode;
        controller_.menu().refresh_title();
        EXPECT_EQ(bar()->label(), title + rest) << mode;
    }
}

} // namespace
} // namespace sorvel
