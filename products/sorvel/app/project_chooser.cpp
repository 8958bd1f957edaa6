// The project chooser ("Change Project", 332) and the new-project window (351), their event rows, and the
// operation that records the chosen project in the key store and restarts the program into it.
#include "products/sorvel/app/project_chooser.h"

#include "products/sorvel/app/sorvel_model.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/check_box.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/shortcut.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/system/process_restart.h"
#include "vesk/system/registry_store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace sorvel {

namespace vglui = vesk::vglui;

namespace project_chooser_detail {

constexpr const char* module = "sorvel.project";

enum chooser_id : int32_t {
    change_project = 275,
    chooser_window = 332,
    projects_combo = 333,
    project_name = 334,
    apply_and_restart = 335,
    cancel = 336,
    folder_answer = 342,
    apply_on_connected = 343,
    new_project = 350,
    new_project_window = 351,
    new_project_name = 352,
    new_apply_on_connected = 353,
    new_apply_and_restart = 354,
    new_cancel = 355,
};

vglui::vglui_interface* ui()
{
    return vglui::vglui_interface::exists() ? vglui::vglui_interface::instance() : nullptr;
}

bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void centre(vglui::container& window)
{
    vglui::vglui_interface* interface = ui();
    const vglui::point area = interface->surface_size();
    const vglui::point size = window.size();
    window.set_position(area.x / 2 - size.x / 2, area.y / 2 - size.y / 2);
}

vglui::container* row(vglui::container& parent)
{
    auto* line = new vglui::container("row", vglui::invalid_id, true, false, true);
    line->set_layout(vglui::layout_horizontal);
    parent.insert_item(line);
    return line;
}

vglui::label* editable_label(int32_t id, const std::string& text)
{
    auto* name = new vglui::label(text, id);
    name->set_editable(true);
    name->set_style(15);
    return name;
}

void add_shortcuts(int32_t window, int32_t apply, int32_t cancel_id)
{
    const uint32_t first_press = 1u << 1;
    ui()->add_shortcut(window, vglui::key_shortcut("Apply & Restart", "Change Project", 13, false, false, false, apply,
                                                   first_press, true));
    ui()->add_shortcut(
        window, vglui::key_shortcut("Cancel", "Change Project", 27, false, false, false, cancel_id, first_press, true));
}

} // namespace project_chooser_detail

namespace pch = project_chooser_detail;

bool is_full_project_path(const std::string& project)
{
    return (!project.empty() && project[0] == '/') || project.find(':') != std::string::npos;
}

bool is_single_project_name(const std::string& project)
{
    return !project.empty() && project != "." && project != ".." &&
           project.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::string project_folder_of(const std::string& project, const std::string& projects_dir)
{
    return is_full_project_path(project) ? project : projects_dir + "/" + project;
}

std::vector<std::string> project_names_in(const std::string& projects_dir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(projects_dir, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> restart_arguments_without_project(const std::vector<std::string>& arguments)
{
    std::vector<std::string> kept;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-project") {
            ++i; // and its folder
            continue;
        }
        kept.push_back(arguments[i]);
    }
    return kept;
}

std::string sorvel_model::projects_dir() const
{
    std::string folder;
    read_registry_string(settings_.registry_key, "ProjectsDir", folder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void sorvel_model::open_project_chooser()
{
    vglui::vglui_interface* ui = pch::ui();
    if (!ui)
        return;
    if (ui->get_container(pch::chooser_window) == nullptr) {
        auto* window = new vglui::widget("Change Project", pch::chooser_window, false, true, false);
        window->set_closable(true);
        window->set_margin(10);
        ui->insert_container(window);
        pch::add_shortcuts(pch::chooser_window, pch::apply_and_restart, pch::cancel);
    }
    build_project_chooser(false);
    vglui::container* window = ui->get_container(pch::chooser_window);
    window->set_visible(true);
    pch::centre(*window);
}

void sorvel_model::build_project_chooser(bool edit_name)
{
    vglui::vglui_interface* ui = pch::ui();
    vglui::container* window = ui ? ui->get_container(pch::chooser_window) : nullptr;
    if (!window)
        return;
    window->clear_items(false);
    const std::string projects = projects_dir();
    if (projects.empty()) {
        window->insert_item(new vglui::label("Project are not available.", vglui::invalid_id));
        return;
    }
    const std::vector<std::string> names = project_names_in(projects);
    vglui::container* first = pch::row(*window);
    auto* caption = new vglui::label("Select Project : ", vglui::invalid_id);
    caption->set_size(120, 16);
    first->insert_item(caption);
    auto* list = new vglui::combo("Projects", pch::projects_combo);
    list->insert_item({"New...", -1});
    list->insert_item({"Browse...", -2});
    int32_t selected = is_full_project_path(current_project_) ? -2 : -1;
    for (size_t i = 0; i < names.size(); ++i) {
        list->insert_item({names[i], int32_t(i)});
        if (selected < 0 && pch::equal_ignoring_case(names[i], current_project_))
            selected = int32_t(i);
    }
    list->set_selected_value(selected);
    first->insert_item(list);
    if (selected < 0) {
        vglui::container* second = pch::row(*window);
        second->insert_item(new vglui::label("Project Name : ", vglui::invalid_id));
        second->insert_item(pch::editable_label(pch::project_name, current_project_));
    }
    window->insert_item(
        new vglui::check_box("Apply On Connected Systems", pch::apply_on_connected, apply_on_connected_systems_));
    vglui::container* last = pch::row(*window);
    last->insert_item(new vglui::button("Apply & Restart", pch::apply_and_restart));
    last->insert_item(new vglui::button("Cancel", pch::cancel));
    if (edit_name)
        if (auto* name = dynamic_cast<vglui::label*>(ui->get_item(pch::project_name, vglui::type_label))) {
            ui->set_focus(name);
            name->set_editing(true);
        }
}

void sorvel_model::open_new_project_dialog()
{
    vglui::vglui_interface* ui = pch::ui();
    if (!ui)
        return;
    if (ui->get_container(pch::new_project_window) == nullptr) {
        auto* window = new vglui::widget("New Project", pch::new_project_window, false, true, false);
        window->set_closable(true);
        window->set_margin(10);
        vglui::container* name_row = pch::row(*window);
        name_row->insert_item(new vglui::label("Project Name : ", vglui::invalid_id));
        vglui::label* name = pch::editable_label(pch::new_project_name, std::string());
        name->set_width(158);
        name_row->insert_item(name);
        window->insert_item(new vglui::check_box("Apply On Connected Systems", pch::new_apply_on_connected,
                                                 apply_on_connected_systems_));
        vglui::container* buttons = pch::row(*window);
        buttons->insert_item(new vglui::button("Apply & Restart", pch::new_apply_and_restart));
        buttons->insert_item(new vglui::button("Cancel", pch::new_cancel));
        ui->insert_container(window);
        pch::add_shortcuts(pch::new_project_window, pch::new_apply_and_restart, pch::new_cancel);
    }
    vglui::container* window = ui->get_container(pch::new_project_window);
    window->set_visible(true);
    pch::centre(*window);
    if (auto* name = dynamic_cast<vglui::label*>(ui->get_item(pch::new_project_name, vglui::type_label))) {
        name->set_editing(true);
        ui->set_focus(name);
    }
}

bool sorvel_model::apply_project_and_restart()
{
    const std::string projects = projects_dir();
    if (projects.empty()) {
        vesk::log_warning << vesk::log_module(pch::module) << "The project \"" << current_project_
                          << "\" was not applied: the key store has no \"ProjectsDir\" under \""
                          << settings_.registry_key << "\". Set it to the folder that holds the projects."
                          << vesk::log_end();
        return false;
    }
    if (!is_full_project_path(current_project_) && !is_single_project_name(current_project_)) {
        vesk::log_warning << vesk::log_module(pch::module) << "The project name \"" << current_project_
                          << "\" was not applied: give one folder name, or browse for a full folder path."
                          << vesk::log_end();
        return false;
    }
    if (!vesk::system::registry_store::write_string(vesk::system::registry_root::local_machine, settings_.registry_key,
                                                    "CurrentProject", current_project_)) {
        vesk::log_error << vesk::log_module(pch::module) << "The project \"" << current_project_
                        << "\" was not recorded: the key store could not be written ("
                        << vesk::system::registry_store::file_path()
                        << "). Check that the file and its folder can be written; the program keeps running."
                        << vesk::log_end();
        return false;
    }
    const std::string folder = project_folder_of(current_project_, projects);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) && !std::filesystem::create_directory(folder, error))
        vesk::log_warning << vesk::log_module(pch::module) << "The project folder \"" << folder
                          << "\" could not be made (" << error.message()
                          << "); the program restarts and the start-up chooses a folder it can use." << vesk::log_end();
    // The current project's default save is written in the folder that is still current, then the launcher
    // starts the program again, which opens the recorded project.
    std::string config = vesk::directory_manager::instance()->get_directory(vesk::config_directory);
    save((config.empty() ? std::string("config/") : config) + "default_save.sdx");
    if (!launch_restart(restart_arguments_without_project(vesk::system::system_tools::own_arguments()))) {
        vesk::log_error << vesk::log_module(pch::module) << "The project \"" << current_project_
                        << "\" is recorded, but the restart launcher could not be started; quit and start the "
                           "program again to open it."
                        << vesk::log_end();
        return false;
    }
    return true;
}

void sorvel_model::on_project_chooser_event(vglui::event& e, bool local)
{
    vglui::vglui_interface* ui = pch::ui();
    // A name from another server: one folder name below "ProjectsDir", taken only while this server applies
    // the choices of connected systems.
    const auto take_name = [&](const std::string& name) {
        if (!local && !is_single_project_name(name)) {
            vesk::log_warning << vesk::log_module(pch::module)
                              << "A project name relayed by another server was refused: \"" << name
                              << "\" is not one folder name below \"ProjectsDir\"." << vesk::log_end();
            return false;
        }
        current_project_ = name;
        return true;
    };
    const bool accepted = local || apply_on_connected_systems_;
    switch (e.id) {
    case pch::change_project:
        if (local)
            open_project_chooser();
        return;
    case pch::new_project:
        if (local)
            open_new_project_dialog();
        return;
    case pch::projects_combo:
        if (!local)
            return;
        if (e.i_value == -2) {
            if (ui) {
                char folder[4096] = {};
                const std::string start = ::getcwd(folder, sizeof(folder)) ? folder : ".";
                ui->open_file_dialog(vglui::event(vglui::event_button_pressed, pch::folder_answer), {}, start,
                                     vglui::file_dialog::mode_choose_folder, "Select Project Path", "Project", false);
            }
        } else if (e.i_value == -1) {
            current_project_.clear();
            build_project_chooser(true);
        } else {
            current_project_ = e.s_value;
            build_project_chooser(false);
        }
        return;
    case pch::folder_answer:
        if (accepted && !e.s_value.empty() && take_name(e.s_value))
            build_project_chooser(false);
        return;
    case pch::project_name:
    case pch::new_project_name:
        if (accepted)
            take_name(e.s_value);
        return;
    case pch::apply_and_restart:
    case pch::new_apply_and_restart: {
        if (!local && !apply_on_connected_systems_) {
            vesk::log_info << vesk::log_module(pch::module)
                           << "Another server changed its project; this server keeps its own (\"Apply On Connected "
                              "Systems\" is off here)."
                           << vesk::log_end();
            return;
        }
        if (local)
            e.s_value = current_project_;
        else if (!take_name(e.s_value))
            return;
        if (ui)
            if (vglui::container* window =
                    ui->get_container(e.id == pch::apply_and_restart ? pch::chooser_window : pch::new_project_window))
                window->set_visible(false);
        const int32_t id = e.id;
        if (local && apply_on_connected_systems_) {
            // The other servers switch before this one restarts; a project they cannot take (a full path of
            // this machine) is refused there with a warning.
            e.id = id + relay_offset;
            broadcast_event(e);
        }
        e.id = vglui::invalid_id;
        apply_project_and_restart();
        return;
    }
    case pch::cancel:
    case pch::new_cancel:
        if (!local)
            return;
        current_project_ = "default";
        read_registry_string(settings_.registry_key, "CurrentProject", current_project_);
        if (ui)
            if (vglui::container* window =
                    ui->get_container(e.id == pch::cancel ? pch::chooser_window : pch::new_project_window))
                window->set_visible(false);
        return;
    default: return;
    }
}

} // namespace sorvel
