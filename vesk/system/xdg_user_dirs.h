#pragma once

#include <string>
#include <vector>

// The user's own folders as the desktop names them: the home folder and the XDG user folders
// ("XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR", "XDG_DOWNLOAD_DIR") read from
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs when unset), with the usual names below the
// home folder when the file or the key is missing.
// Threads: any thread; nothing is cached, so a changed file is seen at the next call.
namespace vesk::system::xdg_user_dirs {

// $HOME; empty when unset.
std::string home_directory();
// The folder of a user-dirs key ("XDG_PICTURES_DIR"), or home/fallback_name when the file does not set
// it; empty when that folder does not exist. A value that sets the folder to the home folder itself (the
// desktop's way of switching a folder off) gives empty as well.
std::string user_directory(const std::string& key, const std::string& fallback_name);

// The value of a key in a user-dirs text (the file's content), $HOME expanded; empty when absent.
std::string parse_user_dirs(const std::string& content, const std::string& key, const std::string& home);

} // namespace vesk::system::xdg_user_dirs
