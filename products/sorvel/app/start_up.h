#pragma once

// The program's start-up: the options the command line gives, the choice of the project folder, and
// run_program, the whole life of the process (start-up, main loop, shutdown) once the command line is read.
//
// Before run_program, main installs the quit signals (main_loop.h: SIGINT, SIGTERM and SIGHUP post quit, so a
// stop asked for during start-up still ends in an orderly shutdown; SIGPIPE is ignored) and reads the command
// line. Order of run_program, and what each refusal leaves behind:
//   1. The single-instance guard, before anything is written: another instance ends the start with
//      exit_another_instance, having made no folder, log, window or file.
//   2. The project folder (choose_project_folder) becomes the working folder; the well-known folders are
//      registered and the project's sub-folders made; the log starts in its logs folder. A folder or log
//      that cannot be used ends the start with exit_start_error and its cause on standard error.
//   3. The start line in the log and the event log, the crash handlers, the GL and thread options.
//   4. The splash, the application and its six initialisation steps, the main loop, the shutdown.
//
// Threads: the main thread.

#include "products/sorvel/app/exit_codes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

// What the command line asks for (products/sorvel/command_line.h reads it).
struct start_options {
    std::string project_folder; // "-project"; "" = the key store's choice, else the launch folder
    bool show_splash = true;
    bool hide_taskbar = true;
    bool disable_composition = true;
    bool no_gui = false;
    bool instance_check = true;
    bool instance_message = true;
    bool apply_driver_defaults = true;
    bool use_camera_library = true;
    int32_t max_exception = -1;   // -1: not given
    int32_t thread_affinity = -1; // -1: not given
    std::string subnet;           // "-subnet" x.x.x.x, as given; "" = no subnet
    int32_t gl_debug = -1;        // -1: not given, 0 off, 1 on
    int32_t gl_version_major = 0;
    int32_t gl_version_minor = 0;
    bool gl_use_core_paths = false;
    std::string test_selection;
};

// The key store's values that choose the project folder (HKEY_LOCAL_MACHINE, project_key_name); unset when
// the key or the value is missing.
struct project_key_values {
    std::optional<std::string> projects_dir;    // "ProjectsDir": the folder that holds the project folders
    std::optional<std::string> current_project; // "CurrentProject": a project's name, or an absolute path
};
inline constexpr const char* project_key_name = "Software\\Qel\\software\\sorvel";

enum class project_folder_origin {
    command_line,  // "-project": the user's explicit choice wins
    key_store,     // ProjectsDir / CurrentProject
    launch_folder, // the folder the program was started in
};

// Where the project folder comes from and where it is; error is set (and folder empty) when the folder the
// user named on the command line cannot be used. Folders are made one level deep, as needed: "-project"'s
// folder, "ProjectsDir" itself and the named project inside it. A key-store folder that cannot be made
// falls back to the launch folder (the key store is the machine's setting, not this start's).
struct project_folder_choice {
    std::string folder; // absolute, no trailing '/'
    project_folder_origin origin = project_folder_origin::launch_folder;
    std::string error;   // what failed and what to do
    std::string warning; // a key-store folder that could not be used (the start goes on)
};
project_folder_choice choose_project_folder(const std::string& requested, const project_key_values& key_values,
                                            const std::string& launch_folder);
// The key store's values as the start-up reads them.
project_key_values read_project_key_values();
std::string project_folder_origin_text(project_folder_origin origin);

// "-subnet"'s x.x.x.x as a 32-bit value, the first byte the most significant; 0 (no subnet) for a text that
// is not four numbers 0..255, and for "0.0.0.0".
uint32_t subnet_value(const std::string& text);

// Local settings read from the key store (HKEY_LOCAL_MACHINE), so that several servers and tests share a machine:
//   project_key_name + "\\Ports": DWORD values named after the model's port settings (cluster_udp_port, tcp_port,
//       udp_port, first_tcp_port, show_control_port, hovrane_port, hovrane_reply_port, log_port, remote_port,
//       network_log_port); a missing value keeps its default;
//   project_key_name + "\\EventLog": the string "socket_path", the syslog socket the event log writes to.

// The whole life of the process after the command line; returns the exit code (exit_codes.h).
int run_program(const start_options& options);

} // namespace sorvel
