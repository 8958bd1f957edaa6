#include "products/sorvel/app/sorvel_controller.h"

#include "products/sorvel/app/keyboard_shortcut.h"
#include "products/sorvel/app/mouse_input.h"
#include "products/sorvel/app/panel_wiring.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/assert.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/mouse_data.h"
#include "vesk/gl/ui/vglui/mouse_data_xml.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/system/atomic_file_writer.h"
#include "vesk/system/compression.h"
#include "vesk/system/path_text.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace sorvel {

using vesk::log_end;
using vesk::log_error;
using vesk::log_module;

namespace vglui = vesk::vglui;

namespace sorvel_controller_detail {

// The controller's own settings events (the "General" settings page).
constexpr int32_t controller_snap_distance_event = 292;
constexpr int32_t controller_brightness_event = 302;
constexpr int32_t controller_opacity_event = 303;
constexpr int32_t controller_display_scale_event = 337;
constexpr int32_t controller_text_color_event = 309;
constexpr int32_t controller_text_color_result_event = 310;

void controller_missing_file_line(const std::string& path)
{
    std::cout << "error: \nunable to find file : " << path << std::endl;
}

// The device modules said once each as missing (the log names them the first time only).
std::vector<std::string>& missing_modules_said()
{
    static std::vector<std::string> said;
    return said;
}

} // namespace sorvel_controller_detail

using namespace sorvel_controller_detail;

sorvel_controller::sorvel_controller() = default;

sorvel_controller::~sorvel_controller()
{
    // The model routes to the panels until they go.
    if (model_ && model_->get_panels() == &menu_.panels())
        model_->set_panels(nullptr);
    calibration_model_token_.reset();
    scene_model_token_.reset();
    if (model_ && model_->get_menu() == &menu_)
        model_->set_menu(nullptr);
    model_ = nullptr;
    application_ = nullptr;
}

void sorvel_controller::attach_model(sorvel_model* model)
{
    model_ = model;
}

void sorvel_controller::set_application(views* application)
{
    application_ = application;
}

void sorvel_controller::init()
{
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    // The shortcuts, the highlight colours, the toolkit's callbacks.
    register_global_shortcuts();
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    ui->set_color_factors(0, {0.9333, 0.1529, 0.1568, 1.0});
    ui->set_color_factors(1, {1.0, 0.4156, 0.2235, 1.0});
    ui->set_event_handler([this](const vglui::event& value) { on_ui_event(value); });
    ui->set_mouse_listener([this](const vglui::mouse_data& data) { on_mouse_data(data); });
    ui->set_value_resolver([this](vglui::event& value) { return model_ && model_->query_event_value(value); });
    // The show's timeline UI.
    if (hooks_.timeline_ui)
        hooks_.timeline_ui(timeline_id_base);
    // The structured-light engine's models, written into the project's models folder.
    const std::string models_folder = vesk::directory_manager::instance()->get_directory(vesk::models_directory);
    const startup_hooks::model_callback model_callback = [this, models_folder](const produced_model& produced) {
        on_model_produced(produced, models_folder);
    };
    if (hooks_.connect_structured_light_models)
        calibration_model_token_ = hooks_.connect_structured_light_models(model_callback);
    // The device modules.
    create_managers();
    // The Mapping Manager and I/O Manager panels.
    if (hooks_.mapping_manager_panel)
        hooks_.mapping_manager_panel(mapping_manager_id);
    if (hooks_.io_manager_panel)
        hooks_.io_manager_panel(io_manager_id_base);
    // The scene editor's models and its UI; its "3D Scene" window starts at x = 150.
    if (hooks_.connect_scene_editor_models)
        scene_model_token_ = hooks_.connect_scene_editor_models(model_callback);
    if (hooks_.scene_editor_ui) {
        hooks_.scene_editor_ui(scene_editor_id_base, {71100023, 71100024});
        if (vglui::container* scene = ui->get_container(scene_editor_window_id))
            scene->set_position({150, scene->position().y});
    }
    // The menu's application panels (the Undo Stack among those built so far), then those of later modules.
    menu_.set_model(model_);
    menu_.build_application_panels();
    model_->set_panels(&menu_.panels());
    model_->set_menu(&menu_);
    if (hooks_.application_panels)
        hooks_.application_panels();
    // Colour correction and the cue editor (each hides its panel), then the show's cue identifier.
    if (hooks_.colour_correction_panel)
        hooks_.colour_correction_panel(colour_correction_id_base);
    if (hooks_.cue_editor_panel)
        hooks_.cue_editor_panel(cue_editor_id_base);
    if (hooks_.add_show_identifier)
        hooks_.add_show_identifier(show_cue_identifier);
    // The Shortcut Keys window and the input-session panel.
    if (hooks_.shortcut_keys_window)
        hooks_.shortcut_keys_window();
    if (hooks_.input_session_panel)
        hooks_.input_session_panel(input_session_id_base);
    // Every top-level container starts hidden; the saved layout shows what the user had open.
    for (vglui::container* window : ui->containers())
        window->set_visible(false);
}

void sorvel_controller::register_global_shortcuts()
{
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    for (const keyboard_shortcut& record : global_shortcut_table())
        ui->add_global_shortcut(record.to_toolkit());
}

void sorvel_controller::create_managers()
{
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    io_module_registry& registry = model_->io_modules();
    sorvel_model* model = model_;
    registry.set_event_sink([model](vglui::event& value) { model->on_event(value); });
    for (const io_module_slot& slot : device_module_slots()) {
        if (slot.order_key == 4000 && hooks_.add_show_identifier)
            hooks_.add_show_identifier(show_device_identifier); // after the capture devices, as the show expects
        io_module* module = hooks_.device_module ? hooks_.device_module(slot) : nullptr;
        if (module == nullptr) {
            auto& said = missing_modules_said();
            if (std::find(said.begin(), said.end(), slot.name) == said.end()) {
                said.push_back(slot.name);
                vesk::log_info << log_module("sorvel") << "The " << slot.name
                               << " is not part of this version; its devices are not available." << log_end();
            }
            continue;
        }
        registry.add_module(module, slot.order_key);
    }
    // Created, not registered: the keyboard reaches it from the key handler.
    keyboard_mappable_module::instance();
}

std::string sorvel_controller::model_obj_path(const std::string& models_folder, const std::string& model_name)
{
    if (model_name.empty() || model_name == "." || model_name == ".." ||
        model_name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return std::string();
    return vesk::system::path_text::make_path(models_folder, model_name);
}

void sorvel_controller::on_model_produced(const produced_model& produced, const std::string& models_folder)
{
    const std::string path = model_obj_path(models_folder, produced.name);
    if (path.empty()) {
        log_error << log_module("sorvel") << "The 3D model \"" << produced.name
                  << "\" was not exported: its name is not a plain file name (it is empty, \".\", \"..\" or holds "
                     "a path separator). Rename the model and produce it again."
                  << log_end();
        return;
    }
    if (!hooks_.export_obj) {
        log_error << log_module("sorvel") << "The 3D model \"" << produced.name
                  << "\" was not exported: this version has no OBJ exporter." << log_end();
        return;
    }
    hooks_.export_obj(produced, path);
    const int32_t media_event = hooks_.media_event_id ? hooks_.media_event_id() : -1;
    if (media_event > 0) {
        vglui::event imported(vglui::event_button_pressed, media_event);
        imported.external_trigger = true;
        imported.s_value = path;
        vglui::vglui_interface::instance()->send_event(imported);
    }
}

void sorvel_controller::set_ui_visible(bool shown)
{
    ui_shown_ = shown;
    vglui::vglui_interface::instance()->set_shown(shown);
}

void sorvel_controller::update()
{
    menu_.update_frame();
    if (model_)
        model_->update_broadcasts();
    // The joystick camera navigation runs here once the scene editor's camera exists.
}

void sorvel_controller::update_vglui(int32_t id)
{
    // (The scene editor's refresh (120000000) and the input-session panels' (120500000) come first here once
    // they exist.)
    if (menu_.is_built())
        menu_.refresh_panel(id);
}

void sorvel_controller::update_vglui()
{
    if (menu_.is_built())
        menu_.refresh_all();
    // (Then the scene editor's and the input-session panels' refreshes, once they exist.)
}

void sorvel_controller::vglui_load_workspace(int32_t slot)
{
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    if (ui->is_shown())
        ui->load_workspace(slot);
}

void sorvel_controller::vglui_save_workspace(int32_t slot)
{
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    if (ui->is_shown())
        ui->save_workspace(slot);
}

bool sorvel_controller::load_ui(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        controller_missing_file_line(path);
        return false;
    }
    vglui::vglui_interface::instance()->read_state(in);
    if (in.bad()) {
        log_error << log_module("sorvel") << "The UI layout file \"" << path
                  << "\" could not be read to its end; the layout read so far is kept. Save the layout again to "
                     "replace the file."
                  << log_end();
        return false;
    }
    return true;
}

bool sorvel_controller::save_ui(const std::string& path)
{
    vesk::system::atomic_file_writer writer(path);
    if (!writer.open()) {
        controller_missing_file_line(path);
        return false;
    }
    std::ostringstream text;
    vglui::vglui_interface::instance()->write_state(text);
    const std::string content = text.str();
    const bool written = std::fwrite(content.data(), 1, content.size(), writer.file()) == content.size();
    if (!written || !writer.commit()) {
        log_error << log_module("sorvel") << "The UI layout could not be saved to \"" << path << "\" ("
                  << (written ? writer.error() : std::string("short write"))
                  << "); the previous file is unchanged. Check the free space and the folder's permissions."
                  << log_end();
        return false;
    }
    return true;
}

std::string sorvel_controller::get_ui_data(const std::vector<int32_t>& container_ids)
{
    std::stringstream text;
    vglui::vglui_interface::instance()->write_interface(text, container_ids);
    std::string compressed;
    const int result = vesk::system::zlib_utils::compress(text, compressed, 1);
    if (result != 0) {
        log_error << log_module("sorvel") << "The UI state for the remote clients could not be compressed (zlib "
                  << result << "); nothing is sent to them." << log_end();
        return std::string();
    }
    return "<vglui_save> " + std::to_string(compressed.size()) + " " + compressed;
}

void sorvel_controller::handle_key_message(uint32_t message, vesk::gl::wparam_t wparam)
{
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    const int32_t key = static_cast<int32_t>(wparam);
    const lock_keys_state held = lock_keys_reader_ ? lock_keys_reader_() : read_lock_keys();
    const key_gate gate = gate_key_message(message, key, model_->interface_lock_mode(), held);
    if (gate.lock_request >= 0) {
        vglui::event lock(vglui::event_button_pressed, interface_lock::event_id, gate.lock_request);
        send_to_model(lock);
        return;
    }
    if (!gate.pass)
        return;
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    if (message == vesk::gl::wm_char) {
        ui->char_event(static_cast<char>(wparam));
        return;
    }
    bool down = false;
    if (message == vesk::gl::wm_keydown || message == vesk::gl::wm_syskeydown)
        down = true;
    else if (message != vesk::gl::wm_keyup && message != vesk::gl::wm_syskeyup)
        return;
    // A text field takes every key while it edits; the shortcuts active while typing go first.
    if (fire_typing_shortcut(key, down))
        return;
    const bool typing = text_input_active();
    if (ui->key_event(key, down ? vesk::gl::key_action::down : vesk::gl::key_action::up))
        return;
    if (typing || text_input_active())
        return;
    keyboard_mappable_module::instance()->key_input(key, down ? key_actions::press : key_actions::release,
                                                    ui->key_modifiers());
}

bool sorvel_controller::text_input_active() const
{
    if (!vglui::vglui_interface::exists())
        return false;
    const auto* field = dynamic_cast<const vglui::label*>(vglui::vglui_interface::instance()->focused_item());
    return field != nullptr && field->editable() && field->editing();
}

bool sorvel_controller::fire_typing_shortcut(int32_t key, bool key_down)
{
    // The key state as the toolkit counts it: first press, auto-repeat (the same key down again), release.
    const bool first_press = key_down && !(typing_key_held_ && typing_last_key_ == key);
    const bool repeat = key_down && !first_press;
    typing_key_held_ = key_down;
    typing_last_key_ = key;
    if (!text_input_active())
        return false;
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    const vesk::system::key_modifiers_state modifiers = ui->key_modifiers();
    const uint32_t state_bit = key_down ? (repeat ? 1u << 2 : 1u << 1) : 1u << 3;
    for (const keyboard_shortcut& record : global_shortcut_table()) {
        if (!record.active_while_typing || !record.same_keys(key, modifiers.ctrl, modifiers.alt, modifiers.shift))
            continue;
        if ((record.key_state_mask & state_bit) == 0)
            return true; // the shortcut's key: not for the text field, not again for this press
        vglui::event raised;
        raised.event_type = vglui::event_shortcut_key;
        raised.id = record.command_id;
        raised.i_value = key;
        raised.a_data = modifiers.ctrl ? 1.0 : 0.0;
        raised.b_data = modifiers.alt ? 1.0 : 0.0;
        raised.c_data = modifiers.shift ? 1.0 : 0.0;
        raised.key_modifiers = modifiers;
        ui->post_event(raised);
        ui->process_pending_events();
        return true;
    }
    return false;
}

void sorvel_controller::handle_mouse_message(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam,
                                             int32_t client_width, int32_t client_height, int32_t window_left,
                                             int32_t window_top)
{
    // The client size is part of the message as the dialogs forward it; the toolkit knows its own.
    (void)client_width;
    (void)client_height;
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    const int32_t lock_mode = model_->interface_lock_mode();
    if (lock_mode == interface_lock::sleep || lock_mode == interface_lock::locked)
        return;
    // (Recorded mouse input being replayed by the input-session module also stops it here once it exists.)
    const mouse_call call = translate_mouse_message(message, wparam, lparam, window_left, window_top);
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    if (call.what == mouse_call::kind::dispatch)
        ui->mouse_event(call.x, call.y, static_cast<vglui::mouse_button>(call.button),
                        static_cast<vglui::mouse_state>(call.state));
    else if (call.what == mouse_call::kind::move)
        ui->update_mouse(call.x, call.y);
}

void sorvel_controller::on_ui_event(const vglui::event& value)
{
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    switch (value.id) {
    case controller_snap_distance_event: ui->set_snap_distance(static_cast<int32_t>(value.d_value)); break;
    case controller_brightness_event: ui->set_global_brightness(static_cast<float>(value.d_value)); break;
    case controller_opacity_event: ui->set_opacity(std::clamp(static_cast<float>(value.d_value), 0.0f, 1.0f)); break;
    case controller_display_scale_event: ui->set_scale(static_cast<float>(value.d_value)); break;
    case controller_text_color_event:
        ui->show_color_picker("Text Color", ui->ui_color(), controller_text_color_result_event, std::string());
        break;
    case controller_text_color_result_event: {
        vglui::rgba colour = ui->ui_color();
        colour[0] = value.a_data;
        colour[1] = value.b_data;
        colour[2] = value.c_data;
        ui->set_ui_color(colour);
        break;
    }
    default: break;
    }
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    vglui::event copy = value;
    send_to_model(copy);
}

void sorvel_controller::send_to_model(vglui::event& value)
{
    if (event_tap_)
        event_tap_(value);
    model_->on_event(value);
}

void sorvel_controller::on_mouse_data(const vglui::mouse_data& data)
{
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    vglui::mouse_data record = data;
    // (The show's media list answers the media types once the show exists: no entry has one yet.)
    redirect_mouse_data(record, model_->local_data().ui_options.canvas_mode, {});
    model_->on_mouse_data(record);
}

} // namespace sorvel
