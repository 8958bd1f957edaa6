#pragma once

// What the system state of this server reads from Linux: the processor times (/proc/stat, 64-bit
// counters), the memory load (/proc/meminfo), the process's resident set (/proc/self/statm), the space of
// the file system holding a folder (statvfs), the transfer counters of that file system's block device
// (/sys/dev/block/<major>:<minor>/stat) and the counters of a network interface (/sys/class/net).
//
// A reading that cannot be made says so (false or nothing); nothing here logs or throws. The root folder
// ("proc_root", "sys_root") is a parameter so tests can give files of their own.
//
// Threads: any; nothing is kept between calls.

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel::linux_system {

// The processor times of all processors together, in clock ticks since boot.
struct cpu_times {
    uint64_t idle = 0;   // idle + iowait
    uint64_t kernel = 0; // system + irq + softirq, and idle as the design's kernel time holds it
    uint64_t user = 0;   // user + nice + steal
};
std::optional<cpu_times> read_cpu_times(const std::string& proc_root = "/proc");
// The busy share between two readings, in percent: (Δkernel + Δuser − Δidle) / (Δkernel + Δuser) × 100; 0 when
// that sum is not positive. The differences are taken on the full 64-bit counters.
double cpu_busy_percent(const cpu_times& previous, const cpu_times& current);

// Physical memory in use, percent: (MemTotal − MemAvailable) / MemTotal × 100.
std::optional<double> read_memory_load(const std::string& proc_root = "/proc");
// The resident set of this process in bytes (statm's second field times the page size).
std::optional<uint64_t> read_process_resident_bytes(const std::string& proc_root = "/proc");

// Bytes free to an unprivileged caller and total bytes of the file system holding the path.
struct disk_space {
    uint64_t free_bytes = 0;
    uint64_t total_bytes = 0;
};
std::optional<disk_space> read_disk_space(const std::string& path);
// Sectors (512 bytes) read plus written so far by the block device holding the path; nothing when the path's
// file system has no block device (tmpfs, overlay without one).
std::optional<uint64_t> read_disk_transfer_bytes(const std::string& path, const std::string& sys_root = "/sys");

} // namespace sorvel::linux_system
