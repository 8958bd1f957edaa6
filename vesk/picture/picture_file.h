#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vesk::picture {

// Opens a C file for the PNG and JPEG readers. On failure writes the ERROR log message
// "Error failed to open file : <path> error was <error number>" and returns null.
std::FILE* open_picture_file(const std::string& path, const char* mode);

// Size in bytes of an open file (its position is kept); -1 when it cannot be told.
int64_t picture_file_size(std::FILE* file);

} // namespace vesk::picture
