#pragma once

// Where the file dialog can jump without typing: the locations under "Computer" (the file system root, the
// home folder with its desktop, documents and pictures folders, then every mounted volume), the places list
// (desktop, downloads, the project folder) and the bookmarks shared by every file dialog.
//
// Threads: the UI thread (the bookmarks are the UI's shared state); computer_locations() reads the disk
// (the mount table, the volume labels, the user-dirs file) and is called on the dialog's worker.

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::vglui::file_dialog_places {

struct location {
    std::string name; // what the tree shows
    std::string path; // the folder, without a trailing slash (the root stays "/")
    bool operator==(const location& other) const = default;
};

// The children of "Computer", in a fixed order: "File System ( / )", "Home", "Desktop", "Documents" and
// "Pictures" (each only when the folder exists), then each mounted volume as its label (or "Local Disk")
// followed by " ( ", the mount point and " )".
std::vector<location> computer_locations();

// The places list: values 0 desktop, 1 downloads, 2 the project folder (the working directory).
inline constexpr int32_t place_desktop = 0;
inline constexpr int32_t place_downloads = 1;
inline constexpr int32_t place_project = 2;
// The text of a place's entry ("Current Project Folder | <name of the working directory>" for the last).
std::string place_text(int32_t value);
// The folder of a place, looked up again at each call; empty when the place has none.
std::string place_folder(int32_t value);

// Bookmarks. Adding a folder that is already bookmarked does nothing (false); the name is the folder's
// last component.
bool add_bookmark(const std::string& path);
// Removes the first bookmark of that folder; false when none.
bool remove_bookmark(const std::string& path);
// The folder of the first bookmark with that name; false when none.
bool bookmark_folder(const std::string& name, std::string& folder);

} // namespace vesk::vglui::file_dialog_places
