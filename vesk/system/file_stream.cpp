#include "vesk/system/file_stream.h"

#include "vesk/core/log_stream.h"

#include <cerrno>
#include <cstring>

namespace vesk::system {

uint32_t get_cluster_size(std::string /*drive*/)
{
    return cluster_size;
}

namespace system_tools {

std::FILE* open_file(const std::string& path, const std::string& mode)
{
    // "e": the descriptor is not inherited by programs the server starts.
    std::FILE* file = std::fopen(path.c_str(), (mode + "e").c_str());
    if (file == nullptr) {
        const int error_number = errno;
        log_error << "Error failed to open file : " << path << " error was " << error_number << " ("
                  << std::strerror(error_number) << ")" << log_end();
    }
    return file;
}

} // namespace system_tools

} // namespace vesk::system
