// The show server. For now it brings up the engine's core services: it reads the command line, takes the
// single-instance guard, chooses the project folder, registers the well-known folders, starts the log in
// the project's logs folder, reads the configuration, then runs until Ctrl-C, SIGTERM or SIGHUP and shuts
// the services down in order.
//
// Anything that stops the start (a bad argument, another instance, a project folder or log that cannot be
// used) is said on standard error with what to do, and ends the program with a non-zero code; a bad
// argument or another instance ends it before anything is written to disk. Command line: command_line.h.
#include "products/sorvel/command_line.h"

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
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* product_name = "Sorvel";
constexpr const char* default_project_name = "sorvel_project";
// The name of the guard that keeps a second server of this user from starting.
constexpr const char* single_instance_name = "{3029B792-E3A6-406F-81AC-DE37C562CEC0}";
constexpr const char* default_project_file = "config/default_save.sdx";
// Exit codes: 0 a normal end (and "-help"), 1 the server could not start, 2 a bad command line.
constexpr int exit_start_failed = 1;
constexpr int exit_bad_arguments = 2;

std::atomic<bool> stop_requested{false};

extern "C" void on_stop_signal(int)
{
    stop_requested.store(true);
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

// Creates one folder, 0755 whatever the umask (a tighter umask makes it tighter), or finds it there.
// False with the reason when it is neither made nor an existing folder.
bool make_folder(const std::string& path, std::string& reason)
{
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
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

// Chooses the project folder, makes it the working folder, registers the well-known folders, creates
// the project's own folders and points the log at its logs folder. Nothing is logged here, so the first
// log file lands in the project. Returns false, with what failed and what to do on standard error, when
// the project folder cannot be used. Only error-code forms of the file-system calls are used: a path
// that is too long or a folder that cannot be searched is a message, never an exception.
bool select_project_folder(const std::string& requested, std::string& warning)
{
    std::error_code ec;
    const std::string working = fs::current_path(ec).string();
    std::string project;
    std::string reason;
    if (!requested.empty()) {
        project = fs::absolute(requested, ec).lexically_normal().string();
        if (ec) {
            std::fprintf(stderr, "%s cannot use the project folder %s: %s. Give another folder with -project.\n",
                         product_name, requested.c_str(), ec.message().c_str());
            return false;
        }
        while (project.size() > 1 && project.back() == '/')
            project.pop_back();
        if (!make_folder(project, reason)) {
            std::fprintf(stderr,
                         "%s cannot use the project folder %s: %s. Give an existing folder, or one whose parent "
                         "exists and can be written, with -project.\n",
                         product_name, project.c_str(), reason.c_str());
            return false;
        }
    } else {
        const std::string home = home_folder();
        if (home.empty()) {
            if (working.empty()) {
                std::fprintf(stderr,
                             "%s has no home folder and cannot read its working folder (%s): give the project "
                             "folder with -project.\n",
                             product_name, ec.message().c_str());
                return false;
            }
            warning =
                "No home folder is known (HOME is not set); the working folder " + working + " is the project folder.";
            project = working;
        } else {
            project = with_separator(home) + default_project_name;
            if (!make_folder(project, reason)) {
                std::fprintf(stderr,
                             "%s cannot use its default project folder %s: %s. Check that the home folder %s "
                             "can be written by this user, or give the project folder with -project.\n",
                             product_name, project.c_str(), reason.c_str(), home.c_str());
                return false;
            }
        }
    }
    while (project.size() > 1 && project.back() == '/')
        project.pop_back();
    if (::chdir(project.c_str()) != 0) {
        std::fprintf(stderr, "%s cannot enter the project folder %s: %s. Check its permissions.\n", product_name,
                     project.c_str(), std::strerror(errno));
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
        {vesk::project_directory, ""},  {vesk::config_directory, "config"}, {vesk::content_directory, "content"},
        {vesk::logs_directory, "logs"}, {vesk::models_directory, "models"}, {vesk::plugins_directory, "plugins"},
        {vesk::tmp_directory, "tmp"},   {vesk::dravo_directory, "dravo"},   {vesk::monitoring_directory, "monitoring"},
    };
    for (const auto& [id, name] : project_folders) {
        const std::string folder = with_separator(name[0] == '\0' ? project : project + "/" + name);
        // A sub-folder that cannot be created is registered all the same; whoever writes there reports it
        // (the log's own folder is checked when the log starts).
        if (name[0] != '\0')
            make_folder(folder, reason);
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

// The services in the order they must go: the log is stopped first, so that everything logged until then
// is in its file and later log calls are dropped instead of creating a new manager.
void release_services()
{
    vesk::log_manager::instance()->stop();
    vesk::config_singleton::destroy();
    vesk::monitoring::monitoring_singleton::destroy();
    vesk::directory_manager::destroy();
}

void shutdown()
{
    log_info_line(std::string(vesk::log_manager::version_text) + " is shutting down");
    release_services();
    std::printf("%s - quit - done\n", product_name);
    std::fflush(stdout);
    vesk::log_manager::destroy();
}

// True when the log file took the first lines. A project folder this user cannot write, or a full disk,
// would otherwise leave a show server running with its log on standard output only.
bool log_is_writable()
{
    auto* log = vesk::log_manager::instance();
    if (!log->log_file_path().empty() && log->flush())
        return true;
    const std::string folder = vesk::directory_manager::instance()->get_directory(vesk::logs_directory);
    std::fprintf(stderr,
                 "%s cannot write its log in %s: %s. Give a project folder this user can write (-project), or "
                 "free space on its disk.\n",
                 product_name, folder.c_str(), log->log_file_error().c_str());
    release_services();
    vesk::log_manager::destroy();
    return false;
}

void install_signal_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // A closed terminal (SIGHUP) ends the server like a stop request, with its shutdown lines.
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
    // A reader of standard output that goes away (sorvel | head) must not end the server: the write fails
    // and the log file goes on.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int run_program(int argc, char** argv)
{
    // First of all, so that a stop asked for during start-up still ends in an orderly shutdown.
    install_signal_handlers();

    const sorvel::command_line line = sorvel::read_command_line(argc, argv);
    if (line.result == sorvel::command_line::outcome::help) {
        std::printf("%s\n", sorvel::usage_text().c_str());
        std::fflush(stdout);
        return 0;
    }
    if (line.result == sorvel::command_line::outcome::error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n\n%s", line.error.c_str(), sorvel::usage_text().c_str());
        return exit_bad_arguments;
    }
    const sorvel::start_options& options = line.options;

    // The guard is checked before anything is written: a refused second instance leaves no folder and no
    // log file behind.
    std::string lock_error;
    if (options.instance_check &&
        !vesk::system::system_tools::acquire_single_instance(single_instance_name, &lock_error)) {
        if (!lock_error.empty()) {
            std::fprintf(stderr, "%s cannot take its single-instance lock: %s.\n", product_name, lock_error.c_str());
        } else if (options.instance_message) {
            std::fprintf(stderr, "Qel %s: Another instance of %s is already running, please close/kill it first.\n",
                         product_name, product_name);
        }
        return exit_start_failed;
    }

    std::string warning;
    if (!select_project_folder(options.project_folder, warning)) {
        vesk::directory_manager::destroy();
        return exit_start_failed;
    }

    log_info_line(std::string(vesk::log_manager::version_text) + " is starting");
    if (!log_is_writable())
        return exit_start_failed;
    if (!warning.empty())
        vesk::log_warning << warning << vesk::log_end();
    auto* log = vesk::log_manager::instance();
    read_configuration();
    // A thread whose body failed reports to the system event log and, when the configuration asks for
    // it, restarts the program through the restart launcher.
    vesk::threading::set_thread_crash_services({nullptr,
                                                [](const std::string& source, const std::string& message) {
                                                    return vesk::win32::write_to_event_log(source, message, -1);
                                                },
                                                [] { vesk::system::system_tools::restart_process(""); }});
    vesk::monitoring::monitoring_singleton::instance()->set_thread_name(log->writer_thread_id(),
                                                                        log->writer_thread_name());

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
