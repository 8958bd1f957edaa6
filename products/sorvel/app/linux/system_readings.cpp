#include "products/sorvel/app/linux/system_readings.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sorvel::linux_system {

std::optional<cpu_times> read_cpu_times(const std::string& proc_root)
{
    std::ifstream in(proc_root + "/stat");
    std::string label;
    if (!(in >> label) || label != "cpu")
        return std::nullopt;
    // user nice system idle iowait irq softirq steal (later fields, guests, are inside user already)
    uint64_t field[8] = {};
    int read = 0;
    for (; read < 8 && (in >> field[read]); ++read) {
    }
    if (read < 4)
        return std::nullopt;
    cpu_times times;
    times.idle = field[3] + field[4];
    // The design's kernel time includes the idle time; the busy share subtracts it again.
    times.kernel = field[2] + field[5] + field[6] + times.idle;
    times.user = field[0] + field[1] + field[7];
    return times;
}

double cpu_busy_percent(const cpu_times& previous, const cpu_times& current)
{
    // Unsigned differences of the whole counters: a counter that grew past 2^32 since the previous reading
    // still gives the right difference.
    const uint64_t kernel = current.kernel - previous.kernel;
    const uint64_t user = current.user - previous.user;
    const uint64_t idle = current.idle - previous.idle;
    const double total = double(kernel) + double(user);
    if (current.kernel < previous.kernel || current.user < previous.user || current.idle < previous.idle || total <= 0)
        return 0.0;
    return (total - double(idle)) / total * 100.0;
}

std::optional<double> read_memory_load(const std::string& proc_root)
{
    std::ifstream in(proc_root + "/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    uint64_t total = 0;
    std::optional<uint64_t> available;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemTotal:")
            total = value;
        else if (key == "MemAvailable:")
            available = value;
    }
    if (total == 0 || !available)
        return std::nullopt;
    return (double(total) - double(*available)) / double(total) * 100.0;
}

std::optional<uint64_t> read_process_resident_bytes(const std::string& proc_root)
{
    std::ifstream in(proc_root + "/self/statm");
    uint64_t size = 0;
    uint64_t resident = 0;
    if (!(in >> size >> resident))
        return std::nullopt;
    const long page = ::sysconf(_SC_PAGESIZE);
    return resident * uint64_t(page > 0 ? page : 4096);
}

std::optional<disk_space> read_disk_space(const std::string& path)
{
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    disk_space space;
    space.free_bytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
    space.total_bytes = uint64_t(info.f_blocks) * uint64_t(info.f_frsize);
    return space;
}

std::optional<uint64_t> read_disk_transfer_bytes(const std::string& path, const std::string& sys_root)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    std::ifstream in(sys_root + "/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                     std::to_string(minor(info.st_dev)) + "/stat");
    // read I/Os, read merges, sectors read, read ticks, write I/Os, write merges, sectors written, ...
    uint64_t field[7] = {};
    for (uint64_t& value : field)
        if (!(in >> value))
            return std::nullopt;
    return (field[2] + field[6]) * 512;
}

} // namespace sorvel::linux_system
