// The global menu commands: the identifiers of the menu bar's entries and of the "Global" shortcuts
// (130,000,000 to 130,999,999), dispatched by sub-range. A window toggle shows its window unless the window
// is visible and already in front, in which case it hides it; the decision is stored in the event's bool
// before the handler relays it, so that the other servers apply the same decision to their Tools windows.
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/sorvel_vglui_menu.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace sorvel {

namespace vglui = vesk::vglui;

namespace global_menu_commands_detail {

constexpr const char* module = "sorvel.menu";
// Menu setting 58, "Use Profiler V2 (WIP)": the profiler commands open the second profiler's window.
constexpr int profiler_v2_setting = 58;
constexpr int32_t show_profiler_shortcut = 130002015;
constexpr int32_t profiler_entry = 130003502;
constexpr int32_t canvas_cycle = 130004504;

int32_t profiler_window()
{
    return vesk::config_singleton::get_menu_setting(profiler_v2_setting) ? sorvel_vglui_menu::profiler_v2_id
                                                                         : sorvel_vglui_menu::code_profiler_id;
}

int32_t next_canvas_mode(int32_t mode)
{
    switch (mode) {
    case ui_options::canvas_full: return ui_options::canvas_3d;
    case ui_options::canvas_3d: return ui_options::canvas_split;
    case ui_options::canvas_split: return ui_options::canvas_split_inverted;
    case ui_options::canvas_split_inverted: return ui_options::canvas_full;
    default: return mode;
    }
}

int32_t canvas_mode_of(int32_t id)
{
    switch (id) {
    case 130004501: return ui_options::canvas_full;
    case 130004502: return ui_options::canvas_3d;
    case 130004503: return ui_options::canvas_split;
    case 130004505: return ui_options::canvas_split_inverted;
    default: return 0;
    }
}

} // namespace global_menu_commands_detail

namespace gmc = global_menu_commands_detail;

void sorvel_model::on_menu_command(vglui::event& value, bool local)
{
    const int32_t id = value.id;
    const int32_t menu = sorvel_vglui_menu::menu_of(id);
    vglui::vglui_interface* ui = vglui::vglui_interface::exists() ? vglui::vglui_interface::instance() : nullptr;

    // A menu's own identifier is its drop-down's: it opened. No command, but the marks are set, so that they
    // are right when the user reads them.
    if (id == menu) {
        if (menu_)
            menu_->refresh_check_marks(id);
        return;
    }
    switch (menu) {
    case sorvel_vglui_menu::file_menu_id: on_file_command(value, local); break;
    case sorvel_vglui_menu::system_menu_id:
    case sorvel_vglui_menu::show_menu_id:
    case sorvel_vglui_menu::tools_menu_id:
    case sorvel_vglui_menu::monitoring_menu_id: {
        const bool profiler = id == gmc::profiler_entry || id == gmc::show_profiler_shortcut;
        const int32_t window = profiler ? gmc::profiler_window() : menu_ ? menu_->window_of(id) : vglui::invalid_id;
        if (window == vglui::invalid_id || !sorvel_vglui_menu::window(window)) {
            unbuilt_handler("window of a module", value);
            break;
        }
        if (local) {
            value.b_value = sorvel_vglui_menu::toggle_shows(window);
            sorvel_vglui_menu::show_window(window, value.b_value);
        } else if (menu == sorvel_vglui_menu::tools_menu_id) {
            // Only the Tools windows follow another server's toggle, with that server's decision.
            sorvel_vglui_menu::show_window(window, value.b_value);
        }
        break;
    }
    case sorvel_vglui_menu::view_menu_id:
        if (!ui)
            break;
        if (id == 130004001) {
            ui->set_pan(0, 0);
            ui->set_zoom(1.0f);
        } else if (id == 130004002) {
            ui->hide_all();
        } else if (id == 130004003) {
            // Into the project's folder, wherever the program was started from.
            const std::string project = vesk::directory_manager::instance()->get_directory(vesk::project_directory);
            ui->save_screenshots(true, project.empty() ? std::string("screenshots") : project + "screenshots");
        }
        break;
    case sorvel_vglui_menu::canvas_view_menu_id:
        if (local) {
            const int32_t current = local_data().ui_options.canvas_mode;
            const int32_t mode = id == gmc::canvas_cycle ? gmc::next_canvas_mode(current) : gmc::canvas_mode_of(id);
            if (mode != 0)
                set_canvas_view_mode(mode);
        }
        break;
    case sorvel_vglui_menu::workspaces_menu_id:
        if (!local || !ui)
            break;
        if (id >= 130005001 && id <= 130005004) {
            if (application_)
                application_->vglui_load_workspace(id - 130005000);
            else
                ui->load_workspace(id - 130005000);
        } else if (id >= 130005006 && id <= 130005009) {
            if (application_)
                application_->vglui_save_workspace(id - 130005005);
            else
                ui->save_workspace(id - 130005005);
        } else if (id == 130005010) {
            ui->reset_workspaces();
        }
        break;
    case sorvel_vglui_menu::help_menu_id:
        if (!local)
            break;
        if (id == 130005501 || id == 130005504) {
            const int32_t window =
                id == 130005501 ? sorvel_vglui_menu::shortcut_keys_id : sorvel_vglui_menu::library_notices_id;
            if (!sorvel_vglui_menu::window(window))
                unbuilt_handler("window of a module", value);
            sorvel_vglui_menu::show_window(window, !sorvel_vglui_menu::window_visible(window));
        } else if (id == 130005502) {
            if (!sorvel_vglui_menu::window(sorvel_vglui_menu::about_id))
                unbuilt_handler("window of a module", value);
            sorvel_vglui_menu::show_window(sorvel_vglui_menu::about_id, true);
        } else if (id == 130005505) {
            open_documentation();
        }
        break;
    default: break;
    }
    if (menu_)
        menu_->refresh_check_marks(id);
}

void sorvel_model::open_documentation()
{
    std::string address = documentation_address_;
    if (address.empty())
        read_registry_string(settings_.registry_key, documentation_value, address);
    if (address.empty()) {
        vesk::log_warning << vesk::log_module(gmc::module)
                          << "No online documentation address is set for this installation; nothing was opened. "
                          << "Set the key store value \"" << documentation_value << "\" under \""
                          << settings_.registry_key << "\" to its address." << vesk::log_end();
        return;
    }
    const std::vector<std::string> arguments{"xdg-open", address};
    if (system_command_runner_) {
        system_command_runner_(arguments);
        return;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        vesk::log_error << vesk::log_module(gmc::module) << "The online documentation (" << address
                        << ") could not be opened: xdg-open could not be started. Open the address in a browser."
                        << vesk::log_end();
        return;
    }
    // Reaped on a thread of its own: the browser may stay open.
    std::thread([pid]() { ::waitpid(pid, nullptr, 0); }).detach();
}

} // namespace sorvel
