#include "vesk/system/xdg_user_dirs.h"

#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vesk::system::xdg_user_dirs {

std::string home_directory()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::string(home) : std::string();
}

std::string parse_user_dirs(const std::string& content, const std::string& key, const std::string& home)
{
    std::istringstream in(content);
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        if (line.compare(start, key.size() + 1, key + "=") != 0)
            continue;
        std::string value = line.substr(start + key.size() + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            found = value; // the last setting wins, as the desktop reads the file
    }
    return found;
}

std::string user_directory(const std::string& key, const std::string& fallback_name)
{
    const std::string home = home_directory();
    if (home.empty())
        return {};
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    const std::string config = (config_home != nullptr && *config_home == '/') ? std::string(config_home)
                                                                               : path_text::make_path(home, ".config");
    std::string content;
    if (std::ifstream in{path_text::make_path(config, "user-dirs.dirs")}) {
        std::ostringstream text;
        text << in.rdbuf();
        content = text.str();
    }
    std::string result = parse_user_dirs(content, key, home);
    if (result.empty())
        result = path_text::make_path(home, fallback_name);
    result = path_text::strip_trailing_separators(result);
    if (result == path_text::strip_trailing_separators(home))
        return {};
    return system_tools::directory_exists(result) ? result : std::string();
}

} // namespace vesk::system::xdg_user_dirs
