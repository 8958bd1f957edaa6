#include "products/sorvel/app/sorvel_controller.h"

#include "products/sorvel/app/panel_wiring.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/mouse_data.h"
#include "vesk/gl/ui/vglui/mouse_data_xml.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/system/atomic_file_writer.h"
#include "vesk/system/compression.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace sorvel {

using vesk::log_end;
using vesk::log_error;
using vesk::log_module;

namespace vglui = vesk::vglui;

namespace {

// The controller's own settings events (the "General" settings page).
constexpr int32_t controller_snap_distance_event = 292;
constexpr int32_t controller_brightness_event = 302;
constexpr int32_t controller_opacity_event = 303;
constexpr int32_t controller_display_scale_event = 337;
constexpr int32_t controller_text_color_event = 309;
constexpr int32_t controller_text_color_result_event = 310;
constexpr int32_t controller_interface_lock_event = 10003024;
// The canvas view's mouse records and the show's media list, redirected to the scene editor's 3D view.
constexpr int32_t controller_canvas_item = vglui::no_item_mouse_id;
constexpr int32_t controller_scene_view_item = 120000032;

void controller_missing_file_line(const std::string& path)
{
    std::cout << "error: \nunable to find file : " << path << std::endl;
}

} // namespace

sorvel_controller::sorvel_controller() = default;

sorvel_controller::~sorvel_controller()
{
    // The model routes to the panels until they go.
    if (model_ && model_->get_panels() == &menu_.panels())
        model_->set_panels(nullptr);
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
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    ui->set_color_factors(0, {0.9333, 0.1529, 0.1568, 1.0});
    ui->set_color_factors(1, {1.0, 0.4156, 0.2235, 1.0});
    // (The "Global" keyboard shortcuts are registered first here once the keyboard input lands.)
    ui->set_event_handler([this](const vglui::event& value) { on_ui_event(value); });
    ui->set_mouse_listener([this](const vglui::mouse_data& data) { on_mouse_data(data); });
    ui->set_value_resolver([this](vglui::event& value) { return model_ && model_->query_event_value(value); });
    // Slots kept in their start-up order, filled as their subsystems land: the show's timeline UI (20000000),
    // the structured-light model callback, then the device managers.
    create_managers();
    // Then the Mapping Manager (10500001) and the I/O Manager (10147000) panels, the scene editor's model
    // callback and UI (120000000), the menu's application panels, colour correction (120312001) and the cue
    // editor (70000). What exists so far is built here, the Undo Stack (120300000) among it.
    menu_.set_model(model_);
    menu_.build_application_panels();
    model_->set_panels(&menu_.panels());
    model_->set_menu(&menu_);
    // (The Shortcut Keys window and the input-session panel (120500000) follow once they exist.)
    // Every top-level container starts hidden; the saved layout shows what the user had open.
    for (vglui::container* window : ui->containers())
        window->set_visible(false);
}

void sorvel_controller::create_managers()
{
    // The device managers (MIDI, DMX, capture, audio, network messages and mapping, trackers, switchers,
    // projectors, sensors, headsets, OSC, depth sensors) are created and registered here, in their update
    // order, as their subsystems land.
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
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    const vesk::system::key_modifiers_state held = ui->key_modifiers();
    const bool all_held = held.ctrl && held.alt && held.shift;
    const int32_t key = static_cast<int32_t>(wparam);
    const int32_t lock_mode = model_->interface_lock_mode();
    if (all_held && message == vesk::gl::wm_keydown && key == vesk::gl::vk_f11) {
        vglui::event lock(vglui::event_button_pressed, controller_interface_lock_event, lock_mode == 2 ? 0 : 2);
        model_->on_event(lock);
        return;
    }
    if (lock_mode == 2)
        return;
    if (all_held && message == vesk::gl::wm_keydown && key == vesk::gl::vk_f1 + 11) {
        vglui::event sleep(vglui::event_button_pressed, controller_interface_lock_event, lock_mode == 1 ? 0 : 1);
        model_->on_event(sleep);
        return;
    }
    if (lock_mode == 1)
        return;
    if (message == vesk::gl::wm_char) {
        ui->char_event(static_cast<char>(wparam));
        return;
    }
    if (message == vesk::gl::wm_keydown || message == vesk::gl::wm_syskeydown)
        ui->key_event(key, vesk::gl::key_action::down);
    else if (message == vesk::gl::wm_keyup || message == vesk::gl::wm_syskeyup)
        ui->key_event(key, vesk::gl::key_action::up);
    // The keyboard as a mappable source takes what the UI left once the mapping manager exists.
}

void sorvel_controller::handle_mouse_message(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam,
                                             int32_t client_width, int32_t client_height, int32_t window_left,
                                             int32_t window_top)
{
    (void)client_width;
    (void)client_height;
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    if (model_->interface_lock_mode() == 1 || model_->interface_lock_mode() == 2)
        return;
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
    int32_t y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    using button = vglui::mouse_button;
    using state = vglui::mouse_state;
    switch (message) {
    case vesk::gl::wm_lbuttondown: ui->mouse_event(x, y, button::left, state::press); break;
    case vesk::gl::wm_lbuttonup: ui->mouse_event(x, y, button::left, state::release); break;
    case vesk::gl::wm_lbuttondblclk: ui->mouse_event(x, y, button::left, state::double_click); break;
    case vesk::gl::wm_mbuttondown: ui->mouse_event(x, y, button::middle, state::press); break;
    case vesk::gl::wm_mbuttonup: ui->mouse_event(x, y, button::middle, state::release); break;
    case vesk::gl::wm_rbuttondown: ui->mouse_event(x, y, button::right, state::press); break;
    case vesk::gl::wm_rbuttonup: ui->mouse_event(x, y, button::right, state::release); break;
    case vesk::gl::wm_mousewheel: {
        // The wheel's position is on the screen.
        x -= window_left;
        y -= window_top;
        const int16_t delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
        ui->mouse_event(x, y, button::middle, delta > 0 ? state::wheel_forward : state::wheel_backward);
        break;
    }
    case vesk::gl::wm_mousemove:
        if (wparam & (vesk::gl::mk_lbutton | vesk::gl::mk_mbutton | vesk::gl::mk_rbutton))
            ui->mouse_event(x, y, button::none, state::unset);
        else
            ui->update_mouse(x, y);
        break;
    default: break;
    }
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
    model_->on_event(copy);
}

void sorvel_controller::on_mouse_data(const vglui::mouse_data& data)
{
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    vglui::mouse_data record = data;
    if (record.mouse_item_id == controller_canvas_item) {
        // The canvas layout decides whether a drop on the canvas view lands in the 3D scene.
        const int32_t layout = model_->local_data().ui_options.canvas_mode;
        if (layout == ui_options::canvas_3d || layout == ui_options::canvas_split) {
            if (layout == ui_options::canvas_split) {
                record.mouse_x -= record.mouse_width / 2;
                record.mouse_width /= 2;
            }
            record.mouse_item_id = controller_scene_view_item;
            record.mouse_ctrl_down = true;
        }
    }
    // The show's media drops (20000127) are redirected once the show's media list exists. The owners of the
    // blocks (show controls, scene editor, I/O manager panels) take the record once they exist; the I/O
    // manager's and the show's records then go to the other servers through broadcast_mouse.
}

} // namespace sorvel
