#include "vesk/gl/ui/vglui/file_dialog_model.h"

#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <limits>

namespace vesk::vglui::file_dialog_model {

namespace file_dialog_model_detail {

using comparator = std::function<bool(const node_ptr&, const node_ptr&)>;

comparator comparator_for(int32_t sort_key)
{
    switch (sort_key / 2) {
    case 1: return [](const node_ptr& a, const node_ptr& b) { return a->last_write_time < b->last_write_time; };
    case 2: return [](const node_ptr& a, const node_ptr& b) { return a->type < b->type; };
    case 3: return [](const node_ptr& a, const node_ptr& b) { return a->size < b->size; };
    default: return name_less;
    }
}

void sort_with(std::vector<node_ptr>& nodes, int32_t sort_key)
{
    const comparator less = comparator_for(sort_key);
    if (sort_key % 2 == 1)
        std::stable_sort(nodes.begin(), nodes.end(), [&](const node_ptr& a, const node_ptr& b) { return less(b, a); });
    else
        std::stable_sort(nodes.begin(), nodes.end(), less);
}

} // namespace file_dialog_model_detail

bool matches_pattern(const std::string& file_name, const std::string& pattern)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (pattern.empty())
        return false;
    return ::fnmatch(pattern.c_str(), file_name.c_str(), FNM_CASEFOLD) == 0;
}

bool passes_filter(const std::string& file_name, const std::vector<file_dialog_filter>& filters, int32_t selected)
{
    if (filters.empty())
        return true;
    if (selected < 0 || selected >= static_cast<int32_t>(filters.size()))
        return false;
    for (const auto& pattern : filters[static_cast<size_t>(selected)].patterns) {
        if (matches_pattern(file_name, pattern))
            return true;
    }
    return false;
}

std::string full_path(const system::file_structure& node)
{
    if (node.is_folder != 0)
        return node.path;
    return system::path_text::make_path(node.path, node.name);
}

bool name_less(const node_ptr& a, const node_ptr& b)
{
    return system::path_text::to_lower(full_path(*a)) < system::path_text::to_lower(full_path(*b));
}

std::vector<node_ptr> order_entries(const std::vector<node_ptr>& folders, const std::vector<node_ptr>& files,
                                    int32_t sort_key, bool with_files)
{
    if (sort_key < 0 || sort_key >= sort_key_count)
        sort_key = 0;
    std::vector<node_ptr> sorted_folders = folders;
    if (sort_key < 4)
        file_dialog_model_detail::sort_with(sorted_folders, sort_key);
    std::vector<node_ptr> sorted_files;
    if (with_files) {
        sorted_files = files;
        file_dialog_model_detail::sort_with(sorted_files, sort_key);
    }
    const bool files_first = sort_key == 1 || sort_key == 3 || sort_key == 7;
    std::vector<node_ptr> result;
    result.reserve(sorted_folders.size() + sorted_files.size());
    const auto& first = files_first ? sorted_files : sorted_folders;
    const auto& second = files_first ? sorted_folders : sorted_files;
    result.insert(result.end(), first.begin(), first.end());
    result.insert(result.end(), second.begin(), second.end());
    return result;
}

std::string size_text(uint64_t bytes)
{
    static const char* const units[] = {" kB", " MB", " GB", " TB"};
    double x = static_cast<double>(bytes) / 1024.0;
    int divisions = 0;
    while (x > 1024.0 && divisions < 3) {
        x /= 1024.0;
        ++divisions;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.1f%s", x, units[divisions]);
    return buffer;
}

std::string date_text(uint64_t file_time)
{
    if (file_time == 0)
        return {};
    const timing::date_time local = system::system_tools::file_time_to_date_time(file_time);
    return local.date_to_string() + " " + local.time_to_string();
}

std::string tooltip_text(const system::file_structure& node)
{
    if (node.is_folder != 0)
        return full_path(node);
    return "Name: " + node.name + "\n" + "Type: " + node.type + "\n" + "Size: " + size_text(node.size) + "\n" +
           "Date modified: " + date_text(node.last_write_time);
}

std::string normalise_path(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    const std::string trimmed = text.substr(first, last - first + 1);
    std::string result;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        if (i >= 2 && trimmed[i] == '/' && result.back() == '/')
            continue;
        result += trimmed[i];
    }
    if (result.size() > 1 && result.back() == '/' && result != "//")
        result.pop_back();
    return result;
}

bool parent_folder(const std::string& path, std::string& parent)
{
    const std::string stripped = system::path_text::strip_trailing_separators(path);
    const size_t slash = stripped.rfind('/');
    if (slash == std::string::npos || stripped == "/")
        return false;
    const bool network = stripped.size() > 2 && stripped[0] == '/' && stripped[1] == '/';
    if (network && slash == 1)
        return false; // "//server": the server has no folder above it
    parent = system::path_text::get_parent_path(stripped);
    return true;
}

std::string last_component(const std::string& path)
{
    const std::string stripped = system::path_text::strip_trailing_separators(path);
    if (stripped == "/")
        return stripped;
    return system::path_text::extract_file_name(stripped, true);
}

void split_extension(const std::string& name, std::string& base, std::string& extension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        base = name;
        extension.clear();
        return;
    }
    base = name.substr(0, dot);
    extension = name.substr(dot);
}

bool is_valid_file_name(const std::string& name, std::string& reason)
{
    if (name.empty()) {
        reason = "The file name is empty. Type a name for the file.";
        return false;
    }
    if (name == "." || name == "..") {
        reason = "The name '" + name + "' is not a file name. Type a name for the file.";
        return false;
    }
    for (char c : name) {
        if (c == '/' || c == '\\') {
            reason = "The name '" + name +
                     "' contains a folder separator. Choose the folder in the browser and type only the file name.";
            return false;
        }
        if (static_cast<unsigned char>(c) < 32) {
            reason = "The name '" + name + "' contains a control character. Type a name without it.";
            return false;
        }
    }
    return true;
}

bool path_taken(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string numbered_name(const std::string& base, int32_t n, const std::string& extension)
{
    return base + " (" + std::to_string(n) + ")" + extension;
}

std::string first_numbered_name(const std::string& base, const std::string& extension, int32_t first, int32_t last,
                                const std::function<bool(const std::string&)>& take)
{
    for (int32_t n = std::max(first, 1); n <= last; ++n) {
        std::string candidate = numbered_name(base, n, extension);
        if (take(candidate))
            return candidate;
        if (n == last)
            break; // no overflow past the largest int32_t
    }
    return {};
}

std::string numbered_free_path(const std::string& folder, const std::string& base, const std::string& extension,
                               int32_t first)
{
    const std::string stem = system::path_text::make_path(folder, base);
    return first_numbered_name(stem, extension, first, std::numeric_limits<int32_t>::max(),
                               [](const std::string& candidate) { return !path_taken(candidate); });
}

std::string copy_beside_path(const std::string& path, int32_t first)
{
    std::string parent;
    parent_folder(path, parent);
    std::string base;
    std::string extension;
    split_extension(last_component(path), base, extension);
    return numbered_free_path(parent, base, extension, first);
}

std::string join_paths(const std::vector<std::string>& paths)
{
    std::string joined;
    for (const auto& path : paths)
        joined += (joined.empty() ? "" : "|") + path;
    return joined;
}

int32_t type_ahead::on_key(char key, uint64_t now_ms, const std::vector<std::string>& names, int32_t first_selected)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (!started || now_ms - last_key_ms > 500) {
        if (!buffer.empty() && buffer[0] == upper)
            buffer = std::string(1, upper);
        else
            buffer.clear();
    }
    started = true;
    last_key_ms = now_ms;
    const int32_t count = static_cast<int32_t>(names.size());
    if (count == 0)
        return -1;
    int32_t start = first_selected < 0 ? 0 : first_selected;
    if (buffer.size() == 1 && buffer[0] == upper) {
        start = first_selected < 0 ? 0 : first_selected + 1;
    } else {
        buffer += upper;
    }
    for (int32_t step = 0; step < count; ++step) {
        const int32_t row = (start + step) % count;
        std::string name = names[static_cast<size_t>(row)];
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name.compare(0, buffer.size(), buffer) == 0)
            return row;
    }
    return -1;
}

std::string join_names(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += name + " | ";
    if (text.size() >= 3)
        text.resize(text.size() - 3);
    return text;
}

std::vector<std::string> split_names(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text + "|") {
        if (c == '|') {
            const std::string piece = without_blanks(current);
            if (!piece.empty())
                pieces.push_back(piece);
            current.clear();
        } else {
            current += c;
        }
    }
    return pieces;
}

std::string without_blanks(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c != ' ')
            result += c;
    }
    return result;
}

} // namespace vesk::vglui::file_dialog_model
