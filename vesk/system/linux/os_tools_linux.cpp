// System figures on Linux, from the kernel's /proc files.
#include "vesk/system/os_handle.h"
#include "vesk/system/os_tools.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace vesk::system {

void handle::close(int& descriptor)
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

namespace system_tools {

namespace os_tools_linux {

// A "Name:   number kB" field of /proc/meminfo or /proc/self/status, in bytes.
bool read_kilobyte_field(const std::string& file, const std::string& field, uint64_t& bytes)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size() + 1, field + ":") != 0)
            continue;
        std::istringstream value(line.substr(field.size() + 1));
        uint64_t kilobytes = 0;
        if (!(value >> kilobytes))
            return false;
        bytes = kilobytes * 1024;
        return true;
    }
    return false;
}

} // namespace os_tools_linux

std::string get_computer_name()
{
    std::vector<char> buffer(256, '\0');
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0 || buffer[0] == '\0')
        return "localhost";
    return buffer.data();
}

bool read_cpu_times(cpu_times& times)
{
    // cpu  user nice system idle iowait irq softirq steal ...
    std::ifstream in("/proc/stat");
    std::string label;
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (!(in >> label >> user >> nice >> system >> idle) || label != "cpu")
        return false;
    in >> iowait >> irq >> softirq >> steal; // absent on very old kernels
    times.idle = idle + iowait;
    times.user = user + nice;
    times.kernel = system + irq + softirq + steal + times.idle;
    return true;
}

double get_memory_load()
{
    uint64_t total = 0;
    uint64_t available = 0;
    if (!os_tools_linux::read_kilobyte_field("/proc/meminfo", "MemTotal", total) || total == 0 ||
        !os_tools_linux::read_kilobyte_field("/proc/meminfo", "MemAvailable", available))
        return 0;
    return static_cast<double>(total - std::min(total, available)) / static_cast<double>(total) * 100.0;
}

uint64_t get_process_memory()
{
    uint64_t bytes = 0;
    return os_tools_linux::read_kilobyte_field("/proc/self/status", "VmRSS", bytes) ? bytes : 0;
}

} // namespace system_tools
} // namespace vesk::system
