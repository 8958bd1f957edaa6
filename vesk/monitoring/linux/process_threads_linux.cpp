#include "vesk/monitoring/linux/process_threads.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vesk::monitoring {

namespace process_threads_detail {

// One thread's stat line: fields after the command name's closing parenthesis, numbered from 3.
bool read_thread_stat(uint32_t thread_id, process_thread_info& info)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread_id) + "/stat";
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr)
        return false;
    char line[1024];
    const size_t length = std::fread(line, 1, sizeof(line) - 1, file);
    std::fclose(file);
    line[length] = '\0';
    const char* fields = std::strrchr(line, ')');
    if (fields == nullptr)
        return false;
    ++fields;
    // Field 14 utime, 15 stime, 18 priority (in clock ticks and scheduler units).
    unsigned long long user_ticks = 0;
    unsigned long long system_ticks = 0;
    long priority = 0;
    int field = 2;
    const char* cursor = fields;
    while (*cursor != '\0' && field < 18) {
        while (*cursor == ' ')
            ++cursor;
        ++field;
        char* end = nullptr;
        if (field == 14)
            user_ticks = std::strtoull(cursor, &end, 10);
        else if (field == 15)
            system_ticks = std::strtoull(cursor, &end, 10);
        else if (field == 18)
            priority = std::strtol(cursor, &end, 10);
        while (*cursor != '\0' && *cursor != ' ')
            ++cursor;
    }
    if (field < 18)
        return false;
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    if (ticks_per_second <= 0)
        return false;
    info.thread_id = thread_id;
    info.priority = static_cast<int32_t>(priority);
    info.cpu_time_100ns =
        (user_ticks + system_ticks) * (10000000ull / static_cast<unsigned long long>(ticks_per_second));
    return true;
}

} // namespace process_threads_detail

process_threads_result list_process_threads(std::vector<process_thread_info>& threads)
{
    threads.clear();
    DIR* folder = opendir("/proc/self/task");
    if (folder == nullptr)
        return process_threads_result::no_snapshot;
    bool any_entry = false;
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        any_entry = true;
        process_thread_info info;
        if (process_threads_detail::read_thread_stat(static_cast<uint32_t>(id), info))
            threads.push_back(info);
    }
    closedir(folder);
    if (!any_entry)
        return process_threads_result::no_first_thread;
    return process_threads_result::ok;
}

} // namespace vesk::monitoring
