#include "vesk/gl/ui/vglui/file_dialog_file_ops.h"

#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vesk::vglui::file_dialog_file_ops {

namespace file_ops_detail {

std::vector<std::string> entry_names(const std::string& folder, int& error)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        error = errno;
        return names;
    }
    error = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string reason(int error)
{
    return std::strerror(error);
}

void fail(report& result, const std::string& what, const std::string& path, const std::string& why)
{
    result.errors.push_back(what + " '" + path + "': " + why);
}

bool copy_link(const std::string& source, const std::string& destination, report& result)
{
    std::vector<char> target(4096);
    const ssize_t size = ::readlink(source.c_str(), target.data(), target.size() - 1);
    if (size < 0) {
        fail(result, "Cannot read the link", source, reason(errno));
        return false;
    }
    const std::string link_target(target.data(), static_cast<size_t>(size));
    struct stat st {};
    if (::lstat(destination.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            fail(result, "Cannot replace the folder", destination, "a link cannot replace a folder");
            return false;
        }
        // Made under a temporary name, then renamed over the old entry: the old one stays on failure.
        const std::string temporary = destination + ".link-" + std::to_string(::getpid());
        if (::symlink(link_target.c_str(), temporary.c_str()) != 0 ||
            ::rename(temporary.c_str(), destination.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            fail(result, "Cannot copy the link", source, reason(error));
            return false;
        }
        return true;
    }
    if (::symlink(link_target.c_str(), destination.c_str()) != 0) {
        fail(result, "Cannot copy the link", source, reason(errno));
        return false;
    }
    return true;
}

bool verified(const struct stat& source_stat, const std::string& destination)
{
    struct stat st {};
    if (::lstat(destination.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(source_stat.st_mode))
        return S_ISLNK(st.st_mode);
    return S_ISREG(st.st_mode) && st.st_size == source_stat.st_size;
}

void copy_tree(const std::string& source, const std::string& destination, bool move, file_dialog_job_context* context,
               report& result)
{
    if (context != nullptr && context->cancelled()) {
        result.cancelled = true;
        return;
    }
    if (context != nullptr)
        context->set_current(system::path_text::extract_file_name(source, true));
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        fail(result, "Cannot read", source, reason(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        struct stat target {};
        if (::lstat(destination.c_str(), &target) == 0) {
            if (!S_ISDIR(target.st_mode)) {
                fail(result, "Cannot copy the folder", source, "'" + destination + "' exists and is not a folder");
                return;
            }
        } else if (::mkdir(destination.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
            fail(result, "Cannot create the folder", destination, reason(errno));
            return;
        }
        ++result.entries_done;
        if (context != nullptr)
            context->step(system::path_text::extract_file_name(source, true));
        int error = 0;
        const auto names = entry_names(source, error);
        if (error != 0) {
            fail(result, "Cannot list the folder", source, reason(error));
            return;
        }
        for (const auto& name : names) {
            copy_tree(system::path_text::make_path(source, name), system::path_text::make_path(destination, name), move,
                      context, result);
            if (result.cancelled)
                return;
        }
        if (move && ::rmdir(source.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST)
            fail(result, "Cannot remove the folder", source, reason(errno));
        return;
    }

    bool copied = false;
    if (S_ISLNK(st.st_mode)) {
        copied = copy_link(source, destination, result);
    } else if (S_ISREG(st.st_mode)) {
        struct stat target {};
        if (::lstat(destination.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            fail(result, "Cannot copy the file", source, "'" + destination + "' is a folder");
        } else if (::access(source.c_str(), R_OK) != 0) {
            fail(result, "Cannot read the file", source, reason(errno));
        } else if (!system::system_tools::copy_file(source, destination)) {
            fail(result, "Cannot copy the file", source,
                 "the copy to '" + destination + "' failed (is the disk full or write-protected?)");
        } else {
            copied = true;
        }
    } else {
        fail(result, "Cannot copy", source, "it is not a file, a folder or a link");
    }
    if (copied && !verified(st, destination)) {
        fail(result, "The copy of", source, "could not be verified at '" + destination + "'");
        copied = false;
    }
    if (copied) {
        ++result.entries_done;
        if (context != nullptr)
            context->step(system::path_text::extract_file_name(source, true));
        if (move && ::unlink(source.c_str()) != 0)
            fail(result, "Cannot remove", source, reason(errno));
    }
}

} // namespace file_ops_detail

uint64_t count_entries(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    uint64_t count = 1;
    if (!S_ISDIR(st.st_mode))
        return count;
    int error = 0;
    for (const auto& name : file_ops_detail::entry_names(path, error))
        count += count_entries(system::path_text::make_path(path, name));
    return count;
}

void copy_entry(const std::string& source, const std::string& destination, bool move, file_dialog_job_context* context,
                report& result)
{
    if (context != nullptr)
        context->add_total(count_entries(source));
    file_ops_detail::copy_tree(source, destination, move, context, result);
}

void move_entry(const std::string& source, const std::string& destination, file_dialog_job_context* context,
                report& result)
{
    struct stat st {};
    if (::lstat(destination.c_str(), &st) != 0 && ::rename(source.c_str(), destination.c_str()) == 0) {
        ++result.entries_done;
        if (context != nullptr)
            context->step(system::path_text::extract_file_name(source, true));
        return;
    }
    copy_entry(source, destination, true, context, result);
}

std::string error_summary(const report& result, size_t limit)
{
    std::string text;
    for (size_t i = 0; i < result.errors.size() && i < limit; ++i)
        text += result.errors[i] + "\n";
    if (result.errors.size() > limit)
        text += "... and " + std::to_string(result.errors.size() - limit) + " more\n";
    if (!text.empty())
        text.pop_back();
    return text;
}

} // namespace vesk::vglui::file_dialog_file_ops
