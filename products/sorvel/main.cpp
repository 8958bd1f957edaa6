// The show server. For now it brings up the engine's core services: it chooses the project folder,
// registers the well-known folders, starts the log in the project's logs folder, reads the configuration,
// takes the single-instance guard, then runs until Ctrl-C or SIGTERM and shuts the services down in order.
//
// Command line: "-project <folder>" chooses the project folder (default: ~/sorvel_project);
// "-si_no_check" skips the single-instance check; "-si_silent" refuses a second instance without a message.
#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/system/event_log.h"
#include "vesk/system/instance_guard.h"
#include "vesk/system/process_restart.h"
#include "vesk/threading/thread_crash_services.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* product_name = "Sorvel";
constexpr const char* default_project_name = "sorvel_project";
// The name of the guard that keeps a second server of this user from starting.
constexpr const char* single_instance_name = "{3029B792-E3A6-406F-81AC-DE37C562CEC0}";
constexpr const char* default_project_file = "config/default_save.sdx";

std::atomic<bool> stop_requested{false};

extern "C" void on_stop_signal(int)
{
    stop_requested.store(true);
}

struct start_options {
    std::string project_folder; // "" = the default under the home folder
    bool instance_check = true;
    bool instance_message = true;
};

// "-project" is needed before anything else happens; the rest is read with the start line logged.
std::string requested_project_folder(int argc, char** argv)
{
    std::string folder;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-project") == 0)
            folder = argv[++i];
    }
    return folder;
}

start_options read_command_line(int argc, char** argv)
{
    start_options options;
    for (int i = 1; i < argc; ++i) {
        std::printf("Arg %d =  %s\n", i, argv[i]);
        const std::string argument = argv[i];
        if (argument == "-project" && i + 1 < argc) {
            options.project_folder = argv[++i];
            std::printf("Arg %d =  %s\n", i, argv[i]);
        } else if (argument == "-si_no_check") {
            options.instance_check = false;
        } else if (argument == "-si_silent") {
            options.instance_message = false;
        }
    }
    std::fflush(stdout);
    return options;
}

std::string home_folder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// The folder of the executable, without a trailing separator.
std::string program_folder()
{
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec).string() : executable.parent_path().string();
}

std::string with_separator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/" ? folder : folder + "/";
}

// Chooses the project folder, makes it the working folder, registers the well-known folders, creates
// the project's own folders and points the log at its logs folder. Nothing is logged before the log
// folder is set, so the first log file lands in the project. Returns false (with the reason on standard
// error) when a folder given on the command line cannot be used.
bool select_project_folder(const std::string& requested, std::string& warning)
{
    std::error_code ec;
    const std::string working = fs::current_path(ec).string();
    std::string project;
    if (!requested.empty()) {
        project = fs::absolute(requested, ec).lexically_normal().string();
        fs::create_directory(project, ec);
        if (!fs::is_directory(project)) {
            std::fprintf(stderr,
                         "%s cannot use the project folder %s: %s. Give an existing folder, or one whose parent "
                         "exists, with -project.\n",
                         product_name, project.c_str(), ec ? ec.message().c_str() : "it is not a folder");
            return false;
        }
    } else {
        const std::string home = home_folder();
        project = home.empty() ? working : (fs::path(home) / default_project_name).string();
        fs::create_directory(project, ec);
        if (!fs::is_directory(project)) {
            warning = "The project folder " + project + " cannot be created (" +
                      (ec ? ec.message() : std::string("not a folder")) + "); the working folder " + working +
                      " is the project folder instead.";
            project = working;
        }
    }
    while (project.size() > 1 && project.back() == '/')
        project.pop_back();
    if (::chdir(project.c_str()) != 0) {
        std::fprintf(stderr, "%s cannot enter the project folder %s: %s.\n", product_name, project.c_str(),
                     std::strerror(errno));
        return false;
    }

    auto& directories = *vesk::directory_manager::instance();
    const std::string program = program_folder();
    const auto from_environment = [](const char* name, const std::string& fallback) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0' ? with_separator(value) : fallback;
    };
    directories.set_directory(vesk::program_directory, with_separator(program));
    directories.set_directory(vesk::bin32_directory, program + "/../bin32/");
    directories.set_directory(vesk::skins_directory, from_environment("VESK_SKINS_DIR", program + "/../skin/"));
    directories.set_directory(vesk::fonts_directory, from_environment("VESK_FONTS_DIR", program + "/../fonts/"));
    directories.set_directory(vesk::effects_directory, program + "/../fx/");
    directories.set_directory(vesk::assets_directory, program + "/../assets/");

    const std::pair<vesk::directory_id, const char*> project_folders[] = {
        {vesk::project_directory, ""},          {vesk::config_directory, "config"},
        {vesk::content_directory, "content"},   {vesk::logs_directory, "logs"},
        {vesk::models_directory, "models"},     {vesk::plugins_directory, "plugins"},
        {vesk::tmp_directory, "tmp"},           {vesk::dravo_directory, "dravo"},
        {vesk::monitoring_directory, "monitoring"},
    };
    for (const auto& [id, name] : project_folders) {
        const std::string folder = with_separator(name[0] == '\0' ? project : project + "/" + name);
        // A sub-folder that cannot be created is registered all the same; whoever writes there reports it.
        fs::create_directory(folder, ec);
        directories.set_directory(id, folder);
    }
    vesk::log_manager::set_log_directory(directories.get_directory(vesk::logs_directory));
    return true;
}

// The configuration section of the default project, when there is one. (The project file as a whole is
// read by the project data; this takes only the engine's settings from it.)
void read_configuration()
{
    std::ifstream project(default_project_file);
    if (!project)
        return;
    for (std::string token; project >> token;) {
        if (token == "<data_config_singleton>") {
            vesk::config_singleton::read_xml(project, *vesk::config_singleton::instance());
            vesk::log_info << "Configuration read from " << default_project_file << vesk::log_end();
            return;
        }
    }
}

void log_info_line(const std::string& text)
{
    vesk::log_info << text << vesk::log_end();
}

void shutdown()
{
    log_info_line(std::string(vesk::log_manager::version_text) + " is shutting down");
    // Everything logged until now is in the log file; later log calls are dropped.
    vesk::log_manager::instance()->stop();
    vesk::config_singleton::destroy();
    vesk::monitoring::monitoring_singleton::destroy();
    vesk::directory_manager::destroy();
    std::printf("%s - quit - done\n", product_name);
    std::fflush(stdout);
    vesk::log_manager::destroy();
}

int run_program(int argc, char** argv)
{
    // First of all, so that a stop asked for during start-up still ends in an orderly shutdown.
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    std::string warning;
    if (!select_project_folder(requested_project_folder(argc, argv), warning))
        return 1;

    log_info_line(std::string(vesk::log_manager::version_text) + " is starting");
    if (!warning.empty())
        vesk::log_warning << warning << vesk::log_end();
    auto* log = vesk::log_manager::instance();
    const start_options options = read_command_line(argc, argv);
    read_configuration();
    // A thread whose body failed reports to the system event log and, when the configuration asks for
    // it, restarts the program through the restart launcher.
    vesk::threading::set_thread_crash_services(
        {nullptr,
         [](const std::string& source, const std::string& message) {
             return vesk::win32::write_to_event_log(source, message, -1);
         },
         [] { vesk::system::system_tools::restart_process(""); }});
    vesk::monitoring::monitoring_singleton::instance()->set_thread_name(log->writer_thread_id(),
                                                                        log->writer_thread_name());

    if (options.instance_check && !vesk::system::system_tools::acquire_single_instance(single_instance_name)) {
        const std::string message =
            std::string("Another instance of ") + product_name + " is already running, please close/kill it first.";
        if (options.instance_message)
            std::fprintf(stderr, "Qel %s: %s\n", product_name, message.c_str());
        vesk::log_error << message << vesk::log_end();
        shutdown();
        return 1;
    }

    log_info_line(std::string(product_name) + " is running in the project folder " +
                  vesk::directory_manager::instance()->get_directory(vesk::project_directory));
    while (!stop_requested.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return run_program(argc, argv);
}
