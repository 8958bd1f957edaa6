#pragma once

// The file dialog's rules that need no widget: type filters, the order of the listed entries, the size and
// date texts of a row, path clean-up and parents, the names a save may use, free names for copies and the
// type-ahead search. The dialog (file_dialog.h) and its background jobs call them; they never touch a widget.
//
// Paths are POSIX paths joined with "/"; "//server" names a network server.
//
// Threads: any thread (pure functions; the copy-name helpers read the file system).

#include "vesk/system/file_structure.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk::vglui {

// One entry of the file-type combo: a display name and its glob patterns ("*.xml").
struct file_dialog_filter {
    std::string name;
    std::vector<std::string> patterns;
};

namespace file_dialog_model {

using node_ptr = system::file_structure_ptr;

// The sort keys: column * 2 + 1 when descending (0/1 name, 2/3 date, 4/5 type, 6/7 size).
inline constexpr int32_t sort_key_count = 8;

// A case-insensitive glob match of the whole file name ("*.PNG" takes "a.png", "*.xml" refuses "a.m").
// "*.*" takes every file, names without an extension included, as users of the dialog expect.
bool matches_pattern(const std::string& file_name, const std::string& pattern);
// No filters: every file. Otherwise the selected filter (an index outside the list lists nothing) must
// have a pattern that matches.
bool passes_filter(const std::string& file_name, const std::vector<file_dialog_filter>& filters, int32_t selected);

// The full path of a node: its path for a folder, its folder joined with its name for a file.
std::string full_path(const system::file_structure& node);

// The listed order of a folder's entries for a sort key: folders then files, except for name, date and
// size descending (1, 3, 7) where files come first. Folders keep their scan order for the type and size
// keys. Without with_files only the folders are returned.
std::vector<node_ptr> order_entries(const std::vector<node_ptr>& folders, const std::vector<node_ptr>& files,
                                    int32_t sort_key, bool with_files);
// "less" of the name comparator: lower-cased full paths, bytewise.
bool name_less(const node_ptr& a, const node_ptr& b);

// "1.5 kB", "1.0 MB": bytes / 1024, then divided by 1024 up to three more times while above 1024.
std::string size_text(uint64_t bytes);
// Local date and time of a file time ("2024/05/31 09:05:00"); empty for 0.
std::string date_text(uint64_t file_time);
// The row's tooltip: the folder's full path, or four lines (name, type, size, date) for a file.
std::string tooltip_text(const system::file_structure& node);

// Repeated slashes collapsed (a leading "//" of a network path stays) and one trailing slash removed
// (the root "/" stays). Leading and trailing blanks of a typed path are removed.
std::string normalise_path(const std::string& text);
// The folder that holds a path; false for the root "/", a server "//name", and a path without a slash.
bool parent_folder(const std::string& path, std::string& parent);
// The last component of a path (extension kept); "/" for the root.
std::string last_component(const std::string& path);
// The name without its extension and the extension (from the last '.', with the dot; empty without one).
// A name that starts with its only dot (".profile") has no extension.
void split_extension(const std::string& name, std::string& base, std::string& extension);

// Whether a typed name can be joined to a folder: not empty, not "." or "..", no '/' or '\\' and no
// control character. On refusal `reason` says why, in words for the user.
bool is_valid_file_name(const std::string& name, std::string& reason);

// Whether something (file, folder, link, even a broken one) already has this path.
bool path_taken(const std::string& path);
// The dialog's numbered form of a name: "base (n)extension".
std::string numbered_name(const std::string& base, int32_t n, const std::string& extension = "");
// The first "base (n)extension" for n from `first` (at least 1) to `last` that `take` accepts; empty when
// none was accepted. `take` may claim the name itself (create the folder) to leave no gap for a race.
std::string first_numbered_name(const std::string& base, const std::string& extension, int32_t first, int32_t last,
                                const std::function<bool(const std::string&)>& take);
// "base (n)ext" in the folder for the first n from `first` that names nothing on the disk.
std::string numbered_free_path(const std::string& folder, const std::string& base, const std::string& extension,
                               int32_t first);
// A free path for a copy beside an existing file: "name (n).ext" in the same folder, n from `first`.
std::string copy_beside_path(const std::string& path, int32_t first);
// Paths joined with "|", the way several chosen files travel in one event text.
std::string join_paths(const std::vector<std::string>& paths);

// The type-ahead search over the row names (upper-cased prefix match), cyclic from a start row.
struct type_ahead {
    std::string buffer;
    uint64_t last_key_ms = 0;
    bool started = false;

    // Updates the buffer with a key typed at now_ms and answers the row to select, or -1: the same key
    // repeated moves past the first selected row, a new letter within 500 ms extends the search.
    int32_t on_key(char key, uint64_t now_ms, const std::vector<std::string>& names, int32_t first_selected);
};

// The file-name field's text for several selected files: the names joined with " | ".
std::string join_names(const std::vector<std::string>& names);
// Pieces of a typed list "a | b|c" split at '|', blanks removed, empty pieces skipped.
std::vector<std::string> split_names(const std::string& text);
// A name with every blank removed (how typed names are compared with rows).
std::string without_blanks(const std::string& text);

} // namespace file_dialog_model
} // namespace vesk::vglui
