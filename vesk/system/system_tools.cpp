// The file-system tools that are built from the others and need nothing of the operating system.
#include "vesk/system/system_tools.h"

namespace vesk::system::system_tools {

make_directory_result create_directory(const std::string& path, bool recursive)
{
    if (!recursive || path.empty())
        return make_directory(path);

    std::vector<std::string> components;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty())
                components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        components.push_back(current);

    make_directory_result result;
    std::string prefix = path[0] == '/' ? "/" : "";
    for (const auto& component : components) {
        prefix += component;
        prefix += '/';
        if (directory_exists(prefix))
            continue;
        result = make_directory(prefix);
        if (result.code == make_directory_result::failed)
            break;
    }
    return result;
}

uint64_t get_file_size(const std::string& path)
{
    file_structure node;
    return get_file_info(path, node) ? node.size : 0;
}

timing::date_time get_modification_time(const std::string& path)
{
    file_structure node;
    return get_file_info(path, node) ? file_time_to_date_time(node.last_write_time) : timing::date_time();
}

timing::date_time get_creation_time(const std::string& path)
{
    file_structure node;
    return get_file_info(path, node) ? file_time_to_date_time(node.creation_time) : timing::date_time();
}

uint64_t get_modification_file_time(const std::string& path)
{
    file_structure node;
    return get_file_info(path, node) ? node.last_write_time : 0;
}

const std::string& get_zip_extension()
{
    static const std::string extension = ".zip";
    return extension;
}

} // namespace vesk::system::system_tools
