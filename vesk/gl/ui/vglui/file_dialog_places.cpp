#include "vesk/gl/ui/vglui/file_dialog_places.h"

#include "vesk/gl/ui/vglui/file_dialog_model.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"
#include "vesk/system/xdg_user_dirs.h"

#include <algorithm>

namespace vesk::vglui::file_dialog_places {

namespace file_dialog_places_detail {

void add_folder(std::vector<location>& found, const std::string& name, const std::string& path)
{
    if (path.empty() || !system::system_tools::directory_exists(path))
        return;
    const std::string clean = file_dialog_model::normalise_path(path);
    for (const auto& existing : found) {
        if (existing.path == clean)
            return;
    }
    found.push_back({name, clean});
}

} // namespace file_dialog_places_detail

std::vector<location> computer_locations()
{
    namespace xdg = system::xdg_user_dirs;
    std::vector<location> found;
    found.push_back({"File System ( / )", "/"});
    file_dialog_places_detail::add_folder(found, "Home", xdg::home_directory());
    file_dialog_places_detail::add_folder(found, "Desktop", xdg::user_directory("XDG_DESKTOP_DIR", "Desktop"));
    file_dialog_places_detail::add_folder(found, "Documents", xdg::user_directory("XDG_DOCUMENTS_DIR", "Documents"));
    file_dialog_places_detail::add_folder(found, "Pictures", xdg::user_directory("XDG_PICTURES_DIR", "Pictures"));
    for (const auto& root : system::system_tools::get_logical_drives()) {
        const std::string path = file_dialog_model::normalise_path(root);
        if (path == "/")
            continue;
        std::string label = system::system_tools::get_volume_name(path);
        if (label.empty())
            label = "Local Disk";
        file_dialog_places_detail::add_folder(found, label + " ( " + root + " )", path);
    }
    return found;
}

std::string place_text(int32_t value)
{
    switch (value) {
    case place_desktop: return "Desktop";
    case place_downloads: return "Downloads";
    case place_project:
        return "Current Project Folder | " +
               file_dialog_model::last_component(system::system_tools::get_current_directory());
    default: return {};
    }
}

std::string place_folder(int32_t value)
{
    switch (value) {
    case place_desktop: return system::system_tools::get_desktop_directory();
    case place_downloads: return system::system_tools::get_downloads_directory();
    case place_project: return system::system_tools::get_current_directory();
    default: return {};
    }
}

bool add_bookmark(const std::string& path)
{
    auto& bookmarks = file_dialog_bookmarks();
    const bool known = std::any_of(bookmarks.begin(), bookmarks.end(),
                                   [&](const file_dialog_bookmark& mark) { return mark.path == path; });
    if (known || path.empty())
        return false;
    bookmarks.push_back({file_dialog_model::last_component(path), path});
    return true;
}

bool remove_bookmark(const std::string& path)
{
    auto& bookmarks = file_dialog_bookmarks();
    const auto found = std::find_if(bookmarks.begin(), bookmarks.end(),
                                    [&](const file_dialog_bookmark& mark) { return mark.path == path; });
    if (found == bookmarks.end())
        return false;
    bookmarks.erase(found);
    return true;
}

bool bookmark_folder(const std::string& name, std::string& folder)
{
    for (const auto& mark : file_dialog_bookmarks()) {
        if (mark.name == name) {
            folder = mark.path;
            return true;
        }
    }
    return false;
}

} // namespace vesk::vglui::file_dialog_places
