#pragma once

// The file operations the profiler needs beyond standard streams, on POSIX: a file created only when no file
// of that name exists (so that a recording never writes into another one's file), and the replacement of a
// file's contents that never leaves a half-written file in its place (temporary file in the same folder,
// fsync, rename, fsync of the folder).

#include "vesk/core/noncopyable.h"

#include <string>
#include <string_view>

namespace vesk::monitoring {

// A file opened for writing only when this call created it. Writes go straight to the operating system
// (nothing is buffered in the process). Threads: one owner.
class exclusive_file : private noncopyable {
public:
    enum class create_result { created, exists, failed };

    exclusive_file() = default;
    ~exclusive_file();

    // Creates the file with mode 0644 (less the umask); on failure error() tells why.
    create_result create(const std::string& path);
    // Writes the whole text; false (with error()) when the system refuses part of it.
    bool write(std::string_view text);
    // Closes the file; false when the system reports a failure to store it.
    bool close();

    bool is_open() const { return descriptor_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int descriptor_ = -1;
    std::string error_;
};

// Writes the contents to a temporary file beside the target, syncs it, then renames it over the target, so
// the target holds either its old or its new contents. False with error set on failure (the target is then
// untouched and the temporary file removed).
bool write_file_replacing(const std::string& path, std::string_view contents, std::string& error);

} // namespace vesk::monitoring
