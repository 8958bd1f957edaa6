#include "vesk/gl/texture_read_back.h"

#include "vesk/core/assert.h"
#include "vesk/gl/texture_formats.h"
#include "vesk/gl/texture_statistics.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::gl {

namespace texture_read_back_detail {

template <class Picture>
void read_into_picture(int32_t x, int32_t y, int32_t width_, int32_t height_, Picture& picture, uint32_t format)
{
    if (!VESK_ASSERT(width_ > 0 && height_ > 0))
        return;
    // A format of more bytes per pixel than the picture holds would write past its end.
    if (!VESK_ASSERT(bytes_per_pixel(format, GL_UNSIGNED_BYTE) == Picture::depth_,
                     "read_pixels : the format does not match the picture's bytes per pixel"))
        return;
    if (picture.width() != width_ || picture.height() != height_ || picture.empty()) {
        if (!picture.resize(width_, height_))
            return;
        std::fill(picture.data(), picture.data() + picture.size(), uint8_t{0});
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width_, height_, format, GL_UNSIGNED_BYTE, picture.data());
    texture_statistics::add_read(texture_statistics::megabytes(width_, height_, 1, format, GL_UNSIGNED_BYTE));
}

} // namespace texture_read_back_detail

void read_pixels_to_picture(int32_t x, int32_t y, int32_t width_, int32_t height_,
                            picture::picture<uint8_t, 3>& picture, uint32_t format)
{
    texture_read_back_detail::read_into_picture(x, y, width_, height_, picture, format);
}

void read_pixels_to_image(int32_t x, int32_t y, int32_t width_, int32_t height_, picture::picture<uint8_t, 1>& image,
                          uint32_t format)
{
    texture_read_back_detail::read_into_picture(x, y, width_, height_, image, format);
}

void read_pixels(int32_t x, int32_t y, int32_t width_, int32_t height_, void* destination, uint32_t format,
                 uint32_t data_type)
{
    if (!VESK_ASSERT(width_ > 0 && height_ > 0))
        return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width_, height_, format, data_type, destination);
}

} // namespace vesk::gl
