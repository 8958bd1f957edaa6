#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Linux pieces behind the file-system tools that tests reach directly: the mount table, which gives
// the "drives" (mount points), their disks and the network shares of a server.
namespace vesk::system::linux_mounts {

struct mount_entry {
    std::string source;      // "/dev/sda1", "//server/share", "server:/export"
    std::string mount_point; // where it is mounted
    std::string type;        // "ext4", "cifs", "nfs4", ...
};

// Reads a table in the /proc/self/mounts form (fields separated by blanks, octal escapes such as \040).
std::vector<mount_entry> parse_mount_table(const std::string& text);

// The table of this process; the file read can be changed so tests use a fixture ("" = the system's).
std::vector<mount_entry> read_mount_table();
void set_mount_table_path(const std::string& path);

// CIFS/SMB and NFS mounts.
bool is_network_file_system(const std::string& type);

// The server and share a network mount comes from: "//srv/share/sub" gives srv and share, "srv:/a/b"
// gives srv and b. False for other sources.
bool network_source(const std::string& source, std::string& server, std::string& share);

// Converts between file times (100 ns since 1601-01-01 UTC) and seconds + nanoseconds since 1970.
uint64_t to_file_time(int64_t seconds, int64_t nanoseconds);

} // namespace vesk::system::linux_mounts
