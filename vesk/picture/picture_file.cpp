#include "vesk/picture/picture_file.h"

#include "vesk/core/log_stream.h"

#include <cerrno>
#include <cstring>

namespace vesk::picture {

std::FILE* open_picture_file(const std::string& path, const char* mode)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        const int error_number = errno;
        log_error << log_module("picture") << "Error failed to open file : " << path << " error was "
                  << error_number << " (" << std::strerror(error_number) << ")" << log_end();
    }
    return file;
}

int64_t picture_file_size(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return size;
}

} // namespace vesk::picture
