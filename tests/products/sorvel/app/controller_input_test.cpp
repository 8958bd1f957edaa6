// The controller's input and start-up rules without a window: the "Global" shortcut table and its texts, the
// lock and sleep gate (left Alt and left Shift only), the device modules' order in the I/O registry, the OBJ
// path of a produced model, and the mouse messages and records.

#include "events_test_support.h"

#include "products/sorvel/app/io_module_registry.h"
#include "products/sorvel/app/keyboard_input.h"
#include "products/sorvel/app/keyboard_shortcut.h"
#include "products/sorvel/app/mouse_input.h"
#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_model.h"
#include "tests/support/gl_test_support.h"
#include "vesk/gl/gl_window_messages.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvel {
namespace {

namespace gl = vesk::gl;
namespace vglui = vesk::vglui;

TEST(keyboard_shortcut_table, rows_and_texts_are_the_global_table)
{
    const std::vector<keyboard_shortcut>& table = global_shortcut_table();
    ASSERT_EQ(table.size(), 55u);
    for (const keyboard_shortcut& row : table) {
        EXPECT_EQ(row.group, "Global") << row.description;
        EXPECT_EQ(row.key_state_mask, 2u) << row.description; // first press only
        EXPECT_TRUE(row.key_name.empty()) << row.description;
        EXPECT_EQ(row.active_while_typing, row.description == "Show/Hide UI") << row.description;
    }
    struct text_case {
        const char* description;
        int32_t command;
        const char* text;
    };
    const text_case cases[] = {
        {"Show/Hide UI", 16, "Tab"},
        {"Select Next UI Container", 17, "Ctrl+Shift+Tab"},
        {"Show Console", 10003065, "Ctrl+Shift+Alt+H"},
        {"Save Incremental", 130001013, "Ctrl+Alt+S"},
        {"Load Project...", 130001005, "Ctrl+Shift+L"},
        {"Synchronize All Servers", 130001001, "Ctrl+Enter"},
        {"Toggle Canvas View", 130004504, "F11"},
        {"Gather All Windows in UI", 20, "F3"},
        {"Show Advanced Options Menu", 120215000, "Ctrl+Shift+Alt+F7"},
        {"Save Workspace 4", 130005009, "Ctrl+Alt+8"},
        {"Dravo Workflow", 130001508, "Shift+Alt+C"},
    };
    for (const text_case& expected : cases) {
        const auto row = std::find_if(table.begin(), table.end(), [&](const keyboard_shortcut& r) {
            return r.description == expected.description && r.command_id == expected.command;
        });
        ASSERT_NE(row, table.end()) << expected.description;
        EXPECT_EQ(row->display_text(), expected.text) << expected.description;
        EXPECT_EQ(row->to_toolkit().to_string(), expected.text) << expected.description;
    }
    // The keypad row of "Reset UI Pan/Zoom" and the three "Play/Pause" keys.
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const auto& r) { return r.command_id == 10003064; }), 3);
    EXPECT_EQ(table[39].display_text(), "Alt+NUM 0");
    // No two rows share keys and modifiers: none replaces another when registered.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].to_toolkit().same_shortcut(table[j].to_toolkit()))
                << table[i].description << " / " << table[j].description;
}

TEST(keyboard_lock_gate, lock_and_sleep_need_ctrl_left_alt_and_left_shift)
{
    constexpr int32_t f11 = gl::vk_f11;
    constexpr int32_t f12 = gl::vk_f1 + 11;
    const lock_keys_state left{true, true, true};
    const lock_keys_state right_alt{true, false, true};   // Ctrl + right Alt + left Shift
    const lock_keys_state right_shift{true, true, false}; // Ctrl + left Alt + right Shift
    struct gate_case {
        const char* what;
        uint32_t message;
        int32_t key;
        int32_t mode;
        lock_keys_state held;
        int32_t request;
        bool pass;
    };
    const gate_case cases[] = {
        {"F11 locks", gl::wm_keydown, f11, 0, left, 2, false},
        {"F11 unlocks", gl::wm_keydown, f11, 2, left, 0, false},
        {"F11 locks from sleep", gl::wm_keydown, f11, 1, left, 2, false},
        {"F12 sleeps", gl::wm_keydown, f12, 0, left, 1, false},
        {"F12 wakes", gl::wm_keydown, f12, 1, left, 0, false},
        {"F12 does not unlock", gl::wm_keydown, f12, 2, left, -1, false},
        {"right Alt does not lock", gl::wm_keydown, f11, 0, right_alt, -1, true},
        {"right Shift does not sleep", gl::wm_keydown, f12, 0, right_shift, -1, true},
        {"right Alt does not unlock", gl::wm_keydown, f11, 2, right_alt, -1, false},
        {"right Shift does not wake", gl::wm_keydown, f12, 1, right_shift, -1, false},
        {"the release is no request", gl::wm_keyup, f11, 0, left, -1, true},
        {"locked drops keys", gl::wm_keydown, 'A', 2, {}, -1, false},
        {"locked drops characters", gl::wm_char, 'a', 2, {}, -1, false},
        {"asleep drops keys", gl::wm_keydown, 'A', 1, {}, -1, false},
        {"unlocked passes", gl::wm_syskeydown, 'S', 0, {false, true, false}, -1, true},
    };
    for (const gate_case& c : cases) {
        const key_gate gate = gate_key_message(c.message, c.key, c.mode, c.held);
        EXPECT_EQ(gate.lock_request, c.request) << c.what;
        EXPECT_EQ(gate.pass, c.pass) << c.what;
    }
}

// A device module standing in for a subsystem's manager: it notes its turn.
class recording_module : public io_module {
public:
    recording_module(std::string name, std::vector<std::string>& turns) : name_(std::move(name)), turns_(turns) {}
    std::string module_name() const override { return name_; }
    void update() override { turns_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& turns_;
};

class controller_start_up_test : public vesk::test::gl_test {
protected:
    void SetUp() override
    {
        vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        ui_ = vglui::vglui_interface::instance();
        vglui::item_host::install(ui_);
        model_ = std::make_unique<sorvel_model>(events_test::loopback_model_settings("node-a"));
        controller_.attach_model(model_.get());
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

    events_test::loopback_adapters adapters_;
    vglui::vglui_interface* ui_ = nullptr;
    std::unique_ptr<sorvel_model> model_;
    sorvel_controller controller_;
};

TEST_F(controller_start_up_test, hooks_run_in_start_up_order_and_modules_update_in_key_order)
{
    std::vector<std::string> steps;
    std::vector<std::string> turns;
    std::vector<std::unique_ptr<recording_module>> modules;
    startup_hooks hooks;
    auto note = [&steps](const std::string& name) { return [&steps, name](auto&&...) { steps.push_back(name); }; };
    hooks.timeline_ui = note("timeline");
    hooks.connect_structured_light_models = [&steps](startup_hooks::model_callback) {
        steps.push_back("structured light");
        return startup_hooks::token();
    };
    hooks.device_module = [&](const io_module_slot& slot) {
        modules.push_back(std::make_unique<recording_module>(slot.name, turns));
        return modules.back().get();
    };
    hooks.add_show_identifier = [&steps](int32_t id) { steps.push_back("show id " + std::to_string(id)); };
    hooks.mapping_manager_panel = note("mapping");
    hooks.io_manager_panel = note("io manager");
    hooks.connect_scene_editor_models = [&steps](startup_hooks::model_callback) {
        steps.push_back("scene editor models");
        return startup_hooks::token();
    };
    hooks.scene_editor_ui = note("scene editor ui");
    hooks.application_panels = note("application panels");
    hooks.colour_correction_panel = note("colour correction");
    hooks.cue_editor_panel = note("cue editor");
    hooks.shortcut_keys_window = note("shortcut keys");
    hooks.input_session_panel = note("input session");
    controller_.set_startup_hooks(std::move(hooks));
    controller_.init();

    const std::vector<std::string> expected_steps = {"timeline",        "structured light",   "show id 10152010",
                                                     "mapping",         "io manager",         "scene editor models",
                                                     "scene editor ui", "application panels", "colour correction",
                                                     "cue editor",      "show id 71000",      "shortcut keys",
                                                     "input session"};
    EXPECT_EQ(steps, expected_steps);

    model_->timer_update();
    const std::vector<std::string> update_order = {"MIDI interface",
                                                   "DMX manager",
                                                   "network message interface",
                                                   "input device manager",
                                                   "audio device manager",
                                                   "audio analysis interface",
                                                   "Varnix tracking interface",
                                                   "matrix switcher device manager",
                                                   "projector device manager",
                                                   "network switch interface",
                                                   "Telumbra beacon manager",
                                                   "light sensors",
                                                   "Oculus Rift module",
                                                   "HTC Vive module",
                                                   "DirectInput module",
                                                   "OSC interface",
                                                   "depth sensor manager",
                                                   "network mapping"};
    EXPECT_EQ(turns, update_order);

    // Added once: a second start-up registers nothing new; a module under a taken key is refused.
    controller_.create_managers();
    EXPECT_EQ(model_->io_modules().modules().size(), 18u);
    recording_module intruder("intruder", turns);
    EXPECT_FALSE(model_->io_modules().add_module(&intruder, 2000));
    EXPECT_FALSE(model_->io_modules().add_module(modules.front().get(), 1));
    EXPECT_TRUE(keyboard_mappable_module::exists());
    EXPECT_EQ(keyboard_mappable_module::instance()->mappable_name(), "Keyboard");

    // A module's event reaches the model's handler: the lock event of a device changes the lock mode.
    vglui::event lock(vglui::event_button_pressed, interface_lock::event_id, interface_lock::sleep);
    modules.front()->raise_event(lock);
    EXPECT_EQ(model_->interface_lock_mode(), interface_lock::sleep);
    for (const auto& module : modules)
        model_->io_modules().remove_module(module.get());
}

TEST_F(controller_start_up_test, a_produced_model_is_written_inside_the_models_folder_only)
{
    std::vector<std::string> written;
    std::vector<vglui::event> media_events;
    startup_hooks hooks;
    hooks.export_obj = [&written](const produced_model&, const std::string& path) {
        written.push_back(path);
        return true;
    };
    hooks.media_event_id = [] { return 4242; };
    controller_.set_startup_hooks(std::move(hooks));
    ui_->set_event_handler([&media_events](const vglui::event& value) { media_events.push_back(value); });

    struct name_case {
        const char* name;
        const char* path; // "" refused
    };
    const name_case cases[] = {
        {"stage_left", "/project/models/stage_left"},
        {"scan 2.obj", "/project/models/scan 2.obj"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"../../etc/passwd", ""},
        {"sub/model", ""},
        {"/tmp/model", ""},
        {"..\\outside", ""},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(sorvel_controller::model_obj_path("/project/models/", c.name), c.path) << c.name;
        written.clear();
        media_events.clear();
        controller_.on_model_produced({c.name, {}}, "/project/models/");
        if (std::string(c.path).empty()) {
            EXPECT_TRUE(written.empty()) << c.name;
            EXPECT_TRUE(media_events.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(written.size(), 1u) << c.name;
        EXPECT_EQ(written[0], c.path);
        ASSERT_EQ(media_events.size(), 1u) << c.name;
        EXPECT_EQ(media_events[0].id, 4242);
        EXPECT_TRUE(media_events[0].external_trigger);
        EXPECT_EQ(media_events[0].s_value, c.path);
    }
}

TEST_F(controller_start_up_test, while_a_field_is_typed_in_only_show_hide_ui_fires_and_no_key_reaches_the_mappings)
{
    controller_.init();
    controller_.set_lock_keys_reader([] { return lock_keys_state{}; });
    std::vector<int32_t> raised;
    controller_.set_event_tap([&raised](const vglui::event& value) { raised.push_back(value.id); });
    keyboard_mappable_module* keyboard = keyboard_mappable_module::instance();
    auto press = [this](int32_t key) {
        controller_.handle_key_message(gl::wm_keydown, gl::wparam_t(key));
        controller_.handle_key_message(gl::wm_keyup, gl::wparam_t(key));
    };

    // Nothing typed: F9 is no shortcut and becomes a mapping input (press and release); F11 is one.
    uint64_t inputs = keyboard->key_input_count();
    press(gl::vk_f1 + 8);
    EXPECT_EQ(keyboard->key_input_count(), inputs + 2);
    press(gl::vk_f11);
    EXPECT_EQ(raised, (std::vector<int32_t>{130004504}));

    auto* panel = new vglui::widget("Typing", 990002, true, true, false);
    auto* field = new vglui::label("name", 990003);
    field->set_editable(true);
    panel->insert_item(field);
    ui_->insert_container(panel);
    ui_->set_focus(field);
    field->set_editing(true);
    ASSERT_TRUE(field->editing());
    raised.clear();
    inputs = keyboard->key_input_count();
    press(gl::vk_f11);    // another shortcut: the field keeps the key
    press(gl::vk_f1 + 8); // no shortcut: the field keeps it, the mappings never see it
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(keyboard->key_input_count(), inputs);
    // Tab held: "Show/Hide UI" once, and the field is not given the repeats.
    controller_.handle_key_message(gl::wm_keydown, gl::vk_tab);
    controller_.handle_key_message(gl::wm_keydown, gl::vk_tab);
    controller_.handle_key_message(gl::wm_keyup, gl::vk_tab);
    EXPECT_EQ(raised, (std::vector<int32_t>{16}));
    EXPECT_EQ(keyboard->key_input_count(), inputs);
}

TEST(mouse_input, messages_become_one_toolkit_call_each)
{
    using kind = mouse_call::kind;
    const gl::lparam_t at = gl::make_lparam(30, -4);
    struct message_case {
        const char* what;
        uint32_t message;
        gl::wparam_t wparam;
        kind expected;
        int32_t button, state, x, y;
    };
    const message_case cases[] = {
        {"left press", gl::wm_lbuttondown, 0, kind::dispatch, 0, 0, 30, -4},
        {"left release", gl::wm_lbuttonup, 0, kind::dispatch, 0, 1, 30, -4},
        {"double click", gl::wm_lbuttondblclk, 0, kind::dispatch, 0, 4, 30, -4},
        {"middle press", gl::wm_mbuttondown, 0, kind::dispatch, 1, 0, 30, -4},
        {"right release", gl::wm_rbuttonup, 0, kind::dispatch, 2, 1, 30, -4},
        {"wheel away", gl::wm_mousewheel, gl::make_wheel_wparam(120, 0), kind::dispatch, 1, 5, 20, -24},
        {"wheel towards the user", gl::wm_mousewheel, gl::make_wheel_wparam(-120, 0), kind::dispatch, 1, 6, 20, -24},
        {"drag", gl::wm_mousemove, gl::mk_rbutton, kind::dispatch, -1, -1, 30, -4},
        {"move", gl::wm_mousemove, 0, kind::move, -1, -1, 30, -4},
        {"hover", gl::wm_mousehover, 0, kind::none, -1, -1, 30, -4},
    };
    for (const message_case& c : cases) {
        const mouse_call call = translate_mouse_message(c.message, c.wparam, at, 10, 20);
        EXPECT_EQ(call.what, c.expected) << c.what;
        if (c.expected != kind::dispatch)
            continue;
        EXPECT_EQ(call.button, c.button) << c.what;
        EXPECT_EQ(call.state, c.state) << c.what;
        EXPECT_EQ(call.x, c.x) << c.what;
        EXPECT_EQ(call.y, c.y) << c.what;
    }
}

TEST(mouse_input, records_are_redirected_then_dispatched_to_their_block)
{
    vglui::mouse_data drop(900, 10, 1000, 500, 0, 1, mouse_items::canvas_view, "", false, false, false, false);
    vglui::mouse_data split = drop;
    redirect_mouse_data(split, 5, {});
    EXPECT_EQ(split.mouse_item_id, mouse_items::scene_view);
    EXPECT_EQ(split.mouse_x, 400);
    EXPECT_EQ(split.mouse_width, 500);
    EXPECT_TRUE(split.mouse_ctrl_down);
    vglui::mouse_data full = drop;
    redirect_mouse_data(full, 1, {});
    EXPECT_EQ(full, drop);
    auto media_types = [](int32_t index) { return index == 3 ? 2 : (index == 0 ? 1 : -1); };
    for (const auto& [text, redirected] : std::vector<std::pair<std::string, bool>>{
             {"3", true}, {"0", false}, {"x", false}, {"99999999999", false}, {"7", false}}) {
        vglui::mouse_data media(1, 2, 3, 4, 0, 1, mouse_items::show_media_list, text, false, false, false, false);
        redirect_mouse_data(media, 1, media_types);
        EXPECT_EQ(media.mouse_item_id == mouse_items::scene_view, redirected) << text;
    }

    mouse_data_dispatch dispatch;
    uint64_t now = 0;
    dispatch.set_clock([&now] { return now; });
    std::vector<std::string> sent;
    dispatch.set_senders(
        {[&sent](const std::string&) { sent.push_back("mouse"); }, [&sent] { sent.push_back("show"); }});
    dispatch.dispatch(drop); // no item: nobody's block
    vglui::mouse_data show_click(1, 1, 1, 1, 0, 1, 20000500, "", false, false, false, false);
    dispatch.dispatch(show_click);
    EXPECT_EQ(dispatch.unhandled_count(), 1u);
    EXPECT_TRUE(sent.empty());
    bool accepting = true;
    dispatch.set_show_handler([&accepting](const vglui::mouse_data&) { return accepting; });
    dispatch.dispatch(show_click);
    vglui::mouse_data relayed = show_click;
    relayed.mouse_item_id = mouse_items::show_relayed_item;
    dispatch.dispatch(relayed);
    accepting = false;
    dispatch.dispatch(show_click);
    vglui::mouse_data io_click = show_click;
    io_click.mouse_item_id = 10147005;
    dispatch.dispatch(io_click); // unhandled, not sent
    dispatch.set_io_panels_handler([](const vglui::mouse_data&) { return true; });
    dispatch.dispatch(io_click);
    EXPECT_EQ(sent, (std::vector<std::string>{"show", "mouse", "mouse"}));
    EXPECT_EQ(dispatch.unhandled_count(), 2u);
}

} // namespace
} // namespace sorvel
