#pragma once

// The server's command line: the options it knows, their values, and the usage text. Reading it touches
// nothing on disk, so a bad argument ends the program before any folder or log file exists.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

// What the command line asks for. Options the core-services server does not act on yet are read all the
// same (with their values), so a show's usual command line starts it.
struct start_options {
    std::string project_folder; // "-project"; "" = the default under the home folder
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

struct command_line {
    enum class outcome {
        run,  // start the server with the options
        help, // "-help": print the usage on standard output and end with code 0
        error // a bad argument: print the error and the usage on standard error, end with a non-zero code
    };
    outcome result = outcome::run;
    start_options options;
    std::string error; // for outcome::error: what was wrong, one or more lines
};

// Reads arguments 1 to argc - 1. Each is echoed to standard output as "Arg <index> =  <argument>".
command_line read_command_line(int argc, char** argv);

// The usage text, ending with a line feed.
std::string usage_text();

} // namespace sorvel
