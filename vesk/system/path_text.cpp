#include "vesk/system/path_text.h"

namespace vesk::system::path_text {

std::string strip_trailing_separators(std::string_view path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    return std::string(path.substr(0, end));
}

std::string make_path(std::string_view directory, std::string_view name, std::string_view extension)
{
    std::string result;
    if (!directory.empty()) {
        size_t end = directory.size();
        while (end > 0 && directory[end - 1] == '/')
            --end;
        result.assign(directory.substr(0, end));
        result += '/';
    }
    result += name;
    result += extension;
    return result;
}

std::string get_parent_path(std::string_view path)
{
    const size_t last = path.rfind('/');
    if (last == std::string_view::npos)
        return std::string(path);
    if (last == 0)
        return "/";
    return std::string(path.substr(0, last));
}

std::string extract_file_name(std::string_view path, bool keep_extension)
{
    const size_t last = path.rfind('/');
    std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    if (!keep_extension) {
        const size_t dot = name.rfind('.');
        if (dot != std::string_view::npos)
            name = name.substr(0, dot);
    }
    return std::string(name);
}

std::string get_extension(std::string_view path)
{
    const size_t last = path.rfind('/');
    const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string to_lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool equals_ignore_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && to_lower(a) == to_lower(b);
}

} // namespace vesk::system::path_text
