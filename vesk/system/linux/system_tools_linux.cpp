// The file-system tools on Linux: POSIX calls, /proc/self/mounts for drives and network shares,
// /sys/class/block for the disk counters.
#include "vesk/system/linux/system_tools_linux.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"
#include "vesk/system/xdg_user_dirs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vesk::system {

namespace linux_mounts {

namespace {

std::mutex& table_path_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& table_path()
{
    static std::string path;
    return path;
}

// Undoes the octal escapes of the mount table (\040 blank, \011 tab, \012 line feed, \134 backslash).
std::string unescape_mount_field(const std::string& field)
{
    std::string result;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                result += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        result += field[i];
    }
    return result;
}

} // namespace

std::vector<mount_entry> parse_mount_table(const std::string& text)
{
    std::vector<mount_entry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        mount_entry entry;
        if (fields >> entry.source >> entry.mount_point >> entry.type) {
            entry.source = unescape_mount_field(entry.source);
            entry.mount_point = unescape_mount_field(entry.mount_point);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

void set_mount_table_path(const std::string& path)
{
    std::lock_guard<std::mutex> lock(table_path_mutex());
    table_path() = path;
}

std::vector<mount_entry> read_mount_table()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(table_path_mutex());
        path = table_path().empty() ? "/proc/self/mounts" : table_path();
    }
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return parse_mount_table(text.str());
}

bool is_network_file_system(const std::string& type)
{
    return type == "cifs" || type == "smb3" || type == "smbfs" || type == "nfs" || type == "nfs4";
}

bool network_source(const std::string& source, std::string& server, std::string& share)
{
    if (source.size() > 2 && source[0] == '/' && source[1] == '/' && source[2] != '/') {
        const size_t server_end = source.find('/', 2);
        if (server_end == std::string::npos)
            return false;
        server = source.substr(2, server_end - 2);
        const size_t share_end = source.find('/', server_end + 1);
        share = source.substr(server_end + 1,
                              share_end == std::string::npos ? std::string::npos : share_end - server_end - 1);
        return !server.empty() && !share.empty();
    }
    const size_t colon = source.find(':');
    if (colon == std::string::npos || colon == 0 || source.find('/') < colon)
        return false;
    server = source.substr(0, colon);
    share = path_text::extract_file_name(path_text::strip_trailing_separators(source.substr(colon + 1)), true);
    if (share.empty())
        share = "/";
    return true;
}

uint64_t to_file_time(int64_t seconds, int64_t nanoseconds)
{
    constexpr int64_t seconds_from_1601_to_1970 = 11644473600LL;
    const int64_t since_1601 = seconds + seconds_from_1601_to_1970;
    if (since_1601 < 0)
        return 0;
    return static_cast<uint64_t>(since_1601) * 10000000ULL + static_cast<uint64_t>(nanoseconds / 100);
}

} // namespace linux_mounts

namespace system_tools_linux {

namespace {

struct entry_times {
    uint64_t creation = 0;
    uint64_t last_write = 0;
    uint64_t last_access = 0;
    uint64_t size = 0;
};

// Times and size of an opened file or of a path; the creation time is the birth time when the file
// system records one, else the modification time.
bool read_times(int directory_fd, const char* name, int flags, entry_times& times)
{
    struct statx sx {};
    if (::statx(directory_fd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    times.last_write = linux_mounts::to_file_time(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    times.last_access = linux_mounts::to_file_time(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    times.creation = (sx.stx_mask & STATX_BTIME) != 0
                         ? linux_mounts::to_file_time(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                         : times.last_write;
    times.size = sx.stx_size;
    return true;
}

bool is_hidden_name(const std::string& name)
{
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// Classes of a listed entry, from its own type (links are not followed).
int32_t classes_of(const std::string& name, mode_t mode)
{
    int32_t classes = 0;
    if (S_ISDIR(mode))
        classes |= file_class_folder;
    else if (S_ISREG(mode))
        classes |= file_class_archive | file_class_normal;
    else
        classes |= file_class_system;
    if (is_hidden_name(name))
        classes |= file_class_hidden;
    return classes;
}

// The type text of a listed file: its extension in capitals followed by " File", as file managers
// name unknown types; "File" without an extension.
std::string file_type_name(const std::string& name)
{
    std::string extension = path_text::get_extension(name);
    if (extension.size() <= 1)
        return "File";
    std::string upper = extension.substr(1);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper + " File";
}

// Calls visit(name) for every entry of a folder except "." and ".."; false when it cannot be listed.
bool for_each_entry(const std::string& folder, const std::function<void(const std::string&)>& visit)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names)
        visit(name);
    return true;
}

bool is_real_directory(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the bytes of an open regular file into a new temporary file beside the destination, then
// renames it over the destination: a failure at any point leaves the destination as it was.
bool copy_into(int source_fd, mode_t mode, const std::string& destination)
{
    const std::string stripped = path_text::strip_trailing_separators(destination);
    const size_t slash = stripped.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : stripped.substr(0, slash));
    const std::string name = slash == std::string::npos ? stripped : stripped.substr(slash + 1);
    if (name.empty())
        return false;
    std::string temporary = path_text::make_path(folder, "." + name + ".copying-XXXXXX");
    const int target_fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (target_fd < 0)
        return false;

    bool ok = true;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(source_fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!write_all(target_fd, buffer.data(), static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fchmod(target_fd, mode & 0777) == 0;
    ok = ok && ::fdatasync(target_fd) == 0;
    ok = (::close(target_fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), stripped.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

// Removes everything inside an open folder, then the entry itself; links are removed, never entered.
bool remove_tree_at(int parent_fd, const std::string& name)
{
    const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ::unlinkat(parent_fd, name.c_str(), 0) == 0;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..")
            names.push_back(entry_name);
    }
    bool ok = true;
    for (const auto& entry_name : names) {
        struct stat st {};
        if (::fstatat(fd, entry_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            ok = remove_tree_at(fd, entry_name) && ok;
        else
            ok = (::unlinkat(fd, entry_name.c_str(), 0) == 0) && ok;
    }
    ::closedir(dir);
    return (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0) && ok;
}

// The mount entry whose mount point holds the path (the longest one).
bool find_mount(const std::string& path, linux_mounts::mount_entry& found)
{
    std::string absolute = path;
    if (absolute.empty())
        return false;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        absolute = resolved;
        std::free(resolved);
    } else if (absolute[0] != '/') {
        absolute = path_text::make_path(system_tools::get_current_directory(), absolute);
    }
    size_t best = 0;
    bool have = false;
    for (const auto& entry : linux_mounts::read_mount_table()) {
        const std::string& point = entry.mount_point;
        const bool holds = point == "/" || absolute == point ||
                           (absolute.size() > point.size() && absolute.compare(0, point.size(), point) == 0 &&
                            absolute[point.size()] == '/');
        if (holds && (!have || point.size() >= best)) {
            best = point.size();
            found = entry;
            have = true;
        }
    }
    return have;
}

// One of the user's XDG folders; the user-dirs reader owns the file's parsing.
std::string user_directory(const std::string& key, const std::string& fallback_name)
{
    return xdg_user_dirs::user_directory(key, fallback_name);
}

// The kernel's name of the disk that holds a mount ("sda1", "nvme0n1p2", "dm-0"), from its source.
bool block_device_name(const linux_mounts::mount_entry& entry, std::string& name)
{
    if (entry.source.compare(0, 5, "/dev/") != 0)
        return false;
    std::string device = entry.source;
    if (char* resolved = ::realpath(device.c_str(), nullptr)) {
        device = resolved;
        std::free(resolved);
    }
    name = path_text::extract_file_name(device, true);
    return !name.empty();
}

struct disk_sample {
    uint64_t bytes_read = 0;
    uint64_t bytes_written = 0;
    int64_t query_time = 0; // 100 ns units of the monotonic clock
};

// Reads the disk counters of a drive. 1: the disk cannot be found or opened; 2: its counters
// cannot be read. errno_out carries the system error.
int read_disk_sample(const std::string& drive, disk_sample& sample, int& errno_out)
{
    linux_mounts::mount_entry entry;
    std::string device;
    if (!find_mount(drive, entry) || !block_device_name(entry, device)) {
        errno_out = ENODEV;
        return 1;
    }
    std::ifstream in("/sys/class/block/" + device + "/stat");
    if (!in) {
        errno_out = errno != 0 ? errno : ENOENT;
        return 1;
    }
    uint64_t fields[7] = {};
    for (uint64_t& field : fields) {
        if (!(in >> field)) {
            errno_out = EIO;
            return 2;
        }
    }
    constexpr uint64_t sector_bytes = 512;
    sample.bytes_read = fields[2] * sector_bytes;
    sample.bytes_written = fields[6] * sector_bytes;
    sample.query_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count() /
        100;
    return 0;
}

} // namespace
} // namespace system_tools_linux

namespace system_tools {

bool directory_exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_network_server_path(const std::string& path)
{
    if (path.size() < 2 || path.find("//") != 0)
        return false;
    auto root = std::make_shared<file_structure>();
    list_network_shares(root, path);
    return !root->children.empty();
}

make_directory_result make_directory(const std::string& path)
{
    make_directory_result result;
    if (path.empty()) {
        result.code = make_directory_result::failed;
        result.message = "make_directory : empty path";
        return result;
    }
    // 0755 at most: a permissive umask (000) must not leave the system's folders writable by every user.
    if (::mkdir(path.c_str(), 0755) == 0)
        return result;
    const int error = errno;
    result.message = "make directory for path " + path + " failed ";
    if (error == EEXIST) {
        result.code = make_directory_result::already_exists;
        result.message += "path already exists";
    } else if (error == ENOENT || error == ENOTDIR) {
        result.code = make_directory_result::failed;
        result.message += "path not found";
    } else {
        result.code = make_directory_result::failed;
        result.message += "with error (" + std::to_string(error) + ")";
    }
    return result;
}

bool change_directory(const std::string& path)
{
    return !path.empty() && ::chdir(path.c_str()) == 0;
}

bool copy_file(const std::string& source, const std::string& destination)
{
    const std::string target = path_text::strip_trailing_separators(destination);
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash >= 1)
        make_directory(target.substr(0, slash));

    const int source_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (source_fd < 0)
        return false;
    struct stat st {};
    // Only regular files: reading a pipe or a device could block or never end.
    bool ok = ::fstat(source_fd, &st) == 0 && S_ISREG(st.st_mode);
    ok = ok && system_tools_linux::copy_into(source_fd, st.st_mode, target);
    ::close(source_fd);
    return ok;
}

bool copy_directory(const std::string& source, const std::string& destination)
{
    const bool created = make_directory(destination).code == make_directory_result::created;
    bool all_copied = true;
    const bool listed = system_tools_linux::for_each_entry(source, [&](const std::string& name) {
        const std::string from = path_text::make_path(source, name);
        const std::string to = path_text::make_path(destination, name);
        if (system_tools_linux::is_real_directory(from))
            all_copied = copy_directory(from, to) && all_copied;
        else
            all_copied = copy_file(from, to) && all_copied;
    });
    return created && listed && all_copied;
}

bool remove_file(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool remove_directory(const std::string& path, bool recursive)
{
    if (path.empty())
        return false;
    if (!recursive)
        return ::rmdir(path.c_str()) == 0;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return true; // nothing to remove
    if (S_ISLNK(st.st_mode))
        return ::unlink(path.c_str()) == 0; // the link goes, what it points to stays
    if (!S_ISDIR(st.st_mode))
        return false;
    const std::string stripped = path_text::strip_trailing_separators(path);
    const size_t slash = stripped.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : stripped.substr(0, slash));
    const std::string name = slash == std::string::npos ? stripped : stripped.substr(slash + 1);
    const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0)
        return false;
    const bool ok = system_tools_linux::remove_tree_at(parent_fd, name);
    ::close(parent_fd);
    return ok;
}

bool rename_file(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    struct stat st {};
    if (error == EINVAL && ::lstat(to.c_str(), &st) != 0) {
        // The file system cannot refuse a replacement by itself: check first.
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    if (error == EXDEV && ::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::lstat(to.c_str(), &st) != 0)
        return copy_file(from, to) && remove_file(from);
    return false;
}

bool move_file(const std::string& from, const std::string& to)
{
    if (!from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (!copy_file(from, to))
        return false;
    remove_file(from);
    return true;
}

bool move_directory_contents(const std::string& source, const std::string& destination)
{
    auto root = std::make_shared<file_structure>("", source, true, 0, 0, "dir", 0, 0);
    scan_directory(root, source, -1, file_class_archive | file_class_folder | file_class_normal, true, false);
    bool all_moved = true;
    for (const auto& node : root->children) {
        const std::string target = path_text::make_path(destination, node->name);
        const std::string origin = node->is_folder != 0 ? node->path : path_text::make_path(node->path, node->name);
        // The move replaces an existing target in one step; a target is never deleted before its
        // replacement is in place, so a failed move loses nothing.
        if (::rename(origin.c_str(), target.c_str()) == 0)
            continue;
        if (copy_file(origin, target))
            remove_file(origin);
        else
            all_moved = false;
    }
    return all_moved;
}

std::string get_current_directory()
{
    std::vector<char> buffer(4096);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

std::string get_current_drive()
{
    return get_drive(get_current_directory());
}

std::string get_drive(const std::string& path)
{
    linux_mounts::mount_entry entry;
    return system_tools_linux::find_mount(path, entry) ? entry.mount_point : std::string();
}

const std::string& get_executable_path()
{
    static const std::string path = [] {
        std::vector<char> buffer(4096);
        const ssize_t size = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        return size > 0 ? std::string(buffer.data(), static_cast<size_t>(size)) : std::string();
    }();
    return path;
}

const std::string& get_executable_directory()
{
    static const std::string directory = path_text::get_parent_path(get_executable_path());
    return directory;
}

std::string get_desktop_directory()
{
    return system_tools_linux::user_directory("XDG_DESKTOP_DIR", "Desktop");
}

std::string get_downloads_directory()
{
    return system_tools_linux::user_directory("XDG_DOWNLOAD_DIR", "Downloads");
}

std::string get_environment_variable(const std::string& name)
{
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    return value != nullptr ? std::string(value) : std::string();
}

std::vector<std::string> get_logical_drives()
{
    std::vector<std::string> drives{"/"};
    for (const auto& entry : linux_mounts::read_mount_table()) {
        if (entry.source.compare(0, 5, "/dev/") != 0 || entry.mount_point == "/")
            continue;
        const std::string root = entry.mount_point + "/";
        if (std::find(drives.begin(), drives.end(), root) == drives.end())
            drives.push_back(root);
    }
    return drives;
}

std::string get_volume_name(const std::string& folder)
{
    if (!directory_exists(folder))
        return {};
    linux_mounts::mount_entry entry;
    std::string device;
    if (!system_tools_linux::find_mount(folder, entry) || !system_tools_linux::block_device_name(entry, device))
        return {};
    std::string label;
    system_tools_linux::for_each_entry("/dev/disk/by-label", [&](const std::string& name) {
        char* resolved = ::realpath(("/dev/disk/by-label/" + name).c_str(), nullptr);
        if (resolved == nullptr)
            return;
        if (path_text::extract_file_name(resolved, true) == device && label.empty())
            label = name;
        std::free(resolved);
    });
    // udev writes a blank in a label as \x20.
    std::string decoded;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '\\' && i + 3 < label.size() && label[i + 1] == 'x') {
            decoded += static_cast<char>(std::stoi(label.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            decoded += label[i];
        }
    }
    return decoded;
}

double get_free_disk_space(const std::string& folder)
{
    struct statvfs vfs {};
    if (folder.empty() || ::statvfs(folder.c_str(), &vfs) != 0)
        return 0;
    return static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
}

double get_disk_size(const std::string& folder)
{
    struct statvfs vfs {};
    if (folder.empty() || ::statvfs(folder.c_str(), &vfs) != 0)
        return 0;
    return static_cast<double>(vfs.f_blocks) * static_cast<double>(vfs.f_frsize);
}

bool get_file_info(const std::string& path, file_structure& node)
{
    if (path.empty())
        return false;
    system_tools_linux::entry_times times;
    if (directory_exists(path)) {
        std::string name = path_text::extract_file_name(path_text::strip_trailing_separators(path), true);
        if (name.empty() || name == "." || name == "..") {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (resolved != nullptr) {
                name = path_text::extract_file_name(resolved, true);
                std::free(resolved);
            }
            if (name.empty())
                name = "/";
        }
        if (system_tools_linux::is_hidden_name(name) ||
            !system_tools_linux::read_times(AT_FDCWD, path.c_str(), 0, times))
            return false;
        node = file_structure(name, path, true, times.creation, times.last_write, "File folder", 0, times.last_access);
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = system_tools_linux::read_times(fd, "", AT_EMPTY_PATH, times);
    ::close(fd);
    if (!ok)
        return false;
    node = file_structure(path_text::extract_file_name(path, true), path_text::get_parent_path(path), false,
                          times.creation, times.last_write, "file", times.size, times.last_access);
    return true;
}

timing::date_time file_time_to_date_time(uint64_t file_time)
{
    constexpr int64_t seconds_from_1601_to_1970 = 11644473600LL;
    const int64_t seconds = static_cast<int64_t>(file_time / 10000000ULL) - seconds_from_1601_to_1970;
    const auto millisecond = static_cast<int32_t>((file_time % 10000000ULL) / 10000ULL);
    return timing::date_time::from_file_time(seconds, millisecond);
}

uint64_t get_current_file_time()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return linux_mounts::to_file_time(now.tv_sec, now.tv_nsec);
}

void scan_directory(const file_structure_ptr& parent, const std::string& folder, int depth, int32_t class_mask,
                    bool flat, bool include_hidden)
{
    if (!parent || depth == 0)
        return;
    // "//server" names a server here, never the folder "/server" that POSIX would read it as.
    const bool server_path = folder.size() > 2 && folder[0] == '/' && folder[1] == '/' && folder[2] != '/';
    DIR* dir = server_path ? nullptr : ::opendir(folder.c_str());
    if (dir == nullptr) {
        list_network_shares(parent, folder);
        if (parent->count_descendants() == 0)
            std::printf("No files found\n");
        return;
    }
    const int dir_fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break; // the end, or an error: either way the listing of this folder ends
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool is_link = S_ISLNK(st.st_mode);
        if (is_link) {
            // A link is listed as what it points to; a dangling link counts as a system entry.
            if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0)
                continue;
        }
        const int32_t classes = system_tools_linux::classes_of(name, st.st_mode);
        if ((classes & class_mask) == 0 || (classes & file_class_system) != 0 ||
            (!include_hidden && (classes & file_class_hidden) != 0))
            continue;
        system_tools_linux::entry_times times;
        system_tools_linux::read_times(dir_fd, name.c_str(), 0, times);
        if (S_ISDIR(st.st_mode)) {
            const std::string path = path_text::make_path(folder, name);
            auto node = std::make_shared<file_structure>(name, path, true, times.creation, times.last_write,
                                                         "File folder", 0, times.last_access);
            if (!is_link)
                scan_directory(flat ? parent : node, path, depth - 1, class_mask, flat, false);
            parent->children.push_back(node);
        } else {
            parent->children.push_back(std::make_shared<file_structure>(
                name, folder, false, times.creation, times.last_write, system_tools_linux::file_type_name(name),
                times.size, times.last_access));
        }
    }
    ::closedir(dir);
}

void list_network_shares(const file_structure_ptr& parent, const std::string& server)
{
    if (!parent || server.size() <= 1 || server.find("//") != 0)
        return;
    const std::string wanted = path_text::strip_trailing_separators(server.substr(2));
    for (const auto& entry : linux_mounts::read_mount_table()) {
        std::string host;
        std::string share;
        if (!linux_mounts::is_network_file_system(entry.type) ||
            !linux_mounts::network_source(entry.source, host, share))
            continue;
        if (!path_text::equals_ignore_case(host, wanted))
            continue;
        parent->children.push_back(
            std::make_shared<file_structure>(share, entry.mount_point, true, 0, 0, "Shared folder", 0, 0));
    }
}

double get_disk_transfer_rate_mbps(const std::string& drive)
{
    static std::mutex samples_mutex;
    static std::map<std::string, system_tools_linux::disk_sample> samples;
    std::lock_guard<std::mutex> lock(samples_mutex);

    int error = 0;
    auto stored = samples.find(drive);
    if (stored == samples.end()) {
        system_tools_linux::disk_sample first;
        const int failure = system_tools_linux::read_disk_sample(drive, first, error);
        if (failure == 1) {
            VESK_LOG_EVERY(1000, log_level::error, "",
                           "get_disk_transfer_rate_mbps (init) '" + drive +
                               "' CreateFile failed. Error code : " + std::to_string(error));
            return 0;
        }
        if (failure == 2) {
            VESK_LOG_EVERY(1000, log_level::error, "",
                           "get_disk_transfer_rate_mbps (init) '" + drive +
                               "' DeviceIoControl failed. Error code : " + std::to_string(error));
            return 0;
        }
        stored = samples.emplace(drive, first).first;
    }

    system_tools_linux::disk_sample now;
    const int failure = system_tools_linux::read_disk_sample(drive, now, error);
    if (failure == 1) {
        VESK_LOG_EVERY(1000, log_level::error, "",
                       "get_disk_transfer_rate_mbps '" + drive +
                           "' CreateFile failed. Error code : " + std::to_string(error));
        return 0;
    }
    if (failure == 2) {
        VESK_LOG_EVERY(1000, log_level::error, "",
                       "get_disk_transfer_rate_mbps '" + drive +
                           "' DeviceIoControl failed. Error code : " + std::to_string(error));
        return 0;
    }
    const int64_t dt_ms = (now.query_time - stored->second.query_time) / 10000;
    if (dt_ms <= 0)
        return 0;
    const auto read = static_cast<int64_t>(now.bytes_read - stored->second.bytes_read) * 1000 / dt_ms;
    const auto written = static_cast<int64_t>(now.bytes_written - stored->second.bytes_written) * 1000 / dt_ms;
    stored->second = now;
    return static_cast<double>(written) / 1e6 + static_cast<double>(read) / 1e6;
}

} // namespace system_tools
} // namespace vesk::system
