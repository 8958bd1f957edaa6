#pragma once

#include <string>
#include <vector>

// Small path functions of the system tools. Paths are POSIX paths with "/"; paths stored by the
// Windows design (project files, registry values) are read through from_windows_path first.
// Threads: any thread.
namespace vesk::system::system_tools {

// The path relative to the working directory when it lies inside it (letter case ignored, the result
// in the path's own case), otherwise the path unchanged.
std::string make_relative_to_working_directory(const std::string& path);

// The pieces of a path: backslashes count as separators, empty pieces are skipped, and an absolute
// path starts with the piece "/". "/x/y" gives "/", x, y; "C:\a\\b\" gives C:, a, b.
std::vector<std::string> split_path(const std::string& path);

// The start of a network (server) path: "//", as in "//server/share".
std::string get_network_path_prefix();

// A path written by the Windows design with its backslashes turned into slashes
// ("\\srv\share\a.png" gives "//srv/share/a.png").
std::string from_windows_path(const std::string& path);

} // namespace vesk::system::system_tools
