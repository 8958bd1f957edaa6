#pragma once

// The GL options around context creation: the start-up switches that change the GL settings record
// (gl_debug_output, kept by the configuration) and the callback that turns driver debug messages into
// log lines.
//
// Threads: apply_gl_switch on the main thread at start-up; gl_debug_callback on any thread with a debug
// context current.

#include "vesk/core/gl_debug_output.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::gl {

// Applies one GL start-up switch of the command line to the options. args[index] is the switch;
// "-gl_version" consumes the next argument ("major.minor"). Returns the number of arguments consumed
// (0 when args[index] is no GL switch); on a malformed version it fills error with
// "Wrong format for -gl_version option: <arg>. Expecting something like '-gl_version 4.5'." and returns
// the count consumed without changing the version.
//   "-gl_debug"          debug context and debug output on
//   "-gl_no_debug"       both off
//   "-gl_version 4.5"    the requested context version
//   "-gl_use_core_paths" the core profile and the drawing paths written for it
int apply_gl_switch(const std::vector<std::string>& args, size_t index, gl_debug_output& options, std::string& error);

// Installs the step that programs the driver's debug-message filter for gl_debug_output::apply; the
// native layer calls it before it makes a context.
void install_debug_output_filter();

// The debug-message callback installed on debug contexts: "GL> " and the message, as a WARNING for
// performance messages and low or notification severities, otherwise as an ERROR (module "gl").
void gl_debug_callback(uint32_t source, uint32_t type, uint32_t id, uint32_t severity, int32_t length,
                       const char* message, const void* user_data);

} // namespace vesk::gl
