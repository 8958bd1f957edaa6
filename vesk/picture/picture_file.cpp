#include "vesk/picture/picture_file.h"

namespace vesk::picture {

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
