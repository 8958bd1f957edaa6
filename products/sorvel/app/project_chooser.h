#pragma once

// The project folder rules of the project chooser, kept apart from the model so that they are tested alone.
//
// A project is a folder: a name below the key store's "ProjectsDir", or a full folder path (absolute on this
// platform, or a name holding ":" as the key store of older installations wrote it). A name chosen on this
// server ("Browse..." gives a full path) is taken as it is; a name relayed by another server must be one
// single path component (no separator, not "." or "..") and always lands below "ProjectsDir", so that no
// cluster host can make this server create or open a folder elsewhere.
//
// Threads: any; nothing here keeps state.

#include <string>
#include <vector>

namespace sorvel {

// True for a full folder path: it starts with "/" or holds ":".
bool is_full_project_path(const std::string& project);
// True for a single path component that names a project below "ProjectsDir".
bool is_single_project_name(const std::string& project);
// The folder of a project: itself when it is a full path, else projects_dir + "/" + project.
std::string project_folder_of(const std::string& project, const std::string& projects_dir);
// The sub-folders of projects_dir in name order (the chooser's list); empty when it cannot be read.
std::vector<std::string> project_names_in(const std::string& projects_dir);
// The arguments the program restarts with after a project change: its own, without a "-project <folder>"
// pair, which would otherwise win over the recorded project.
std::vector<std::string> restart_arguments_without_project(const std::vector<std::string>& arguments);

} // namespace sorvel
