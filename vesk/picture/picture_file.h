#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vesk::picture {

// Size in bytes of an open file (its position is kept); -1 when it cannot be told.
int64_t picture_file_size(std::FILE* file);

} // namespace vesk::picture
