#include "vesk/picture/picture_limits.h"

#include "vesk/core/log_stream.h"

namespace vesk::picture {

bool picture_size_allowed(const char* format, const std::string& file_name, int64_t width, int64_t height)
{
    const char* problem = nullptr;
    if (width < 1 || height < 1)
        problem = "the image has no pixels";
    else if (width > max_picture_side || height > max_picture_side)
        problem = "a side is longer than the largest supported (65535 pixels)";
    else if (width * height > max_picture_pixels)
        problem = "the image has more pixels than the largest supported (16384 x 16384)";
    if (problem == nullptr)
        return true;
    log_error << log_module("picture") << format << " error in file : " << file_name << " - size " << width << "x"
              << height << " refused: " << problem
              << ". The file is damaged or too large; export it again at a smaller size." << log_end();
    return false;
}

} // namespace vesk::picture
