#include "vesk/gl/gl_options.h"

#include <GL/glew.h>

#include "vesk/core/log_stream.h"

#include <cstdio>

namespace vesk::gl {

int apply_gl_switch(const std::vector<std::string>& args, size_t index, gl_debug_output& options, std::string& error)
{
    if (index >= args.size())
        return 0;
    const std::string& name = args[index];
    if (name == "-gl_debug") {
        options.debug_context = true;
        options.debug_output_enabled = true;
        return 1;
    }
    if (name == "-gl_no_debug") {
        options.debug_context = false;
        options.debug_output_enabled = false;
        return 1;
    }
    if (name == "-gl_use_core_paths") {
        options.use_core_paths = true;
        return 1;
    }
    if (name != "-gl_version")
        return 0;
    const std::string value = index + 1 < args.size() ? args[index + 1] : std::string();
    int major = 0;
    int minor = 0;
    char rest = 0;
    if (std::sscanf(value.c_str(), "%d.%d%c", &major, &minor, &rest) != 2 || major <= 0 || minor < 0) {
        error = "Wrong format for -gl_version option: " + value + ". Expecting something like '-gl_version 4.5'.";
        return index + 1 < args.size() ? 2 : 1;
    }
    options.context_version_major = major;
    options.context_version_minor = minor;
    return 2;
}

void gl_debug_callback(uint32_t, uint32_t type, uint32_t, uint32_t severity, int32_t length, const char* message,
                       const void*)
{
    std::string text = "GL> ";
    if (message != nullptr)
        text += length >= 0 ? std::string(message, size_t(length)) : std::string(message);
    const bool minor_message = type == GL_DEBUG_TYPE_PERFORMANCE || severity == GL_DEBUG_SEVERITY_LOW ||
                               severity == GL_DEBUG_SEVERITY_NOTIFICATION;
    if (minor_message)
        log_warning << log_module("gl") << text << log_end();
    else
        log_error << log_module("gl") << text << log_end();
}

} // namespace vesk::gl
