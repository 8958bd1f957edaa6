#include "vesk/system/path_tools.h"

#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

namespace vesk::system::system_tools {

std::string make_relative_to_working_directory(const std::string& path)
{
    const std::string working = path_text::strip_trailing_separators(get_current_directory());
    if (working.empty() || working.size() >= path.size())
        return path;
    // The working directory must be the path's own beginning and end at a separator: "/a" is not
    // the start of "/ab/c", nor of "/data/a/b".
    if (!path_text::equals_ignore_case(path.substr(0, working.size()), working))
        return path;
    if (working == "/")
        return path.substr(1);
    if (path[working.size()] != '/')
        return path;
    return path.substr(working.size() + 1);
}

std::vector<std::string> split_path(const std::string& path)
{
    std::vector<std::string> pieces;
    if (path.empty())
        return pieces;
    std::string copy = from_windows_path(path);
    if (copy[0] == '/')
        pieces.emplace_back("/");
    std::string current;
    for (char c : copy) {
        if (c == '/') {
            if (!current.empty())
                pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        pieces.push_back(current);
    return pieces;
}

std::string get_network_path_prefix()
{
    return "//";
}

std::string from_windows_path(const std::string& path)
{
    std::string result = path;
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

} // namespace vesk::system::system_tools
