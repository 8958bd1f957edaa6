// The model's one handler of UI events: origin rules, the fade-out gate, routing by identifier block and the
// model's own event table. Subsystems that do not exist yet get a named empty handler, logged once when first
// reached, so that the issues that bring them fill the handler in place instead of adding another router.
#include "products/sorvel/app/panel_wiring.h"
#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"
#include "products/sorvel/remote/remote_connexion.h"
#include "products/sorvel/remote/remote_event_policy.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/system/process_restart.h"
#include "vesk/system/registry_store.h"
#include "vesk/system/system_tools.h"
#include "vesk/system/zip_archive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvel {

namespace vglui = vesk::vglui;

namespace sorvel_model_events_detail {

constexpr const char* module = "sorvel.events";

// Identifiers of the model's own table.
enum own_id : int32_t {
    show_hide_ui = 16,
    next_container = 17,
    previous_container = 18,
    vnc_fullscreen = 19,
    gather_windows = 20,
    quit = 242,
    restart_question = 273,
    reboot = 274,
    support_collect = 276,
    os_network_settings = 279,
    nvidia_panel = 280,
    display_settings = 281,
    audio_volumes = 282,
    undo = 313,
    redo = 314,
    status_bar = 316,
    restart = 327,
    shutdown = 329,
    hide_network_ui = 330,
    apply_on_connected_systems = 343,     // the project chooser's switch
    apply_on_connected_systems_new = 353, // the new-project dialog's
    apply_and_restart = 335,
    show_network_ui = 338,
    apply_and_restart_new = 354,
    undo_recording_toggle = 602,
    show_assigned_displays = 36004,
    commit_question = 39220,
    commit = 39221,
    commit_answer = 39224,
    support_add_files = 39504,
    support_done = 39505,
    support_closed = 39506,
    support_create_archive = 39507,
    support_archive_closed = 39508,
    auto_import_switch = 41202,
    auto_import_label = 41203,
    project_sync_no_relay = 42003,
    interface_lock = 10003024,
    show_console = 10003065,
    project_reset = 10003069,
    system_properties = 10003113,
    computer_management = 10003114,
    project_sync_request = 70763231,
    advanced_options_follow_up_source = 120215049,
    advanced_options_follow_up = 120014613,
    scene_editor_sync = 120014000,
};

struct id_range {
    int32_t first;
    int32_t last;
};

bool in_ranges(int32_t id, std::initializer_list<id_range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [id](const id_range& r) { return id >= r.first && id <= r.last; });
}

// Rows of the server display settings (not built yet).
bool is_display_settings_id(int32_t id)
{
    return in_ranges(id, {{328, 328},
                          {347, 349},
                          {1013799, 1013799},
                          {10003016, 10003017},
                          {10003054, 10003055},
                          {10003077, 10003077},
                          {10003084, 10003087},
                          {10003116, 10003117},
                          {10003400, 10003401},
                          {10003410, 10003412},
                          {10100241, 10100241},
                          {10100294, 10100294},
                          {10113745, 10113756},
                          {10113800, 10113800},
                          {40008, 41100},
                          {43000, 43499}});
}

// Rows of the network settings and server groups (not built yet).
bool is_network_settings_id(int32_t id)
{
    return in_ranges(id, {{297, 299},
                          {307, 307},
                          {312, 312},
                          {319, 323},
                          {331, 331},
                          {340, 341},
                          {10003031, 10003032},
                          {10003083, 10003083},
                          {10003301, 10003305},
                          {120340004, 120340014}});
}

// Rows of the show, timeline and settings panels (not built yet).
bool is_show_settings_id(int32_t id)
{
    return in_ranges(id, {{227, 228},
                          {272, 272},
                          {345, 346},
                          {10003033, 10003033},
                          {10003038, 10003038},
                          {10003047, 10003047},
                          {10003064, 10003064},
                          {10003118, 10003121},
                          {10003201, 10003208},
                          {10003405, 10003409},
                          {10003413, 10003414},
                          {10003419, 10003420},
                          {10113768, 10113768}});
}

// The rows that open or fill the project chooser (not built yet).
bool is_project_chooser_id(int32_t id)
{
    return in_ranges(id, {{275, 275}, {333, 336}, {342, 343}, {350, 355}});
}

// Identifiers that snapshot the servers' display settings before they change.
bool snapshots_servers(int32_t id)
{
    return in_ranges(id, {{10100241, 10100241},
                          {10100294, 10100294},
                          {10003401, 10003401},
                          {10003077, 10003077},
                          {10113800, 10113800},
                          {1013799, 1013799},
                          {40008, 41100}});
}

// Show-structure changes: the show is broadcast whole instead of relaying the event.
bool is_show_structure_id(int32_t id)
{
    return in_ranges(id, {{20000119, 20000122},
                          {20030103, 20030104},
                          {20030158, 20030159},
                          {20001820, 20001821},
                          {20001825, 20001825},
                          {20001836, 20001837},
                          {20001852, 20001852}});
}

// Menu setting 31 "Use new file dialog".
constexpr int new_file_dialog_setting = 31;

bool starts_with_ignoring_case(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string default_project_path(const char* file_name)
{
    std::string folder = vesk::directory_manager::instance()->get_directory(vesk::config_directory);
    if (folder.empty())
        folder = "config/";
    return folder + file_name;
}

// Starts the program without a shell. A program that cannot be started answers -1 at once; the exit status
// of one that started is read on a thread of its own, so that a panel left open never holds the frame, and a
// failure is logged there.
int spawn_system_command(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    std::thread([pid, name = arguments.front()]() {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            vesk::log_error << vesk::log_module(module) << "The command \"" << name << "\" failed ("
                            << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                  : std::string("ended by a signal"))
                            << "). Run it from a terminal to see why." << vesk::log_end();
    }).detach();
    return 0;
}

} // namespace sorvel_model_events_detail

namespace sme = sorvel_model_events_detail;

// --- Origin rules ---------------------------------------------------------------------------------------------

sorvel_model::event_source sorvel_model::source_of(const vglui::event& value)
{
    if (value.remote_event)
        return {event_origin::remote, std::string()};
    if (value.cue_trigger)
        return {event_origin::cue, std::string()};
    return {event_origin::local, std::string()};
}

bool sorvel_model::is_os_level_event(int32_t id)
{
    // Beside the operating system's commands: the restart (327) and "Apply & Restart" (335, 354), which start
    // a program on this machine.
    return is_os_command_event_id(id) || id == sme::restart || id == sme::apply_and_restart ||
           id == sme::apply_and_restart_new;
}

bool sorvel_model::is_path_event(int32_t id)
{
    return is_path_event_id(id);
}

std::string sorvel_model::event_refusal(const vglui::event& value, const event_source& source)
{
    const bool raised = value.id > relay_offset;
    if (source.origin == event_origin::local || source.origin == event_origin::cue) {
        // Only the cluster's receiver hands in relayed events, with the sender it heard them from.
        return raised ? "identifier " + std::to_string(value.id) +
                            " is a relayed event that did not come from another server of the cluster"
                      : std::string();
    }
    if (source.origin == event_origin::remote && raised)
        return "identifier " + std::to_string(value.id) + " poses as an event relayed by another server";
    if (!source.address.empty() && !is_loopback_address(source.address) &&
        !(network_communication_ && network_communication_->is_trusted_peer(source.address)))
        return "it came from " + source.address + ", which is neither this computer nor a known host of the cluster";
    const int32_t id = raised ? value.id - relay_offset : value.id;
    // Another server's project commands and project choice: their rows take plain names under this server's
    // project folders only.
    const bool relayed_project_event = source.origin == event_origin::relayed && accepts_relayed_project_event(id);
    if (is_os_level_event(id) && !relayed_project_event)
        return "identifier " + std::to_string(id) + " runs a command or a program on this computer";
    if (is_path_event(id) && !relayed_project_event)
        return "identifier " + std::to_string(id) + " chooses a file or folder on this computer";
    for (const std::string* text : {&value.string_id, &value.caller_string_id, &value.s_value, &value.s_data})
        if (names_outside_path(*text))
            return "its text \"" + *text + "\" names a path outside the project";
    return std::string();
}

// --- The handler ----------------------------------------------------------------------------------------------

void sorvel_model::on_event(vglui::event& value)
{
    process_event(value, source_of(value));
}

void sorvel_model::process_event(vglui::event& value, const event_source& source)
{
    if (value.id < 0)
        return;
    vesk::undo_manager* undo = vesk::undo_manager::instance();
    // Put back whatever path the call takes.
    struct undo_flag_guard {
        vesk::undo_manager* manager;
        bool saved;
        ~undo_flag_guard() { manager->is_enable_ = saved; }
    } guard{undo, undo->is_enable_};

    value.network_event = false;
    bool relay = false;
    const std::string refusal = event_refusal(value, source);
    if (!refusal.empty()) {
        ++refused_event_count_;
        vesk::log_warning << vesk::log_module(sme::module) << "A UI event was refused: " << refusal
                          << ". Events from other computers may not run commands or choose files here."
                          << vesk::log_end();
        return;
    }
    const bool relayed = value.id > relay_offset || source.origin == event_origin::relayed;
    vglui::vglui_interface* ui = vglui::vglui_interface::exists() ? vglui::vglui_interface::instance() : nullptr;
    if (!relayed) {
        const bool cue = value.cue_trigger || source.origin == event_origin::cue;
        if (ui && (value.remote_event || value.external_trigger || cue))
            ui->apply_event(value);
        relay = !cue;
    } else {
        undo->is_enable_ = false;
        if (value.id > relay_offset)
            value.id -= relay_offset;
        value.network_event = true;
        const bool shown_kind = value.event_type != 9 && !(value.event_type >= 18 && value.event_type <= 20);
        if (ui && (shown_kind || (value.id == 120000032 && value.event_type == 9)))
            ui->apply_event(value);
    }
    const bool local = !relayed;

    // The cue interface and the mapping manager see every event here once they exist.

    if (sme::snapshots_servers(value.id)) {
        if (auto snapshot = snapshot_servers_for_undo())
            undo->push_action(std::move(snapshot));
    } else if (value.id == sme::project_sync_request && local) {
        broadcast_project();
    }

    if (!route_event(value, local))
        relay = false;

    if (relay && value.id != vglui::invalid_id && value.id >= 0) {
        value.id += relay_offset;
        broadcast_event(value);
    }

    if (value.need_remote_update && value.remote_event && relay && remote_connexion_ &&
        remote_connexion_->client_count() > 0 && application_) {
        const std::string state = application_->get_ui_data(value.l_value_ids);
        if (!state.empty())
            remote_connexion_->send(state);
    }
}

bool sorvel_model::fade_out_gate(const vglui::event& value)
{
    if (pending_fade_event_.id > 0)
        return true;
    pending_fade_event_ = value;
    fade_to(0.0);
    return false;
}

void sorvel_model::unbuilt_handler(const char* name, const vglui::event& value)
{
    uint64_t& hits = unbuilt_handler_hits_[name];
    if (hits++ == 0)
        vesk::log_info << vesk::log_module(sme::module) << "UI event " << value.id << " belongs to the " << name
                       << ", which this version does not have yet; it is ignored (said once)." << vesk::log_end();
}

// Routes by identifier block; false when the event must not be relayed after all (a block that was not
// built keeps relaying, so that other servers that have it apply the change).
bool sorvel_model::route_event(vglui::event& value, bool local)
{
    const int32_t id = value.id;
    if (id >= 20000000 && id <= 119999999) {
        unbuilt_handler("show's controllers", value);
        if (id == 20001119 && local) {
            try {
                broadcast_sequence(std::stoi(value.caller_string_id));
            } catch (const std::exception&) {
                // Not a sequence index: nothing to send.
            }
        }
        if (sme::is_show_structure_id(id) &&
            !(id == 20001837 && vesk::config_singleton::get_menu_setting(sme::new_file_dialog_setting))) {
            value.id = vglui::invalid_id;
            broadcast_show();
        }
        return true;
    }
    if (id >= panel_wiring::profiler_panel_id &&
        id < panel_wiring::profiler_panel_id + panel_wiring::profiler_id_count) {
        if (panels_)
            panels_->route_event(value);
        return true;
    }
    if (id >= 120000000 && id <= 120199999) {
        if (id > panel_wiring::curve_editor_base_id &&
            id <= panel_wiring::curve_editor_base_id + panel_wiring::curve_editor_id_count) {
            if (panels_)
                panels_->route_event(value);
            return true;
        }
        if (id == sme::scene_editor_sync && local) {
            broadcast_project();
            broadcast_io_manager();
            return true;
        }
        const bool deletion =
            id == 120000016 ||
            (id == 120000003 && (value.event_type == vglui::event_button_pressed || value.event_type == 6));
        if (deletion && value.b_value) {
            if (auto snapshot = snapshot_project_for_undo())
                vesk::undo_manager::instance()->push_action(std::move(snapshot));
        }
        unbuilt_handler("scene editor", value);
        return true;
    }
    if (id >= 120500000 && id <= 120509999) {
        unbuilt_handler("input-session recording window", value);
        return true;
    }
    if (id >= 10147000 && id <= 10246999) {
        unbuilt_handler("I/O manager", value);
        return true;
    }
    if (id >= 10500000 && id <= 10599999) {
        unbuilt_handler("mapping manager", value);
        return true;
    }
    if (id >= 130000000 && id <= 130999999) {
        on_menu_command(value, local);
        return true;
    }
    if (id >= panel_wiring::advanced_options_id &&
        id < panel_wiring::advanced_options_id + panel_wiring::advanced_options_id_count) {
        if (panels_)
            panels_->route_event(value);
        if (id == sme::advanced_options_follow_up_source && vglui::vglui_interface::exists()) {
            vglui::event follow_up;
            follow_up.event_type = 42;
            follow_up.id = sme::advanced_options_follow_up;
            vglui::vglui_interface::instance()->post_event(follow_up);
        }
        return true;
    }
    if (id >= panel_wiring::logs_window_id && id < panel_wiring::logs_window_id + panel_wiring::logs_id_count) {
        if (panels_)
            panels_->route_event(value);
        return true;
    }
    if (id >= 1501 && id <= 1999) {
        unbuilt_handler("FX graph editor settings", value);
        return true;
    }
    if (id >= 400 && id <= 598) {
        unbuilt_handler("default clip colours", value);
        return true;
    }
    if (id >= 120312001 && id <= 120314000) {
        unbuilt_handler("colour-correction interface", value);
        return true;
    }
    apply_own_event(value, local);
    return true;
}

void sorvel_model::apply_own_event(vglui::event& value, bool local)
{
    vglui::vglui_interface* ui = vglui::vglui_interface::exists() ? vglui::vglui_interface::instance() : nullptr;
    sorvel_controller* controller = application_ ? application_->get_controller() : nullptr;
    switch (value.id) {
    case sme::show_hide_ui:
        if (local && ui) {
            if (controller)
                controller->set_ui_visible(!ui->is_shown());
            else
                ui->set_shown(!ui->is_shown());
            if (application_)
                application_->update_vglui();
        }
        return;
    case sme::next_container:
    case sme::previous_container:
        if (local && ui)
            ui->cycle_containers(value.id == sme::next_container);
        return;
    case sme::vnc_fullscreen:
        if (local)
            unbuilt_handler("VNC full-screen switch", value);
        return;
    case sme::gather_windows:
        if (local && ui)
            ui->keep_containers_on_screen();
        return;
    case sme::hide_network_ui:
    case sme::show_network_ui:
        if (ui) {
            if (ui->is_fullscreen())
                ui->leave_fullscreen();
            if (local_data().sorvel_type != sorvel_type_controller) {
                const bool shown = value.id == sme::show_network_ui;
                if (controller)
                    controller->set_ui_visible(shown);
                else
                    ui->set_shown(shown);
                if (application_)
                    application_->update_vglui();
            }
        }
        return;
    case sme::undo:
    case sme::redo: {
        if (!local)
            return;
        vesk::undo_manager* manager = vesk::undo_manager::instance();
        const vesk::undo_action* next =
            value.id == sme::undo ? manager->next_undo_action() : manager->next_redo_action();
        if (!next)
            return;
        broadcast_undo_action(*next);
        if (value.id == sme::undo)
            manager->undo();
        else
            manager->redo();
        return;
    }
    case sme::undo_recording_toggle:
        if (vesk::undoable_object* object = vesk::undo_manager::instance()->find_object(value.string_id))
            object->set_undo_enabled(value.b_value);
        return;
    case sme::status_bar:
        if (panels_)
            panels_->on_status_bar_event(value);
        return;
    case sme::show_console:
        if (local) {
            static bool console_shown = false;
            console_shown = !console_shown;
            set_console_visible(console_shown);
        }
        return;
    case sme::interface_lock: interface_lock_mode_ = value.i_value; return;
    case sme::quit:
    case sme::restart:
    case sme::reboot:
    case sme::shutdown: apply_gated_event(value, local); return;
    case sme::restart_question:
        if (local)
            vglui::message_box::show_confirmation(sme::restart, std::string(), "Are you sure you want to restart ?", 1,
                                                  0, "Yes", "Cancel", true);
        return;
    case sme::commit_question:
        if (local)
            vglui::message_box::show_confirmation(
                sme::commit_answer, std::string(),
                "Are you sure you want to commit and reboot all connected Sorvel Servers?", 1, 0, "Yes", "Cancel",
                true);
        return;
    case sme::commit_answer:
        if (value.i_value != 0) {
            value.id = sme::commit + relay_offset;
            broadcast_event(value);
            run_system_command("commit", {"commit"});
        }
        value.id = vglui::invalid_id;
        return;
    case sme::commit: run_system_command("commit", {"commit"}); return;
    case sme::os_network_settings:
        run_system_command("network settings", {"nm-connection-editor"});
        value.id = vglui::invalid_id;
        return;
    case sme::nvidia_panel:
        run_system_command("NVIDIA control panel", {"nvidia-settings"});
        value.id = vglui::invalid_id;
        return;
    case sme::display_settings:
        run_system_command("display settings", {"arandr"});
        value.id = vglui::invalid_id;
        return;
    case sme::audio_volumes:
        run_system_command("audio volumes", {"pavucontrol"});
        value.id = vglui::invalid_id;
        return;
    case sme::system_properties:
        run_system_command("system properties", {"gnome-control-center", "info-overview"});
        value.id = vglui::invalid_id;
        return;
    case sme::computer_management:
        run_system_command("computer management", {"gnome-system-monitor"});
        value.id = vglui::invalid_id;
        return;
    case sme::project_reset:
        data_->reset();
        if (network_communication_) {
            network_communication_->clear_hosts_list();
            network_communication_->add_host(local_server_name());
        }
        vesk::undo_manager::instance()->clear();
        unbuilt_handler("project reset of the show, scene, cues, graphs, colour correction and mappings", value);
        if (application_) {
            application_->update_vglui();
            application_->reset_dialogs(local_data().auto_window_creation);
        }
        return;
    case sme::project_sync_request: return;
    case sme::project_sync_no_relay:
        value.id = vglui::invalid_id;
        broadcast_project();
        return;
    case sme::show_assigned_displays: data_->settings().show_linked_displays_only = value.b_value; return;
    case sme::auto_import_switch:
        if (ui)
            if (auto* status = dynamic_cast<vglui::label*>(ui->get_item(sme::auto_import_label, vglui::type_label)))
                status->set_text(value.b_value ? "Auto Import Status : OFF" : "Auto Import Status : ON");
        return;
    case sme::support_collect:
        if (local) {
            support_file_list_.clear();
            unbuilt_handler("support dialog", value);
        }
        return;
    case sme::support_add_files:
        if (local && !value.s_value.empty()) {
            support_file_list_.push_back(value.s_value);
            unbuilt_handler("support dialog", value);
        }
        return;
    case sme::support_done:
        if (local)
            unbuilt_handler("support dialog", value);
        return;
    case sme::support_closed:
    case sme::support_archive_closed:
        if (local)
            support_file_list_.clear();
        return;
    case sme::support_create_archive:
        if (!local)
            return;
        if (!value.s_value.empty()) {
            write_support_archive(value.s_value);
        } else if (ui) {
            vglui::message_box::show(
                new vglui::message_box("", "You must provide a file name.", vglui::invalid_id, {0, 0}, true,
                                       vglui::button_definition("Ok", 1, vglui::event(), 13), nullptr),
                true);
            unbuilt_handler("support dialog", value);
        }
        return;
    case sme::apply_on_connected_systems:
    case sme::apply_on_connected_systems_new: apply_on_connected_systems_ = value.b_value; return;
    default: break;
    }
    if (sme::is_project_chooser_id(value.id)) {
        on_project_chooser_event(value, local);
        return;
    }
    if (sme::is_display_settings_id(value.id)) {
        on_display_settings_event(value, local);
        return;
    }
    if (sme::is_network_settings_id(value.id)) {
        on_network_event(value, local);
        return;
    }
    if (sme::is_show_settings_id(value.id)) {
        unbuilt_handler("show, timeline and settings panels", value);
        return;
    }
    switch (value.id) {
    case 10113754:
    case 120310003:
    case 120310004:
    case 10003300:
    case 10003078: unbuilt_handler("settings and shortcut pages", value); return;
    default: break; // an identifier no row names
    }
}

// Quit, restart, reboot and shutdown. The first request fades the windows out and waits; the per-frame
// update hands the held event back once the fade has ended, and the action runs then.
bool sorvel_model::apply_gated_event(vglui::event& value, bool local)
{
    const int32_t id = value.id;
    if (id == sme::quit && !local)
        return false;
    if (id == sme::restart && !(value.i_value == 1 || (value.i_value == 2 && local)))
        return false;
    if (!fade_out_gate(value))
        return false;
    pending_fade_event_ = vglui::event(0, 0);
    if (id == sme::quit) {
        if (application_ && vglui::vglui_interface::exists() && vglui::vglui_interface::instance()->is_shown())
            application_->vglui_save_workspace(0);
        save_at_exit(sme::default_project_path("default_save.sdx"));
        vesk::gl::gl_window_manager::post_quit_message(0);
        return true;
    }
    if (id == sme::restart) {
        value.id = vglui::invalid_id;
        save(sme::default_project_path("default_save.sdx"));
        restart_program();
        return true;
    }
    value.id = vglui::invalid_id;
    save_before_system_command();
    const bool rebooting = id == sme::reboot;
    if (!system_commands_allowed()) {
        vesk::log_warning << vesk::log_module(sme::module) << "A " << (rebooting ? "reboot" : "shutdown")
                          << " of this computer was asked for; the project is saved, the computer keeps running. "
                          << "Set the key store value \"" << system_commands_value << "\" (DWORD 1) under \""
                          << settings_.registry_key << "\" to let the program do it." << vesk::log_end();
        // The windows come back: nothing else is going to happen.
        if (application_)
            application_->show_dialogs(true);
        fade_to(1.0);
        return true;
    }
    run_system_command(rebooting ? "reboot" : "shutdown", rebooting
                                                              ? std::vector<std::string>{"shutdown", "-r", "now"}
                                                              : std::vector<std::string>{"shutdown", "-h", "now"});
    return true;
}

void sorvel_model::save_before_system_command()
{
    for (const char* file : {"default_save.sdx", "default_save_backup_pre_restart.sdx"}) {
        try {
            save(sme::default_project_path(file));
        } catch (...) {
            std::cout << "Exception happened" << std::endl;
        }
    }
}

void sorvel_model::restart_program()
{
    // The launcher waits for this process to end (its ports, files and instance guard freed), then starts
    // the program again with the same arguments; this process leaves through the normal shutdown.
    if (launch_restart(vesk::system::system_tools::own_arguments()))
        return;
    vesk::log_error << vesk::log_module(sme::module)
                    << "The restart launcher could not be started; the program keeps running. Quit and start it "
                       "again by hand."
                    << vesk::log_end();
    if (application_)
        application_->show_dialogs(true);
    fade_to(1.0);
}

bool sorvel_model::launch_restart(const std::vector<std::string>& arguments)
{
    const std::string& program = vesk::system::system_tools::get_executable_path();
    const std::string launcher =
        restart_launcher_.empty() ? vesk::system::system_tools::default_restart_launcher() : restart_launcher_;
    if (program.empty() ||
        vesk::system::system_tools::spawn_restart_launcher(launcher, ::getpid(), program, arguments) < 0)
        return false;
    vesk::gl::gl_window_manager::post_quit_message(0);
    return true;
}

bool sorvel_model::system_commands_allowed() const
{
    const std::optional<uint32_t> value = vesk::system::registry_store::read_dword(
        vesk::system::registry_root::local_machine, settings_.registry_key, system_commands_value);
    return value && *value != 0;
}

void sorvel_model::set_system_command_runner(system_command_runner runner)
{
    system_command_runner_ = std::move(runner);
}

void sorvel_model::run_system_command(const char* what, const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + argument;
    if (!system_commands_allowed()) {
        vesk::log_warning << vesk::log_module(sme::module) << "The " << what << " command (\"" << line
                          << "\") was asked for and not run: this computer does not allow it. Set the key store "
                          << "value \"" << system_commands_value << "\" (DWORD 1) under \"" << settings_.registry_key
                          << "\" to allow it." << vesk::log_end();
        return;
    }
    const int status =
        system_command_runner_ ? system_command_runner_(arguments) : sme::spawn_system_command(arguments);
    if (status != 0)
        vesk::log_error << vesk::log_module(sme::module) << "The " << what << " command (\"" << line << "\") failed ("
                        << (status < 0 ? std::string("it could not be started") : "status " + std::to_string(status))
                        << "). Check that it is installed, or do it by hand." << vesk::log_end();
}

// --- Support archive ------------------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>>
sorvel_model::support_archive_entries(const std::vector<std::string>& file_list, const std::string& project_folder)
{
    std::string folder = project_folder;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& list : file_list) {
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find('|', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string path = list.substr(start, end - start);
            start = end + 1;
            if (path.empty())
                continue;
            std::string name;
            // Inside the project only when the folder is a prefix ending at a separator: "/show/project2" is
            // not inside "/show/project", and "/backup/show/project/x" keeps its whole path.
            if (!folder.empty() && path.size() > folder.size() && sme::starts_with_ignoring_case(path, folder) &&
                (path[folder.size()] == '/' || path[folder.size()] == '\\'))
                name = path.substr(folder.size());
            else
                name = path;
            const size_t first = name.find_first_not_of("/\\");
            name = first == std::string::npos ? std::string() : name.substr(first);
            // A name that climbs out of the folder it is unpacked into is not stored at all.
            if (name.find("..") != std::string::npos && names_outside_path(name))
                name.clear();
            entries.emplace_back(name, path);
        }
    }
    return entries;
}

bool sorvel_model::write_support_archive(const std::string& name)
{
    std::string archive = name;
    const size_t dot = archive.rfind('.');
    if (dot == std::string::npos || archive.substr(dot) != ".zip")
        archive += ".zip";
    const std::string project = vesk::directory_manager::instance()->get_directory(vesk::project_directory);
    const auto report = [&](const std::string& why) {
        vesk::log_error << vesk::log_module(sme::module) << "The support archive \"" << archive
                        << "\" was not written: " << why << vesk::log_end();
        return false;
    };
    // Written beside the target and renamed over it: a failure never leaves half an archive.
    const std::string temporary = archive + ".part";
    std::vector<vesk::system::zlib_utils::zip_entry> written;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return report("its folder cannot be written. Choose another place.");
        for (const auto& [entry_name, path] : support_archive_entries(support_file_list_, project)) {
            vesk::system::zlib_utils::zip_entry entry;
            entry.name = entry_name;
            entry.path = path;
            entry.method = vesk::system::zlib_utils::zip_method_deflate();
            if (entry.name.empty() || !vesk::system::zlib_utils::write_zip_entry(entry, out)) {
                out.close();
                std::remove(temporary.c_str());
                return report(path + " could not be archived. Check that the file exists and can be read.");
            }
            written.push_back(entry);
        }
        const std::streamoff directory_start = out.tellp();
        for (const auto& entry : written)
            vesk::system::zlib_utils::write_zip_directory_entry(entry, out);
        const std::streamoff directory_end = out.tellp();
        // The end of central directory record: signature, disk numbers, entry counts, directory size and
        // offset, no comment.
        std::string end_record;
        const auto put = [&end_record](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                end_record += static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        put(0x06054b50, 4);
        put(0, 2);
        put(0, 2);
        put(static_cast<uint32_t>(written.size()), 2);
        put(static_cast<uint32_t>(written.size()), 2);
        put(static_cast<uint32_t>(directory_end - directory_start), 4);
        put(static_cast<uint32_t>(directory_start), 4);
        put(0, 2);
        out.write(end_record.data(), std::streamsize(end_record.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return report("writing it failed. Check the free space of the disk.");
        }
    }
    if (std::rename(temporary.c_str(), archive.c_str()) != 0) {
        std::remove(temporary.c_str());
        return report("it could not be put in place. Check the folder's permissions.");
    }
    return true;
}

} // namespace sorvel
