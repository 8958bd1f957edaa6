#pragma once

#include "vesk/system/file_structure.h"
#include "vesk/timing/clock/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

// File-system operations that the whole program uses instead of calling the operating system.
//
// Paths are POSIX paths joined with "/". Failure is reported by the result (false, 0, an empty
// text or a result code), never by an exception; only the transfer-rate measurement logs.
// Threads: any thread. The transfer-rate samples are shared under a lock.
//
// How the design's Windows notions read here:
// - a "drive" is the mount point of the file system that holds a path ("/" or "/media/disk");
// - a network server is written "//server"; its shares are the network file systems (CIFS/SMB,
//   NFS) mounted from that server, listed with the folder where each is mounted;
// - hidden entries are those whose name starts with '.'; sockets, pipes and devices are the
//   "system" entries that listings never show;
// - file times are 100 ns units since 1601-01-01 UTC, the stored form of the design.
namespace vesk::system {

// The outcome of a folder creation.
struct make_directory_result {
    enum : int32_t { created = 0, already_exists = 1, failed = 2 };
    int32_t code = created;
    std::string message; // empty when created
};

// Entry classes of a listing; a listing shows an entry when (its classes & mask) != 0 and it is
// neither a system entry nor, unless asked for, a hidden one.
enum file_class : int32_t {
    file_class_archive = 1, // regular files
    file_class_folder = 2,
    file_class_hidden = 4,  // name starting with '.'
    file_class_normal = 8,  // regular files
    file_class_system = 16, // sockets, pipes, devices, dangling links
};

namespace system_tools {

// Existence.
bool directory_exists(const std::string& path);       // exists and is a folder (links followed)
bool file_exists(const std::string& path);            // exists and is not a folder
bool is_network_server_path(const std::string& path); // "//server" with at least one mounted share

// Folder creation.
make_directory_result make_directory(const std::string& path);                   // one level
make_directory_result create_directory(const std::string& path, bool recursive); // every missing level
bool change_directory(const std::string& path);                                  // the working directory

// Copy, move, delete. Copies never leave a half-written target: the data goes to a temporary
// name beside it that replaces the target only once complete.
bool copy_file(const std::string& source, const std::string& destination);
bool copy_directory(const std::string& source, const std::string& destination); // false when it existed
bool remove_file(const std::string& path);                                      // never a folder
bool remove_directory(const std::string& path, bool recursive);                 // links removed, not followed
bool rename_file(const std::string& from, const std::string& to);               // never replaces `to`
bool move_file(const std::string& from, const std::string& to);                 // rename, else copy + remove
bool move_directory_contents(const std::string& source, const std::string& destination);

// Folders, drives and environment.
std::string get_current_directory();
std::string get_current_drive();                // mount point holding the working directory
std::string get_drive(const std::string& path); // mount point holding the path; empty when unknown
const std::string& get_executable_path();       // read once
const std::string& get_executable_directory();  // read once
std::string get_desktop_directory();            // the user's desktop folder; empty when none
std::string get_downloads_directory();          // the user's downloads folder; empty when none
std::string get_environment_variable(const std::string& name);
std::vector<std::string> get_logical_drives();          // "/" then mounted disks, each ending in "/"
std::string get_volume_name(const std::string& folder); // label of the disk mounted there
double get_free_disk_space(const std::string& folder);  // bytes available to this user
double get_disk_size(const std::string& folder);        // total bytes
const std::string& get_zip_extension();                 // ".zip"

// File information and times.
bool get_file_info(const std::string& path, file_structure& node); // node unchanged on failure
uint64_t get_file_size(const std::string& path);
timing::date_time get_modification_time(const std::string& path); // local time; default when unreadable
timing::date_time get_creation_time(const std::string& path);
uint64_t get_modification_file_time(const std::string& path); // 0 when unreadable
uint64_t get_current_file_time();                             // now, UTC, as a file time
timing::date_time file_time_to_date_time(uint64_t file_time); // local date and time of a file time

// Listings. depth < 0 is unlimited, 0 does nothing. In flat mode every node goes to the parent and a
// folder follows its own contents. Hidden entries can appear only at the first level. Links to
// folders are listed but not entered, so a listing always ends.
void scan_directory(const file_structure_ptr& parent, const std::string& folder, int depth, int32_t class_mask,
                    bool flat, bool include_hidden);
void list_network_shares(const file_structure_ptr& parent, const std::string& server);

// Combined read and write throughput of the drive's disk since the previous call, in 10^6 bytes per
// second; 0 on the first call for a drive and when less than 1 ms passed.
double get_disk_transfer_rate_mbps(const std::string& drive);

} // namespace system_tools
} // namespace vesk::system
