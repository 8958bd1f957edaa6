#include "vesk/media/fx/fx_discovery.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/media/fx/auto_fx.h"
#include "vesk/media/fx/plugin_fx.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace vesk::media::fx {
namespace {

// The regular files listed directly in the folder whose names count for the extension, in byte order.
std::vector<std::filesystem::path> discovered_files(const std::string& folder, const std::string& extension)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error)
        return files;
    for (const std::filesystem::directory_entry& entry : listing) {
        std::error_code kind_error;
        if (!entry.is_regular_file(kind_error))
            continue;
        if (counts_as_discovered_file(entry.path().filename().string(), extension))
            files.push_back(std::filesystem::absolute(entry.path(), kind_error));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string name_without_extension(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

bool counts_as_discovered_file(const std::string& file_name, const std::string& extension)
{
    if (extension.empty() || file_name.size() < extension.size())
        return false;
    return file_name.find(extension) == file_name.size() - extension.size();
}

bool read_auto_fx_listing(const std::string& path, auto_fx_listing& listing)
{
    listing = auto_fx_listing{};
    std::ifstream in(path);
    std::string token;
    if (!in || !(in >> token) || token != "<auto_fx>")
        return false;
    while (in >> token && token != "</auto_fx>") {
        if (token == "<fx_name>") {
            in >> listing.name;
            in >> token;
            VESK_ASSERT(token == "</fx_name>");
        } else if (token == "<fx_module_type>") {
            std::string number;
            in >> number;
            listing.category = static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 10));
            in >> token;
            VESK_ASSERT(token == "</fx_module_type>");
            break;
        }
    }
    return !listing.name.empty();
}

void register_auto_fx(light_fx_factory& factory, const std::string& name, int32_t category, const std::string& path)
{
    factory.register_fx(
        name, [path] { return std::make_unique<auto_fx>(path); }, category);
}

void register_plugin_fx(light_fx_factory& factory, const std::string& name, int32_t category, const std::string& path)
{
    factory.register_fx(
        name, [path] { return std::make_unique<plugin_fx>(path); }, category);
}

int32_t scan_auto_fx(light_fx_factory& factory, const std::string& folder, const std::set<std::string>& allowed_names)
{
    int32_t registered = 0;
    for (const std::filesystem::path& file : discovered_files(folder, ".vfx")) {
        auto_fx_listing listing;
        if (!read_auto_fx_listing(file.string(), listing))
            continue;
        if (!allowed_names.empty() && allowed_names.count(listing.name) == 0)
            continue;
        register_auto_fx(factory, listing.name, listing.category, file.string());
        ++registered;
    }
    return registered;
}

int32_t scan_plugin_fx(light_fx_factory& factory, const std::string& folder)
{
    if (!std::filesystem::path(folder).is_absolute()) {
        log_error << log_module("fx") << "Plug-in fxs : the plug-in folder \"" << folder
                  << "\" is not an absolute path; no plug-in is loaded from it. Set the project's plugins folder."
                  << log_end();
        return 0;
    }
    int32_t registered = 0;
    for (const std::filesystem::path& file : discovered_files(folder, ".pfx")) {
        register_plugin_fx(factory, name_without_extension(file), fx_type_other, file.string());
        ++registered;
    }
    return registered;
}

int32_t discover_fx(light_fx_factory& factory, const std::string& effects_folder,
                    const std::set<std::string>& allowed_names, const std::string& plugins_folder)
{
    int32_t registered = 0;
    if (!effects_folder.empty())
        registered += scan_auto_fx(factory, effects_folder, allowed_names);
    if (!plugins_folder.empty())
        registered += scan_plugin_fx(factory, plugins_folder);
    return registered;
}

} // namespace vesk::media::fx
