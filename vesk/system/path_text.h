#pragma once

#include <string>
#include <string_view>

// Text-only path helpers of the system tools (POSIX paths, "/" as the separator). They never touch
// the file system. The engine's general string helpers may offer the same operations; these stay
// private to the system component so its path rules do not change under it.
namespace vesk::system::path_text {

// The directory without its trailing "/", one "/", then name and extension; just name and
// extension when the directory is empty ("/" + "a" gives "/a").
std::string make_path(std::string_view directory, std::string_view name, std::string_view extension = {});

// The text before the last "/"; the whole path when it holds none; "/" for a file of the root.
std::string get_parent_path(std::string_view path);

// The text after the last "/"; without keep_extension it is cut at its last '.'.
std::string extract_file_name(std::string_view path, bool keep_extension);

// The text from the last '.' of the file name to the end, the dot included; empty without one.
std::string get_extension(std::string_view path);

// ASCII lower case: only A to Z change.
std::string to_lower(std::string_view text);
bool equals_ignore_case(std::string_view a, std::string_view b);

// The path without trailing "/" (the root "/" stays "/").
std::string strip_trailing_separators(std::string_view path);

} // namespace vesk::system::path_text
