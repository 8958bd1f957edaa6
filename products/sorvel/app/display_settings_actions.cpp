// The server display settings rows of the model's event table: resolutions, custom sizes and offsets of the
// outputs, the outputs list, copy and paste of a server's outputs, the server options, vertical sync and the
// frame-lock options ("GL Sync Outputs" and its companions, which the windows read each frame).
//
// Every event names the server it edits and is relayed, so every server applies the same change to its copy.
// Toggles relay the state they set, never "invert": servers whose flags differed end up agreeing. Numbers in
// texts and doubles are range-checked before they become ints, whoever sent them.
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace sorvel {

namespace vglui = vesk::vglui;

namespace display_settings_detail {

constexpr const char* module = "sorvel.display";

enum display_id : int32_t {
    vsync_shortcut = 328,
    copy_outputs = 347,
    paste_outputs = 348,
    paste_answer = 349,
    projector_preset = 40008,
    projector_custom = 40018,
    projector_width = 40019,
    projector_height = 40020,
    controller_preset = 40021,
    controller_custom = 40038,
    controller_width = 40039,
    controller_height = 40040,
    output_x = 40046,
    output_y = 40047,
    outputs_list = 10003016,
    add_output = 10003017,
    add_output_answer = 10003400,
    letter_boxed = 10100294,
    first_out_as_gui = 10003401,
    msaa_option = 10003116,
    bit_depth = 10003117,
    canvas_all = 10003084,
    canvas_width = 10003085,
    canvas_height = 10003086,
    move_windows = 10003087,
    force_foreground = 10003410,
    disable_sleep = 10003411,
    output_control_0 = 1013799,
    output_control_1 = 10113800,
    canvas_full = 10003054,
    canvas_3d = 10003055,
    mosaic = 10100241,
    system_mode = 10003077,
    frame_lock_refresh = 10113745,
    gpu_sync = 10113746,
    external_sync = 10113747,
    auto_refresh = 10113749,
    gl_sync_outputs = 10113751,
    gsync_time_sync = 10113752,
    gsync_flash = 10113753,
    alt_tab_fix = 10113755,
    genlock_no_framelock = 10113756,
};

struct size {
    int32_t width;
    int32_t height;
};

const std::map<int32_t, size>& projector_presets()
{
    static const std::map<int32_t, size> presets = {
        {40009, {500, 500}},     {40041, {720, 576}},      {40042, {720, 486}},       {40010, {1024, 768}},
        {40011, {1280, 720}},    {40012, {1280, 768}},     {40013, {1280, 1024}},     {10003023, {1280, 800}},
        {10003048, {1440, 900}}, {40014, {1400, 1050}},    {10003050, {1680, 1050}},  {40015, {1600, 1200}},
        {40016, {1920, 1080}},   {40017, {1920, 1200}},    {40052, {2560, 1440}},     {40048, {3840, 2160}},
        {40049, {4096, 2160}},   {10003066, {12803, 768}}, {10003067, {12803, 1024}}, {10003072, {10243, 768}},
    };
    return presets;
}

const std::map<int32_t, size>& controller_presets()
{
    static const std::map<int32_t, size> presets = {
        {40022, {1024, 768}},     {40023, {2048, 768}},     {40024, {1280, 720}},  {40025, {2560, 720}},
        {40026, {1280, 768}},     {40027, {2560, 768}},     {40028, {1280, 1024}}, {40029, {2560, 1024}},
        {10003021, {1280, 800}},  {10003049, {1440, 900}},  {40030, {1400, 1050}}, {40031, {2800, 1050}},
        {10003005, {1680, 1050}}, {10003006, {3360, 1050}}, {40032, {1600, 1200}}, {40033, {3200, 1200}},
        {40034, {1920, 1080}},    {40035, {3840, 1080}},    {40036, {1920, 1200}}, {40037, {3840, 1200}},
        {40053, {2560, 1440}},    {40050, {3840, 2160}},    {40051, {4096, 2160}},
    };
    return presets;
}

bool is_width_code(int32_t width)
{
    return width == 12803 || width == 10243;
}

// A decimal integer text inside [low, high]; false for anything else (no conversion of an out-of-range text).
bool bounded_int(const std::string& text, long long low, long long high, int32_t& out)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE)
        return false;
    out = int32_t(value < low ? low : value > high ? high : value);
    return true;
}

// A double inside a range that an int holds; false for non-finite values.
bool bounded_double(double value, double low, double high, int32_t& out)
{
    if (!std::isfinite(value))
        return false;
    out = int32_t(std::trunc(value < low ? low : value > high ? high : value));
    return true;
}

constexpr const char* clipboard_type = "server_outputs_config";

std::string outputs_clipboard_text(const std::string& server)
{
    return std::string("<") + clipboard_type + ">\n<selected_sorvel_id>\n" + server + "\n</selected_sorvel_id>\n\n</" +
           clipboard_type + ">\n";
}

// The server the clipboard text names; empty when it is not an outputs copy.
std::string server_of_clipboard(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != std::string("<") + clipboard_type + ">")
        return std::string();
    if (!std::getline(in, line) || line != "<selected_sorvel_id>")
        return std::string();
    std::string server;
    if (!std::getline(in, server) || !std::getline(in, line) || line != "</selected_sorvel_id>")
        return std::string();
    return server;
}

} // namespace display_settings_detail

namespace dsd = display_settings_detail;

sorvel_model::display_options sorvel_model::get_display_options() const
{
    const data_settings& settings = data_->settings();
    display_options options;
    options.gl_threaded = settings.gl_threaded;
    options.gsync_time = settings.gsync_time;
    options.gsync_flash = gsync_flash_;
    options.alt_tab_fix = settings.alt_tab_fix;
    options.genlock_no_framelock = settings.individual_genlock;
    return options;
}

void sorvel_model::on_display_settings_event(vglui::event& e, bool local)
{
    vglui::vglui_interface* ui = vglui::vglui_interface::exists() ? vglui::vglui_interface::instance() : nullptr;
    const bool is_local_server = e.string_id == local_server_name();
    const auto select = [&]() -> sorvel_data* {
        sorvel_data* server = data_->find_sorvel_data(e.string_id);
        if (server)
            data_->set_selected_name(e.string_id);
        return server;
    };
    const auto refresh_menus = [&] {
        if (application_)
            application_->update_vglui();
    };
    const auto rebuild_local = [&](sorvel_data& server) {
        if (application_ && server.ip_id == local_server_name())
            application_->reset_dialogs(server.auto_window_creation);
    };
    const auto apply = [&](sorvel_data& server) {
        rebuild_local(server);
        refresh_menus();
    };
    const auto x_offset_rule = [](sorvel_data& server) {
        if (server.sorvel_type == sorvel_type_display_master ||
            dsd::is_width_code(server.ui_options.projector_resolution_x))
            server.ui_options.projector_x_offset = server.ui_options.controller_resolution_x;
    };
    data_settings& settings = data_->settings();

    switch (e.id) {
    case dsd::projector_preset:
    case dsd::controller_preset: {
        sorvel_data* server = select();
        if (!server)
            return;
        const bool projector = e.id == dsd::projector_preset;
        const auto& presets = projector ? dsd::projector_presets() : dsd::controller_presets();
        ui_options& options = server->ui_options;
        const auto found = presets.find(e.i_value);
        if (found != presets.end()) {
            if (dsd::is_width_code(found->second.width) && server->output_count() != 3)
                return;
            (projector ? options.projector_resolution_x : options.controller_resolution_x) = found->second.width;
            (projector ? options.projector_resolution_y : options.controller_resolution_y) = found->second.height;
            (projector ? options.custom_projector_resolution : options.custom_controller_resolution) = false;
        } else if (e.i_value == (projector ? dsd::projector_custom : dsd::controller_custom)) {
            (projector ? options.custom_projector_resolution : options.custom_controller_resolution) = true;
        } else {
            return;
        }
        x_offset_rule(*server);
        apply(*server);
        return;
    }
    case dsd::projector_width:
    case dsd::projector_height:
    case dsd::controller_width:
    case dsd::controller_height: {
        sorvel_data* server = select();
        int32_t value = 0;
        if (!server || !dsd::bounded_int(e.s_value, 128, 16384, value))
            return;
        ui_options& options = server->ui_options;
        if (sorvel_output* output = server->get_output(server->selected_output)) {
            if (e.id == dsd::projector_width)
                output->c_width = value;
            else if (e.id == dsd::projector_height)
                output->c_height = value;
        }
        int32_t& field = e.id == dsd::projector_width    ? options.projector_resolution_x
                         : e.id == dsd::projector_height ? options.projector_resolution_y
                         : e.id == dsd::controller_width ? options.controller_resolution_x
                                                         : options.controller_resolution_y;
        if (field == value)
            return;
        field = value;
        x_offset_rule(*server);
        apply(*server);
        return;
    }
    case dsd::output_x:
    case dsd::output_y: {
        sorvel_data* server = select();
        int32_t value = 0;
        if (!server || !dsd::bounded_int(e.s_value, -1, 1 << 20, value))
            return;
        if (sorvel_output* output = server->get_output(server->selected_output))
            (e.id == dsd::output_x ? output->o_x : output->o_y) = value < 0 ? -1 : value;
        apply(*server);
        return;
    }
    case dsd::outputs_list: {
        sorvel_data* server = data_->find_sorvel_data(e.string_id);
        if (!server)
            return;
        if (e.event_type == 13) {
            server->selected_output = e.i_value;
        } else if (e.event_type == 7) {
            if (sorvel_output* output = server->get_output(e.i_value))
                output->name = e.s_value;
        } else if (e.event_type == 0) {
            if (!server->get_output(e.i_value))
                return;
            server->remove_output(e.i_value);
            if (server->output_count() != 3) {
                int32_t& width = server->ui_options.projector_resolution_x;
                width = width == 12803 ? 1280 : width == 10243 ? 1024 : width;
            }
            x_offset_rule(*server);
            rebuild_local(*server);
        } else if (e.event_type == 14) {
            int32_t drop = 0;
            if (!server->get_output(e.i_value) || !dsd::bounded_double(e.a_data + e.c_data, -1, 1 << 20, drop))
                return;
            int32_t index = e.i_value;
            const int32_t target = drop > index ? drop - 1 : drop;
            while (index < target && index + 1 < server->output_count()) {
                server->swap_outputs(index, index + 1);
                ++index;
            }
            while (index > target && index > 0) {
                server->swap_outputs(index, index - 1);
                --index;
            }
        }
        refresh_menus();
        return;
    }
    case dsd::copy_outputs: copied_outputs_text_ = dsd::outputs_clipboard_text(data_->get_selected_name()); return;
    case dsd::paste_outputs: {
        if (!local)
            return;
        sorvel_data* target = data_->get_selected_sorvel_data();
        if (!target || !ui)
            return;
        if (target->sorvel_type == sorvel_type_controller || target->sorvel_type == sorvel_type_corvax) {
            vglui::message_box::show(
                new vglui::message_box(
                    "Mission Aborted",
                    std::string("You're attempting to paste outputs onto ") +
                        (target->sorvel_type == sorvel_type_controller ? "a Controller" : "an Corvax") +
                        " server. Mission aborted.",
                    vglui::invalid_id, {0, 0}, true, vglui::button_definition("OK", 1, vglui::event(), 13), nullptr),
                true);
            return;
        }
        vglui::message_box::show_confirmation(
            dsd::paste_answer, std::string(),
            "Would you like to assign the same projectors/LED processors to the copied outputs?", 1, 0, "Yes", "No",
            true);
        return;
    }
    case dsd::paste_answer: {
        // The source server travels with the event: every server pastes the same outputs, whatever its own
        // clipboard holds.
        if (local)
            e.caller_string_id = dsd::server_of_clipboard(copied_outputs_text_);
        sorvel_data* target = data_->get_selected_sorvel_data();
        const sorvel_data* source = data_->find_sorvel_data(e.caller_string_id);
        if (target && source && source != target && source->output_count() > 0) {
            const sorvel_data copy = *source;
            for (const sorvel_output& from : copy.outputs) {
                sorvel_output* added = target->add_output(true);
                if (!added)
                    break;
                added->c_width = from.c_width;
                added->c_height = from.c_height;
                added->o_x = from.o_x;
                added->o_y = from.o_y;
                if (e.i_value > 0)
                    added->linked_output = from.linked_output;
            }
            target->ui_options.custom_projector_resolution = copy.ui_options.custom_projector_resolution;
            target->ui_options.controller_resolution_x = copy.ui_options.controller_resolution_x;
            target->ui_options.controller_resolution_y = copy.ui_options.controller_resolution_y;
            target->ui_options.custom_controller_resolution = copy.ui_options.custom_controller_resolution;
            target->ui_options.draw_canvas_view = copy.ui_options.draw_canvas_view;
            target->auto_window_creation = copy.auto_window_creation;
            target->letter_boxed_window = copy.letter_boxed_window;
            target->msaa = copy.msaa;
            target->context_type = copy.context_type;
        }
        refresh_menus();
        return;
    }
    case dsd::system_mode: {
        sorvel_data* server = select();
        if (!server || server->sorvel_type == e.i_value || e.i_value < 0 || e.i_value > 3)
            return;
        server->sorvel_type = e.i_value;
        if (is_local_server)
            unbuilt_handler("system mode switch of the running server", e);
        refresh_menus();
        return;
    }
    case dsd::mosaic:
        if (sorvel_data* server = select()) {
            server->auto_window_creation = !e.b_value;
            refresh_menus();
            rebuild_local(*server);
        }
        return;
    case dsd::letter_boxed:
        if (sorvel_data* server = select()) {
            server->letter_boxed_window = e.b_value;
            refresh_menus();
        }
        return;
    case dsd::first_out_as_gui:
        if (sorvel_data* server = select()) {
            server->ui_options.draw_canvas_view = e.b_value;
            refresh_menus();
            rebuild_local(*server);
        }
        return;
    case dsd::msaa_option:
    case dsd::bit_depth:
        if (sorvel_data* server = select()) {
            const bool changed =
                e.id == dsd::msaa_option ? server->msaa != e.b_value : server->context_type != e.i_value;
            if (e.id == dsd::msaa_option)
                server->msaa = e.b_value;
            else
                server->context_type = e.i_value;
            refresh_menus();
            if (changed && is_local_server && application_) {
                application_->set_msaa(server->msaa);
                application_->set_context_type(server->context_type);
                rebuild_local(*server);
            }
        }
        return;
    case dsd::canvas_all:
        if (sorvel_data* server = select()) {
            data_->set_canvas_width(server->canvas_width, true);
            data_->set_canvas_height(server->canvas_height, true);
        }
        return;
    case dsd::canvas_width:
    case dsd::canvas_height: {
        sorvel_data* server = select();
        int32_t value = 0;
        if (!server || !dsd::bounded_double(e.d_value, 0, 1 << 20, value))
            return;
        value -= value % 2;
        (e.id == dsd::canvas_width ? server->canvas_width : server->canvas_height) = value;
        return;
    }
    case dsd::move_windows: local_data().ui_options.auto_move_windows = e.b_value; return;
    case dsd::force_foreground: local_data().ui_options.force_foreground_application = e.b_value; return;
    case dsd::disable_sleep: local_data().ui_options.disable_sleep_mode = e.b_value; return;
    case dsd::output_control_0:
    case dsd::output_control_1:
        local_data().ui_options.output_control_mode = e.id == dsd::output_control_0 ? 0 : 1;
        refresh_menus();
        return;
    case dsd::canvas_full:
    case dsd::canvas_3d: set_canvas_view_mode(e.id == dsd::canvas_full ? 1 : 3); return;
    case dsd::vsync_shortcut:
        if (local && application_)
            e.b_value = !application_->is_vsync();
        if (application_)
            application_->set_vsync(e.b_value);
        return;
    case dsd::gl_sync_outputs:
        // The local press decides the new state; the relayed copy carries it, so every server ends with it.
        if (local)
            e.b_value = !settings.gl_threaded;
        settings.gl_threaded = e.b_value;
        if (ui)
            if (auto* toggle = dynamic_cast<vglui::toggle*>(ui->get_item(dsd::gl_sync_outputs, vglui::type_toggle)))
                toggle->set_value(e.b_value);
        return;
    case dsd::gsync_time_sync: settings.gsync_time = e.b_value; return;
    case dsd::gsync_flash: gsync_flash_ = e.b_value; return;
    case dsd::alt_tab_fix: settings.alt_tab_fix = e.b_value; return;
    case dsd::genlock_no_framelock: settings.individual_genlock = e.b_value; return;
    case dsd::frame_lock_refresh:
    case dsd::gpu_sync:
    case dsd::external_sync:
    case dsd::auto_refresh: unbuilt_handler("frame-lock controller (no sync board on this platform)", e); return;
    default: break;
    }
    if (e.id >= 41000 && e.id <= 41100) {
        std::istringstream words(e.string_id);
        std::string server_name;
        int32_t index = -1;
        if (words >> server_name >> index)
            if (sorvel_data* server = data_->find_sorvel_data(server_name))
                if (sorvel_output* output = server->get_output(index)) {
                    output->linked_output = e.i_value;
                    refresh_menus();
                }
        return;
    }
    if (e.id >= 43000 && e.id <= 43499) {
        const std::vector<std::string>& names = data_->server_names();
        if (e.caller_id >= 0 && size_t(e.caller_id) < names.size()) {
            data_->set_selected_name(names[size_t(e.caller_id)]);
            refresh_menus();
        }
        return;
    }
    if (e.id == dsd::add_output && !local) {
        if (select())
            add_output_to_selected_server(e);
        refresh_menus();
        return;
    }
    if (e.id == dsd::add_output && ui) {
        const auto answer = [&e](int32_t value) {
            vglui::event reply(vglui::event_button_pressed, dsd::add_output_answer, value);
            reply.string_id = e.string_id;
            return reply;
        };
        vglui::message_box::show(
            new vglui::message_box(
                "Create Display", "Do you want to create a display in the 3D Scene and link it to this output?",
                vglui::invalid_id, {0, 0}, true, vglui::button_definition("Create Projector", 1, answer(1), -1),
                vglui::button_definition("Create LED Processor", 2, answer(2), -1),
                vglui::button_definition("No, Let Me Link", 0, answer(0), 27), nullptr),
            true);
        return;
    }
    if (e.id == dsd::add_output_answer) {
        if (select() && add_output_to_selected_server(e) && e.i_value != 0)
            unbuilt_handler("scene displays linked to new outputs", e);
        refresh_menus();
        return;
    }
    // The display identification needs the scene graph.
    unbuilt_handler("scene displays of the server settings", e);
}

} // namespace sorvel
