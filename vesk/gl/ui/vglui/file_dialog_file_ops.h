#pragma once

// The file dialog's copies, moves and deletions, run on its worker (file_dialog_worker.h). They touch the
// disk only and report what went wrong instead of stopping at the first fault:
// - a copy never follows a symbolic link: the link itself is copied (a new link with the same target);
// - a file is copied to a temporary name and renamed over the destination once complete, so an existing
//   destination is replaced in one step and never lost when the copy fails;
// - a move deletes a source only after its copy was verified (the destination exists with the source's
//   size); a folder is removed only once it is empty, so nothing that failed to copy is lost;
// - sockets, pipes and devices are not copied (reported).
//
// Threads: any thread; the job context gives progress and cancellation.

#include "vesk/gl/ui/vglui/file_dialog_worker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::vglui::file_dialog_file_ops {

struct report {
    std::vector<std::string> errors; // one line per failed entry, naming it and the reason
    uint64_t entries_done = 0;
    bool cancelled = false;
    bool ok() const { return errors.empty() && !cancelled; }
};

// The number of entries (files, links, folders) at and below a path, links not followed.
uint64_t count_entries(const std::string& path);

// Copies a file, link or folder tree to destination. A folder is merged into an existing one (files
// present in both are replaced, the others kept). With move set, each source entry is deleted once its
// copy is verified, and source folders that end up empty are removed.
void copy_entry(const std::string& source, const std::string& destination, bool move, file_dialog_job_context* context,
                report& result);

// Moves by renaming when source and destination are on the same disk and the destination is free,
// otherwise by copy_entry with move.
void move_entry(const std::string& source, const std::string& destination, file_dialog_job_context* context,
                report& result);

// Joins the errors for a message box: at most `limit` lines, then "... and N more".
std::string error_summary(const report& result, size_t limit = 10);

} // namespace vesk::vglui::file_dialog_file_ops
