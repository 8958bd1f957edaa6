#include "vesk/gl/bitmap_font_source.h"

#include <mutex>

namespace vesk::gl {
namespace bitmap_font_source_detail {

std::mutex& source_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<bitmap_font_source>& source_slot()
{
    static std::shared_ptr<bitmap_font_source> source;
    return source;
}

} // namespace bitmap_font_source_detail

void bitmap_font_source::install(std::shared_ptr<bitmap_font_source> source)
{
    std::lock_guard<std::mutex> lock(bitmap_font_source_detail::source_mutex());
    bitmap_font_source_detail::source_slot() = std::move(source);
}

std::shared_ptr<bitmap_font_source> bitmap_font_source::installed()
{
    std::lock_guard<std::mutex> lock(bitmap_font_source_detail::source_mutex());
    return bitmap_font_source_detail::source_slot();
}

} // namespace vesk::gl
