// The "File" menu's commands (130001001 to 130001014): confirmations, the file dialogs, the components box,
// loading, saving, incremental and automatic saving, and the quit question.
//
// Every command is relayed to the other servers by the event handler. There is no operating-system file
// dialog on this platform: the toolkit's own file dialog answers both forms of the menu (the menu setting
// "Use new file dialog" on or off). A path that arrives from another server names a file of the sender's
// project folder; it is taken only as plain name components (no "..", not absolute) and resolved under this
// server's project folder, so a cluster host can never make this server read or write elsewhere.
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/check_box.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/system/path_tools.h"

#include <ctime>
#include <filesystem>

namespace sorvel {

namespace vglui = vesk::vglui;

namespace project_commands_detail {

constexpr const char* module = "sorvel.project";

enum file_command : int32_t {
    synchronize = 130001001,
    reset_project = 130001002,
    load_default_question = 130001003,
    load_default = 130001004,
    load_project = 130001005,
    import_show_only = 130001006,
    save_default = 130001007,
    save_project = 130001008,
    import_show = 130001009,
    quit_question = 130001010,
    open_dialog_answer = 130001011,
    save_dialog_answer = 130001012,
    save_incremental = 130001013,
    autosave = 130001014,
};
constexpr int32_t reset_answer = 10003069;
constexpr int32_t quit_event = 242;
constexpr uint64_t synchronize_interval_ms = 1000;

std::string config_path(const char* file_name)
{
    std::string folder = vesk::directory_manager::instance()->get_directory(vesk::config_directory);
    if (folder.empty())
        folder = "config/";
    return folder + file_name;
}

std::string project_folder()
{
    std::string folder = vesk::directory_manager::instance()->get_directory(vesk::project_directory);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder.empty() ? std::string(".") : folder;
}

vglui::vglui_interface* ui()
{
    return vglui::vglui_interface::exists() ? vglui::vglui_interface::instance() : nullptr;
}

std::vector<vglui::file_dialog_filter> project_filters()
{
    return {{"Sorvel Data (*.sdx;*.sdz)", {"*.sdx", "*.sdz"}}};
}

std::string dialog_folder()
{
    return project_folder() + "/config";
}

// A two-button question whose answers raise the given events.
void ask(const std::string& title, const std::string& text, const std::string& yes, const vglui::event& yes_event,
         const std::string& no, const vglui::event& no_event)
{
    if (!ui())
        return;
    vglui::message_box::show(new vglui::message_box(title, text, vglui::invalid_id, {0, 0}, true,
                                                    vglui::button_definition(yes, 1, yes_event, 13),
                                                    vglui::button_definition(no, 0, no_event, 27), nullptr),
                             true);
}

std::string local_time_text(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), format, &local);
    return text;
}

} // namespace project_commands_detail

namespace pcd = project_commands_detail;

std::string sorvel_model::relayed_project_path(const std::string& path, const std::string& project_folder,
                                               std::string& why)
{
    if (path.empty()) {
        why = "no file is named";
        return std::string();
    }
    if (path.find('\0') != std::string::npos || path[0] == '/' || path[0] == '\\' || path[0] == '~' ||
        (path.size() >= 2 && path[1] == ':')) {
        why = "\"" + path + "\" is not a name inside the project folder";
        return std::string();
    }
    // Components are separated by "/" or "\"; empty ones ("a//b") are skipped, "." and ".." refused.
    std::string resolved = project_folder;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        if (component == "." || component == "..") {
            why = "\"" + path + "\" climbs out of the project folder";
            return std::string();
        }
        resolved += "/" + component;
    }
    if (resolved == project_folder) {
        why = "\"" + path + "\" names no file";
        return std::string();
    }
    return resolved;
}

bool sorvel_model::accepts_relayed_project_event(int32_t id)
{
    switch (id) {
    case pcd::load_project:
    case pcd::save_project:
    case pcd::open_dialog_answer:
    case pcd::save_dialog_answer:
    case 334: // the chooser's name, its folder answer and "Apply & Restart"; the new-project window's
    case 335:
    case 342:
    case 352:
    case 354: return true;
    default: return false;
    }
}

void sorvel_model::open_project_dialog()
{
    if (vglui::vglui_interface* ui = pcd::ui())
        ui->open_file_dialog(vglui::event(vglui::event_button_pressed, pcd::open_dialog_answer), pcd::project_filters(),
                             pcd::dialog_folder(), vglui::file_dialog::mode_open, "Open project", "Open", false);
}

void sorvel_model::save_project_dialog()
{
    if (vglui::vglui_interface* ui = pcd::ui())
        ui->open_file_dialog(vglui::event(vglui::event_button_pressed, pcd::save_dialog_answer), pcd::project_filters(),
                             pcd::dialog_folder(), vglui::file_dialog::mode_save, "Save project", "Save", false);
}

void sorvel_model::on_file_command(vglui::event& e, bool local)
{
    // A path of another server: plain names under this project folder, or nothing at all.
    const auto checked_path = [&e, local](std::string& path) {
        if (local) {
            path = e.s_value;
            return true;
        }
        std::string why;
        path = relayed_project_path(e.s_value, pcd::project_folder(), why);
        if (path.empty())
            vesk::log_warning << vesk::log_module(pcd::module) << "A project "
                              << (e.id == pcd::load_project || e.id == pcd::open_dialog_answer ? "load" : "save")
                              << " relayed by another server was refused: " << why
                              << ". Use a path relative to the project folder." << vesk::log_end();
        return !path.empty();
    };
    // Opening after the components box ("OK"): the whole project, or only its show.
    const auto open_project = [&](const std::string& path) {
        if (!import_show_data_only_) {
            if (load(path, !local) && local)
                broadcast_project();
        } else if (local) {
            if (data_->import_show(path))
                broadcast_project();
        }
    };
    const auto components_box = [&](const std::string& path, int32_t answer_id) {
        vglui::vglui_interface* ui = pcd::ui();
        if (!ui)
            return;
        auto* content = new vglui::container("components", vglui::invalid_id, true, false, true);
        content->set_margin(8);
        content->insert_item(
            new vglui::check_box("Import Show Data Only", pcd::import_show_only, import_show_data_only_));
        const auto answer = [&](int32_t value) {
            vglui::event reply(vglui::event_button_pressed, answer_id, value);
            reply.s_value = path;
            reply.b_value = answer_id == pcd::open_dialog_answer ? value != 0 : reply.b_value;
            return reply;
        };
        vglui::message_box::show(new vglui::message_box("Importing " + path,
                                                        "Select components to import :", vglui::invalid_id, {0, 0},
                                                        true, vglui::button_definition("OK", 1, answer(1), 13),
                                                        vglui::button_definition("Cancel", 0, answer(0), 27), content),
                                 true);
    };
    const auto save_workspace = [this] {
        if (application_)
            application_->vglui_save_workspace(0);
    };
    const auto with_extension = [](std::string path) {
        if (path.find(".sdx") == std::string::npos)
            path += ".sdx";
        return path;
    };
    const auto incremental_name = [this] {
        std::string name = current_project_;
        // A full folder contributes its last component only.
        if (name.find(':') != std::string::npos || (!name.empty() && name[0] == '/'))
            name = std::filesystem::path(name).filename().string();
        return pcd::config_path("") + name + "_" + pcd::local_time_text("%Y%m%d") + "_" +
               pcd::local_time_text("%H%M%S") + ".sdx";
    };

    std::string path;
    switch (e.id) {
    case pcd::synchronize: {
        if (!local)
            return;
        const uint64_t now = now_ms();
        if (synchronized_once_ && now - last_synchronize_ms_ <= pcd::synchronize_interval_ms)
            return;
        synchronized_once_ = true;
        last_synchronize_ms_ = now;
        broadcast_project();
        broadcast_io_manager();
        return;
    }
    case pcd::reset_project:
        if (local)
            pcd::ask("Confirm Reset Project",
                     "Current data will be reset to its default value.\nDo you want to continue ?", "Yes",
                     vglui::event(vglui::event_button_pressed, pcd::reset_answer, 1), "No", vglui::event());
        return;
    case pcd::load_default_question:
        if (local)
            pcd::ask("Confirm Load Project", "Are you sure you want to reload the last default save ?", "Yes",
                     vglui::event(vglui::event_button_pressed, pcd::load_default), "No", vglui::event());
        return;
    case pcd::load_default:
        if (load(pcd::config_path("default_save.sdx"), !local) && local)
            broadcast_project();
        return;
    case pcd::load_project:
        if (!e.s_value.empty()) {
            if (e.i_value == 1 && checked_path(path))
                open_project(path);
            return;
        }
        if (!local)
            return;
        if (vglui::vglui_interface* ui = pcd::ui(); ui && ui->disable_fullscreen(e))
            return; // the toolkit hands the event back once full-screen mode has ended
        open_project_dialog();
        return;
    case pcd::import_show_only: import_show_data_only_ = e.b_value; return;
    case pcd::save_default:
        save_workspace();
        save(pcd::config_path("default_save.sdx"));
        return;
    case pcd::save_project:
        if (!e.s_value.empty()) {
            save_workspace();
            if (checked_path(path))
                save(path);
            return;
        }
        if (!local)
            return;
        if (vglui::vglui_interface* ui = pcd::ui(); ui && ui->disable_fullscreen(e))
            return;
        save_project_dialog();
        return;
    case pcd::import_show:
        if (local)
            unbuilt_handler("show importer's file choice", e);
        return;
    case pcd::quit_question:
        if (local)
            pcd::ask("Confirm Quit", "Are you sure you want to quit Sorvel ?", "Quit",
                     vglui::event(vglui::event_button_pressed, pcd::quit_event), "Cancel", vglui::event());
        return;
    case pcd::open_dialog_answer:
        if (!e.b_value)
            return;
        if (e.i_value == 1) {
            if (checked_path(path))
                open_project(path);
            return;
        }
        if (!local)
            return;
        if (e.s_value.empty()) {
            e.id = vglui::invalid_id;
            return;
        }
        e.s_value = vesk::system::system_tools::make_relative_to_working_directory(e.s_value);
        components_box(e.s_value, pcd::open_dialog_answer);
        return;
    case pcd::save_dialog_answer:
        save_workspace();
        if (local) {
            if (e.s_value.empty()) {
                e.id = vglui::invalid_id;
                return;
            }
            e.s_value = with_extension(vesk::system::system_tools::make_relative_to_working_directory(e.s_value));
            save(e.s_value);
        } else if (!e.s_value.empty() && checked_path(path)) {
            save(path);
        }
        return;
    case pcd::autosave:
        if (!local)
            return;
        [[fallthrough]];
    case pcd::save_incremental:
        save_workspace();
        save(incremental_name());
        return;
    default: unbuilt_handler("project file commands", e); return;
    }
}

} // namespace sorvel
