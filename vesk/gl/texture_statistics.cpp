#include "vesk/gl/texture_statistics.h"

#include "vesk/gl/texture_formats.h"

namespace vesk::gl {

std::mutex& texture_statistics::mutex()
{
    static std::mutex statistics_mutex;
    return statistics_mutex;
}

timing::rate_counter& texture_statistics::write_counter()
{
    static timing::rate_counter counter("GL Write:", 1.0, true);
    return counter;
}

timing::rate_counter& texture_statistics::read_counter()
{
    static timing::rate_counter counter("GL Read:", 1.0, true);
    return counter;
}

timing::rate_counter& texture_statistics::copy_counter()
{
    static timing::rate_counter counter("GL copy:", 1.0, true);
    return counter;
}

void texture_statistics::add_write(double megabytes)
{
    std::lock_guard<std::mutex> lock(mutex());
    write_counter().add_events(megabytes);
}

void texture_statistics::add_read(double megabytes)
{
    std::lock_guard<std::mutex> lock(mutex());
    read_counter().add_events(megabytes);
}

void texture_statistics::add_copy(double megabytes)
{
    std::lock_guard<std::mutex> lock(mutex());
    copy_counter().add_events(megabytes);
}

double texture_statistics::megabytes(int64_t width, int64_t height, int64_t depth, uint32_t format, uint32_t data_type)
{
    return static_cast<double>(width * height * depth * bytes_per_pixel(format, data_type)) / 1048576.0;
}

} // namespace vesk::gl
