// The show server's entry: reads the command line, then hands the whole life of the process to run_program
// (products/sorvel/app/start_up.h): the single-instance guard, the project folder, the splash, the
// application and its initialisation, the main loop and the shutdown.
//
// Exit codes (products/sorvel/app/exit_codes.h): 0 a quit or "-help", 2 a bad command line or a start-up
// step that failed (said on standard error with its cause and what to do), 3 another instance of this user
// runs (nothing was touched), 4 a fault or an exception past the allowed number ended the program.
#include "products/sorvel/app/exit_codes.h"
#include "products/sorvel/app/main_loop.h"
#include "products/sorvel/app/start_up.h"
#include "products/sorvel/command_line.h"

#include <cstdio>

#if SORVEL_KEEP_GL_DRIVER_LOADED
#include <dlfcn.h>
#endif

int main(int argc, char** argv)
{
#if SORVEL_KEEP_GL_DRIVER_LOADED
    // Sanitizer builds: Mesa's software driver stays mapped to the end of the process, so that LeakSanitizer
    // names its allocations (the test suppressions cover Mesa) instead of an unknown module.
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"}) {
        if (::dlopen(path, RTLD_NOW | RTLD_NODELETE) != nullptr)
            break;
    }
#endif
    // First of all, so that a stop asked for during start-up still ends in an orderly shutdown.
    sorvel::install_quit_signals();

    const sorvel::command_line line = sorvel::read_command_line(argc, argv);
    if (line.result == sorvel::command_line::outcome::help) {
        std::printf("%s\n", sorvel::usage_text().c_str());
        std::fflush(stdout);
        return sorvel::exit_quit;
    }
    if (line.result == sorvel::command_line::outcome::error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n\n%s", line.error.c_str(), sorvel::usage_text().c_str());
        return sorvel::exit_start_error;
    }
    return sorvel::run_program(line.options);
}
