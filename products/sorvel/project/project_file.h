#pragma once

// project_file: a project path on disk: reading it into the project data, and saving the data with its
// companion files, each with a status that names the file and the cause.
//
// Names
// - A path that contains ".sdz" anywhere is compressed (one zlib stream whose inflated bytes are exactly a
//   ".sdx" text); any other path is text. The companions' base is the path up to the last ".sdz" (compressed)
//   or ".sdx" (text), the whole path when it does not occur: base + ".io" (the I/O manager's devices) and
//   base + ".uuc" (the user interface's layout).
// - Saving cuts the path from its first ".sdx" on; the files are base + ".sdx", ".uuc", ".io", written first
//   as base + ".tmp.sdx", ".tmp.uuc", ".tmp.io". Saving always writes text.
//
// Loading refuses, before the project data is touched, a file that cannot be read, a compressed file that
// does not inflate to its end, and a text without a whole <data> block (none, or one the text ends inside).
// The status then says which file and why, the error is logged, and the caller must not overwrite that file
// (loaded_or_missing() is false): the exit save would otherwise replace a damaged project by an empty one. A
// missing file is not damage: the caller keeps its fresh project and may save it.
//
// Saving is all or none: the project text and every companion go to their ".tmp" files (each synced to the
// disk); only when all were written are they renamed over the final names, one after the other, the old
// finals kept aside until the last rename succeeded. Any failure removes this save's ".tmp" files, puts back
// the finals already replaced, and leaves the old files byte for byte; it is logged and returned.
//
// Threads: main thread (the model's load and save block the frame).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace sorvel {

class data;

// The outcome of a load or save.
struct project_status {
    enum class code {
        ok,
        empty_path,   // nothing named (save: logged as a warning, no file touched)
        missing,      // load: no such file; the project is left as it was
        unreadable,   // load: exists but cannot be read
        damaged,      // load: does not inflate, or holds no whole <data> block
        write_failed, // save: a file could not be written, synced or renamed
    };
    code result = code::ok;
    std::string path;  // the file concerned
    std::string cause; // what failed, in words

    bool ok() const { return result == code::ok; }
    // False when a file exists at the path that was not loaded: it must not be overwritten by an exit save.
    bool loaded_or_missing() const { return result == code::ok || result == code::missing; }
    // "<path>: <cause>" (just the path when it succeeded).
    std::string message() const;
};

// The files of a project path.
struct project_paths {
    bool compressed = false;
    std::string project; // the path as given
    std::string base;
    std::string io;
    std::string uuc;
};
// Load side: ".sdz"/".sdx" rule and companions.
project_paths load_paths(const std::string& path);

struct save_paths {
    std::string base;
    std::string project, uuc, io;                               // final names
    std::string temporary_project, temporary_uuc, temporary_io; // written first
};
// Save side; empty names for an empty path.
save_paths save_paths_for(const std::string& path);

// Limits of a load.
struct project_load_options {
    // Largest text a ".sdz" may inflate to, and largest ".sdx" read.
    size_t max_text_bytes = size_t(1) << 30;
};

// Reads the file into memory and, when compressed, inflates it; then checks the text (see above). The
// text is returned in text. Nothing else is touched.
project_status read_project_text(const std::string& path, std::string& text,
                                 const project_load_options& options = project_load_options());

// Reads the project at path into project: read_project_text, then prepare(project) (the model resets the
// servers and adds its cluster hosts), then data::load. On a refusal neither prepare nor the load runs and
// project keeps everything. Errors are logged (module "sorvel.project"); a file that cannot be opened also
// gives "error: \nunable to find file : <path>" on standard error.
project_status load_project(const std::string& path, data& project, const std::function<void(data&)>& prepare = {},
                            const project_load_options& options = project_load_options());

// A companion writer: writes its file at the temporary path it is given; false with a cause on failure.
using companion_writer = std::function<bool(const std::string& temporary_path, std::string& cause)>;

// A file an extra writer made and wants renamed with the project's files.
struct file_move {
    std::string temporary;
    std::string final;
};
// The input-session files: the writer writes what it keeps and appends its moves (temporary names that
// end in ".tmp" + extension are advised); false with a cause on failure.
using extra_files_writer = std::function<bool(std::vector<file_move>& moves, std::string& cause)>;

struct project_save_hooks {
    companion_writer write_ui;          // ".uuc", the views' layout
    companion_writer write_io;          // ".io", the I/O manager
    extra_files_writer write_sessions;  // the input-session files
    std::function<void()> after_commit; // runs once everything is in place ("config/network_config.dat")
};

// Saves project at path and its companions, all or none (see above). A hook left empty writes nothing for
// its file (the old companion, if any, stays). Errors are logged and returned; an empty path logs the
// warning "Sorvel_model - Cannot write to output file : file path is empty" and touches nothing.
project_status save_project(const std::string& path, data& project,
                            const project_save_hooks& hooks = project_save_hooks());

} // namespace sorvel
