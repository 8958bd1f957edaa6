#include "products/sorvel/app/start_up.h"

#include "products/sorvel/app/application.h"
#include "products/sorvel/app/crash_handling.h"
#include "products/sorvel/app/main_loop.h"
#include "products/sorvel/app/shutdown.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/splash/splash_screen.h"
#include "vesk/system/event_log.h"
#include "vesk/system/instance_guard.h"
#include "vesk/system/os_tools.h"
#include "vesk/system/process_restart.h"
#include "vesk/system/registry_store.h"
#include "vesk/system/system_tools.h"
#include "vesk/threading/thread_crash_services.h"
#include "vesk/threading/timer.h"

#include "platform/nvidia/nvapi_wrapper.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvel {

namespace {

namespace fs = std::filesystem;

constexpr const char* start_product_name = "Sorvel";
// The guard that keeps a second server of this user from starting.
constexpr const char* start_single_instance_name = "{3029B792-E3A6-406F-81AC-DE37C562CEC0}";
constexpr const char* start_event_source = "Sorvel";
constexpr const char* start_driver_profile = "Workstation App - Dynamic Streaming";
constexpr const char* start_splash_picture = "background.png";

// The program's objects with static storage: the application while it lives, the 5 ms synchronisation timer
// of the main loop, and the registry of named self-tests ("-tests" records a name; nothing runs it yet).
std::unique_ptr<application> app;
vesk::timer main_timer(5);
const std::map<std::string, std::function<void()>> test_registry = {
    {"all", [] {}},
    // The "Primitive types" test joins with the scene primitives.
    {"primitive_types", [] {}},
};

std::string start_with_separator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/" ? folder : folder + "/";
}

std::string start_without_separator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Makes one folder, 0755 whatever the umask (a tighter umask makes it tighter). made: it did not exist.
// False with the reason when it is neither made nor an existing folder.
bool start_make_folder(const std::string& path, bool& made, std::string& reason)
{
    made = false;
    if (::mkdir(path.c_str(), 0755) == 0) {
        made = true;
        return true;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        reason = "it exists and is not a folder";
        return false;
    }
    reason = std::strerror(error);
    return false;
}

bool start_make_folder(const std::string& path, std::string& reason)
{
    bool made = false;
    return start_make_folder(path, made, reason);
}

std::string start_program_folder()
{
    const std::string& folder = vesk::system::system_tools::get_executable_directory();
    std::error_code ec;
    return folder.empty() ? fs::current_path(ec).string() : folder;
}

// Registers the well-known folders, makes the project's sub-folders and points the log at its logs folder.
// Returns whether this run made the temporary folder.
bool start_register_folders(const std::string& project)
{
    auto& directories = *vesk::directory_manager::instance();
    const std::string program = start_program_folder();
    const auto from_environment = [](const char* name, const std::string& fallback) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0' ? start_with_separator(value) : fallback;
    };
    directories.set_directory(vesk::program_directory, start_with_separator(program));
    directories.set_directory(vesk::bin32_directory, program + "/../bin32/");
    directories.set_directory(vesk::skins_directory, from_environment("VESK_SKINS_DIR", program + "/../skin/"));
    directories.set_directory(vesk::fonts_directory, from_environment("VESK_FONTS_DIR", program + "/../fonts/"));
    directories.set_directory(vesk::effects_directory, program + "/../fx/");
    directories.set_directory(vesk::assets_directory, program + "/../assets/");

    const std::pair<vesk::directory_id, const char*> project_folders[] = {
        {vesk::project_directory, ""},  {vesk::config_directory, "config"}, {vesk::content_directory, "content"},
        {vesk::logs_directory, "logs"}, {vesk::models_directory, "models"}, {vesk::plugins_directory, "plugins"},
        {vesk::tmp_directory, "tmp"},   {vesk::dravo_directory, "dravo"},   {vesk::monitoring_directory, "monitoring"},
    };
    bool temporary_made = false;
    for (const auto& [id, name] : project_folders) {
        const std::string folder = start_with_separator(name[0] == '\0' ? project : project + "/" + name);
        // A sub-folder that cannot be made is registered all the same; whoever writes there reports it (the
        // log's own folder is checked when the log starts).
        if (name[0] != '\0') {
            bool made = false;
            std::string reason;
            start_make_folder(folder, made, reason);
            if (id == vesk::tmp_directory)
                temporary_made = made;
        }
        directories.set_directory(id, folder);
    }
    vesk::log_manager::set_log_directory(directories.get_directory(vesk::logs_directory));
    return temporary_made;
}

// The engine's settings from the default project's configuration section, read before the windows exist
// (the GL options are needed then); the project load reads the whole file later.
void start_read_configuration()
{
    std::ifstream project(application::default_project_file);
    if (!project)
        return;
    for (std::string token; project >> token;) {
        if (token == "<data_config_singleton>") {
            vesk::config_singleton::read_xml(project, *vesk::config_singleton::instance());
            return;
        }
    }
}

void start_release_services()
{
    vesk::log_manager::instance()->stop();
    vesk::config_singleton::destroy();
    vesk::monitoring::monitoring_singleton::destroy();
    vesk::directory_manager::destroy();
    vesk::log_manager::destroy();
}

// True when the log file took the first lines: a project folder this user cannot write, or a full disk, would
// otherwise leave a show server running with its log on standard output only.
bool start_log_is_writable()
{
    auto* log = vesk::log_manager::instance();
    if (!log->log_file_path().empty() && log->flush())
        return true;
    const std::string folder = vesk::directory_manager::instance()->get_directory(vesk::logs_directory);
    std::fprintf(stderr,
                 "%s cannot write its log in %s: %s. Give a project folder this user can write (-project), or free "
                 "space on its disk.\n",
                 start_product_name, folder.c_str(), log->log_file_error().c_str());
    return false;
}

void start_apply_gl_options(const start_options& options)
{
    auto* configuration = vesk::config_singleton::instance();
    auto gl = configuration->get_gl_options();
    if (options.gl_debug >= 0) {
        gl.debug_context = options.gl_debug == 1;
        gl.debug_output_enabled = options.gl_debug == 1;
    }
    if (options.gl_version_major > 0) {
        gl.context_version_major = options.gl_version_major;
        gl.context_version_minor = options.gl_version_minor;
    }
    if (options.gl_use_core_paths)
        gl.use_core_paths = true;
    configuration->set_gl_options(gl);
}

void start_pin_main_thread(int32_t core)
{
    if (core < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<unsigned>(core % 64), &set);
    if (const int error = ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set); error != 0) {
        vesk::log_warning << "The main thread cannot be pinned to core " << core % 64 << ": " << std::strerror(error)
                          << "; it runs on any core." << vesk::log_end();
    }
}

void start_show_splash()
{
    auto* splash = vesk::splash::splash_screen::instance();
    splash->load_image(vesk::directory_manager::instance()->get_directory(vesk::assets_directory) +
                       start_splash_picture);
    using vesk::splash::text_horizontal;
    using vesk::splash::text_vertical;
    const int32_t bold = vesk::splash::splash_screen::style_bold;
    splash->add_text_item("build_type", 1.0, 1.0, 1.0, "Arial", 18, 660, 681, 54, 32, text_horizontal::center,
                          text_vertical::center, false, bold);
    splash->add_text_item("version", 1.0, 1.0, 1.0, "Arial", 18, 619, 744, 59, 34, text_horizontal::center,
                          text_vertical::center, true, bold);
    splash->add_text_item("progress", 1.0, 1.0, 1.0, "Arial", 18, 310, 760, 200, 32, text_horizontal::center,
                          text_vertical::center, false, bold);
    splash->set_item_text("build_type", "SHOW");
    splash->set_item_text("version", "10.3\n9639");
    splash->set_item_text("progress", "Initializing...");
    splash->show();
}

// The event log's socket from the key store (key project_key_name + "\\EventLog", string "socket_path"): a
// machine whose syslog listens elsewhere, or a test that listens itself. Unset: /dev/log.
void start_read_event_log_setting()
{
    const auto path = vesk::system::registry_store::read_string(
        vesk::system::registry_root::local_machine, std::string(project_key_name) + "\\EventLog", "socket_path");
    if (path && !path->empty())
        vesk::system::event_log::set_socket_path(*path);
}

// Settings of the model that come from the key store: the ports, so that several servers (and tests) run on
// one machine. Key: project_key_name + "\\Ports"; DWORD values named after the settings.
sorvel_model_settings start_model_settings()
{
    sorvel_model_settings settings;
    const std::string key = std::string(project_key_name) + "\\Ports";
    const auto read = [&](const char* name, auto& field) {
        if (const auto value =
                vesk::system::registry_store::read_dword(vesk::system::registry_root::local_machine, key, name);
            value && *value > 0 && *value < 65536)
            field = static_cast<std::remove_reference_t<decltype(field)>>(*value);
    };
    read("cluster_udp_port", settings.cluster.cluster_udp_port);
    read("tcp_port", settings.cluster.tcp_port);
    read("udp_port", settings.cluster.udp_port);
    read("first_tcp_port", settings.cluster.first_tcp_port);
    read("show_control_port", settings.cluster.show_control_port);
    read("hovrane_port", settings.cluster.hovrane_port);
    read("hovrane_reply_port", settings.cluster.hovrane_reply_port);
    read("log_port", settings.cluster.log_port);
    read("remote_port", settings.remote_port);
    read("network_log_port", settings.network_log_port);
    return settings;
}

} // namespace

std::string project_folder_origin_text(project_folder_origin origin)
{
    switch (origin) {
    case project_folder_origin::command_line: return "the command line";
    case project_folder_origin::key_store: return "the key store";
    case project_folder_origin::launch_folder: return "the launch folder";
    }
    return "";
}

project_key_values read_project_key_values()
{
    using vesk::system::registry_root;
    using vesk::system::registry_store;
    project_key_values values;
    values.projects_dir = registry_store::read_string(registry_root::local_machine, project_key_name, "ProjectsDir");
    values.current_project =
        registry_store::read_string(registry_root::local_machine, project_key_name, "CurrentProject");
    return values;
}

project_folder_choice choose_project_folder(const std::string& requested, const project_key_values& key_values,
                                            const std::string& launch_folder)
{
    project_folder_choice choice;
    std::string reason;
    if (!requested.empty()) {
        choice.origin = project_folder_origin::command_line;
        std::error_code ec;
        const std::string folder = fs::absolute(requested, ec).lexically_normal().string();
        if (ec) {
            choice.error = std::string(start_product_name) + " cannot use the project folder " + requested + ": " +
                           ec.message() + ". Give another folder with -project.";
            return choice;
        }
        choice.folder = start_without_separator(folder);
        if (!start_make_folder(choice.folder, reason)) {
            choice.error = std::string(start_product_name) + " cannot use the project folder " + choice.folder + ": " +
                           reason +
                           ". Give an existing folder, or one whose parent exists and can be written, with -project.";
            choice.folder.clear();
        }
        return choice;
    }

    choice.origin = project_folder_origin::launch_folder;
    choice.folder = start_without_separator(launch_folder);
    const std::string projects = start_without_separator(key_values.projects_dir.value_or(""));
    if (projects.empty())
        return choice;
    if (!start_make_folder(projects, reason)) {
        choice.warning = "The key store's ProjectsDir " + projects + " cannot be used (" + reason +
                         "); the launch folder " + choice.folder + " is the project folder.";
        return choice;
    }
    std::string name = key_values.current_project.value_or("");
    if (name.empty())
        name = "default";
    const std::string folder = start_without_separator(name.front() == '/' ? name : projects + "/" + name);
    if (!start_make_folder(folder, reason)) {
        choice.warning = "The key store's project folder " + folder + " cannot be used (" + reason +
                         "); the launch folder " + choice.folder + " is the project folder.";
        return choice;
    }
    choice.origin = project_folder_origin::key_store;
    choice.folder = start_without_separator(fs::path(folder).lexically_normal().string());
    return choice;
}

uint32_t subnet_value(const std::string& text)
{
    return vesk::socket::ip_to_uint(text);
}

int run_program(const start_options& options)
{
    // The guard is checked before anything is written: a refused second instance leaves no folder, log or
    // window behind.
    std::string lock_error;
    if (options.instance_check &&
        !vesk::system::system_tools::acquire_single_instance(start_single_instance_name, &lock_error)) {
        if (!lock_error.empty()) {
            std::fprintf(stderr, "%s cannot take its single-instance lock: %s.\n", start_product_name,
                         lock_error.c_str());
            return exit_start_error;
        }
        if (options.instance_message) {
            std::fprintf(stderr, "Qel %s: Another instance of %s is already running, please close/kill it first.\n",
                         start_product_name, start_product_name);
        }
        return exit_another_instance;
    }

    std::error_code ec;
    const std::string launch = fs::current_path(ec).string();
    const project_key_values key_values =
        options.project_folder.empty() ? read_project_key_values() : project_key_values{};
    if (options.project_folder.empty() && launch.empty()) {
        std::fprintf(stderr, "%s cannot read its launch folder (%s): give the project folder with -project.\n",
                     start_product_name, ec.message().c_str());
        return exit_start_error;
    }
    const project_folder_choice choice = choose_project_folder(options.project_folder, key_values, launch);
    if (!choice.error.empty()) {
        std::fprintf(stderr, "%s\n", choice.error.c_str());
        return exit_start_error;
    }
    if (::chdir(choice.folder.c_str()) != 0) {
        std::fprintf(stderr, "%s cannot enter the project folder %s: %s. Check its permissions.\n", start_product_name,
                     choice.folder.c_str(), std::strerror(errno));
        return exit_start_error;
    }
    const bool temporary_made = start_register_folders(choice.folder);

    start_read_event_log_setting();
    const std::string starting = std::string(vesk::log_manager::version_text) + " is starting";
    vesk::log_info << starting << vesk::log_end();
    if (!start_log_is_writable()) {
        start_release_services();
        return exit_start_error;
    }
    vesk::win32::write_to_event_log(start_event_source, starting, vesk::system::event_log_information);
    if (!choice.warning.empty())
        vesk::log_warning << choice.warning << vesk::log_end();

    install_crash_handlers();
    if (options.max_exception >= 0)
        set_max_exceptions(options.max_exception);
    // A thread whose body failed reports to the event log and, when the configuration asks for it, restarts the
    // program through the restart launcher.
    vesk::threading::set_thread_crash_services({nullptr,
                                                [](const std::string& source, const std::string& message) {
                                                    return vesk::win32::write_to_event_log(source, message, -1);
                                                },
                                                [] { vesk::system::system_tools::restart_process(""); }});
    auto* log = vesk::log_manager::instance();
    vesk::monitoring::monitoring_singleton::instance()->set_thread_name(log->writer_thread_id(),
                                                                        log->writer_thread_name());
    start_read_configuration();
    start_apply_gl_options(options);
    start_pin_main_thread(options.thread_affinity);
    if (!options.test_selection.empty() && test_registry.count(options.test_selection) == 0) {
        vesk::log_warning << "There is no self-test named \"" << options.test_selection << "\"." << vesk::log_end();
    }

    if (options.apply_driver_defaults) {
        auto* driver = platform::nvidia::nvapi_wrapper::instance();
        driver->ensure_global_profile(start_driver_profile);
        driver->enable_triple_buffering(true);
    }
    vesk::system::system_tools::set_desktop_color(0, 0, 0);
    // The tracking interface (Corvax camera tracking) is created here once it is built.

    if (options.show_splash && !quit_requested())
        start_show_splash();
    if (options.hide_taskbar) {
        vesk::log_info << "The taskbar is left as it is: this desktop has none the server could hide."
                       << vesk::log_end();
    }
    const bool composition = vesk::system::system_tools::is_composition_enabled();
    std::printf("Aero state was : %d\n", composition ? 1 : 0);
    std::fflush(stdout);
    if (composition && options.disable_composition)
        vesk::system::system_tools::set_composition(false);

    app = std::make_unique<application>(start_model_settings());
    application_options init;
    init.no_gui = options.no_gui;
    init.subnet = subnet_value(options.subnet);
    init.project_folder = choice.folder;
    init.temporary_folder = start_with_separator(choice.folder) + "tmp";
    init.temporary_folder_made = temporary_made;
    if (vesk::splash::splash_screen::exists()) {
        init.progress = [](const std::string& text) {
            vesk::splash::splash_screen::instance()->set_item_text("progress", text);
        };
        init.close_splash = [] {
            vesk::splash::splash_screen::instance()->close();
            vesk::splash::splash_screen::destroy();
        };
    }
    app->init(init);
    if (vesk::splash::splash_screen::exists()) {
        vesk::splash::splash_screen::instance()->close();
        vesk::splash::splash_screen::destroy();
    }

    std::printf("Singleton - light_sensor_config - initialization\n");
    std::fflush(stdout);
    // The light and depth sensors start here once they are built.

    vesk::log_info << start_product_name << " is running in the project folder "
                   << vesk::directory_manager::instance()->get_directory(vesk::project_directory) << " (from "
                   << project_folder_origin_text(choice.origin) << ")" << vesk::log_end();
    main_loop_client client = app->loop_client();
    const int loop_code = run_main_loop(client, &main_timer);

    run_shutdown(make_shutdown_list([] { app.reset(); }));
    set_crash_log_available(false);
    vesk::log_manager::destroy();
    return loop_code == 0 ? exit_quit : loop_code;
}

} // namespace sorvel
