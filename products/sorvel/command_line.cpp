#include "products/sorvel/command_line.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace sorvel {

namespace {

constexpr const char* product_name = "Sorvel";
constexpr const char* gl_version_hint = "Expecting something like '-gl_version 4.6'.";

// A decimal integer read with formatted input; false when the text does not start with one.
bool read_integer(const std::string& text, int32_t& value)
{
    std::istringstream in(text);
    int32_t read = 0;
    if (!(in >> read))
        return false;
    value = read;
    return true;
}

} // namespace

std::string usage_text()
{
    const std::string name = product_name;
    return name + " optional arguments usage : \n" + "-no_splash \t\t disable splash screen \n" +
           "-keep_taskbar \t\t do not hide taskbar upon startup \n" +
           "-keep_aero \t\t do not disable Win7 Aero upon startup \n" +
           "-no_gui \t\t start with user interface hidden \n" +
           "-si_no_check \t\t disable checking of single instance (more than one " + name + " process) \n" +
           "-si_silent \t\t do not display error message if another instance of " + name + " is running \n" +
           "-max_exception [int] \t maximum number of unhandled errors allowed before quitting \n" +
           "-thread_affinity [int] \t sets Main Thread affinity to a specific core (dangerous) \n" +
           "-subnet [x.x.x.x] \t sets the network interface that matches the subnet to use for core "
           "communications \n" +
           "-no_camera_library \t disables NP camera library \n" +
           "-project [folder] \t the project folder (default: the key store's ProjectsDir and CurrentProject, else the "
           "folder it starts in) \n" +
           "-help \t\t\t show this help and exit\n";
}

command_line read_command_line(int argc, char** argv)
{
    command_line line;
    start_options& o = line.options;
    const auto fail = [&line](const std::string& error) {
        line.result = command_line::outcome::error;
        line.error = error;
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        std::printf("Arg %d =  %s\n", i, argv[i]);
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        // Takes the option's value and echoes it like every argument.
        const auto value = [&]() {
            ++i;
            std::printf("Arg %d =  %s\n", i, argv[i]);
            return std::string(argv[i]);
        };
        if (argument == "-no_splash") {
            o.show_splash = false;
        } else if (argument == "-keep_taskbar") {
            o.hide_taskbar = false;
        } else if (argument == "-keep_aero") {
            o.disable_composition = false;
        } else if (argument == "-no_gui") {
            o.no_gui = true;
        } else if (argument == "-si_no_check") {
            o.instance_check = false;
        } else if (argument == "-si_silent") {
            o.instance_message = false;
        } else if (argument == "-no_camera_library") {
            o.use_camera_library = false;
        } else if (argument == "-skip_apply_defaults") {
            o.apply_driver_defaults = false;
        } else if (argument == "-gl_debug") {
            o.gl_debug = 1;
        } else if (argument == "-gl_no_debug") {
            o.gl_debug = 0;
        } else if (argument == "-gl_use_core_paths") {
            o.gl_use_core_paths = true;
        } else if (argument == "-max_exception" || argument == "-thread_affinity") {
            // Without a value, or with a negative one, the option changes nothing.
            int32_t number = -1;
            if (has_value && read_integer(value(), number) && number >= 0)
                (argument == "-max_exception" ? o.max_exception : o.thread_affinity) = number;
        } else if (argument == "-subnet") {
            if (has_value)
                o.subnet = value();
        } else if (argument == "-tests") {
            o.test_selection = has_value ? value() : std::string("all");
        } else if (argument == "-gl_version") {
            if (!has_value)
                return fail(std::string("-gl_version is missing an argument.\n") + gl_version_hint);
            const std::string text = value();
            int major = 0;
            int minor = 0;
            if (std::sscanf(text.c_str(), "%d.%d", &major, &minor) != 2)
                return fail("Wrong format for -gl_version option: " + text + "\n" + gl_version_hint);
            o.gl_version_major = major;
            o.gl_version_minor = minor;
        } else if (argument == "-project") {
            if (!has_value)
                return fail("-project is missing its folder: give it as -project <folder>.");
            o.project_folder = value();
            if (o.project_folder.empty())
                return fail("-project was given an empty folder name: give it as -project <folder>.");
        } else if (argument == "-help") {
            line.result = command_line::outcome::help;
            return line;
        } else {
            return fail(std::string(product_name) + " does not know the argument \"" + argument + "\".");
        }
    }
    std::fflush(stdout);
    return line;
}

} // namespace sorvel
