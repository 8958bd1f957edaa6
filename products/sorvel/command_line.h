#pragma once

// The server's command line: the options it knows, their values, and the usage text. Reading it touches
// nothing on disk, so a bad argument ends the program before any folder or log file exists.

#include "products/sorvel/app/start_up.h"

#include <string>

namespace sorvel {

struct command_line {
    enum class outcome {
        run,  // start the server with the options
        help, // "-help": print the usage on standard output and end with code 0
        error // a bad argument: print the error and the usage on standard error, end with exit_start_error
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
