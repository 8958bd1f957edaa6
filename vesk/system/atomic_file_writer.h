#pragma once

// Saving without a half-written file: the new content goes to a temporary file in the target's own
// folder, is flushed to the disk (fsync) and then renamed over the target, which the kernel does in
// one step. A crash or a kill at any moment leaves either the old file or the new one, never a mix;
// at worst a hidden ".<name>.tmp-..." file stays beside it. An existing target keeps its permissions.

#include <cstdio>
#include <string>

namespace vesk::system {

// Threads: one thread per writer.
class atomic_file_writer {
public:
    explicit atomic_file_writer(std::string target_path);
    ~atomic_file_writer(); // removes the temporary file unless it was committed
    atomic_file_writer(const atomic_file_writer&) = delete;
    atomic_file_writer& operator=(const atomic_file_writer&) = delete;

    // Permissions of the file when it does not exist yet (default: 0666 less the umask); a file being
    // replaced keeps its own. Call before open().
    void set_new_file_mode(unsigned mode) { new_file_mode_ = mode; }
    // Creates the temporary file; false (with error()) when the folder cannot take it.
    bool open();
    // The temporary file, open for binary writing; null before open() and after commit()/discard().
    std::FILE* file() const { return file_; }
    // Flushes, syncs and closes the temporary file and renames it over the target. On failure the
    // target is untouched, the temporary file removed and error() says why.
    bool commit();
    // Drops what was written; the target is untouched.
    void discard();

    const std::string& error() const { return error_; }
    const std::string& temporary_path() const { return temporary_path_; }

private:
    void fail(const std::string& what, int error_number);

    std::string target_path_;
    std::string temporary_path_;
    std::FILE* file_ = nullptr;
    unsigned new_file_mode_ = 0;
    std::string error_;
};

} // namespace vesk::system
