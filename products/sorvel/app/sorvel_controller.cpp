#include "products/sorvel/app/sorvel_controller.h"

#include "products/sorvel/app/panel_wiring.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/mouse_data.h"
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

void controller_missing_file_line(const std::string& path)
{
    std::cout << "error: \nunable to find file : " << path << std::endl;
}

} // namespace

sorvel_controller::sorvel_controller() = default;

sorvel_controller::~sorvel_controller()
{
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
    ui->set_event_handler([this](const vglui::event& value) { on_ui_event(value); });
    ui->set_mouse_listener([this](const vglui::mouse_data& data) { on_mouse_data(data); });
    create_managers();
    if (!panels_)
        panels_ = std::make_unique<panel_wiring>();
    panels_->build();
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
    if (panels_)
        panels_->update_frame();
}

void sorvel_controller::update_vglui(int32_t id)
{
    if (!panels_)
        return;
    if (id == panel_wiring::advanced_options_id)
        panels_->refresh_panels();
    if (id == panel_wiring::logs_window_id)
        panels_->refresh_display();
}

void sorvel_controller::update_vglui()
{
    if (!panels_)
        return;
    panels_->refresh_panels();
    panels_->refresh_display();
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
    (void)message;
    (void)wparam;
}

void sorvel_controller::handle_mouse_message(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam,
                                             int32_t client_width, int32_t client_height, int32_t window_left,
                                             int32_t window_top)
{
    (void)message;
    (void)wparam;
    (void)lparam;
    (void)client_width;
    (void)client_height;
    (void)window_left;
    (void)window_top;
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
}

void sorvel_controller::on_mouse_data(const vglui::mouse_data& data)
{
    (void)data;
}

} // namespace sorvel
