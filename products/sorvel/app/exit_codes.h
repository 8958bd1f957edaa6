#pragma once

// The server's exit codes, one table for the program, its scripts and the README. A script or a service
// manager tells from the code alone whether to report a usage error, wait for the other instance or restart.
namespace sorvel {

enum exit_code : int {
    exit_quit = 0,             // a normal quit (also after "-help")
    exit_start_error = 2,      // a bad command line, or a start-up step that failed (printed with its cause)
    exit_another_instance = 3, // another server of this user runs; nothing was touched
    exit_fatal = 4,            // a fault or an exception past the allowed number ended the program
};

} // namespace sorvel
