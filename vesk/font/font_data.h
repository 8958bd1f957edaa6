#pragma once

#include "vesk/font/font_description.h"
#include "vesk/gl/texture_rectangle.h"

#include <cstdint>

namespace vesk::font {

// A loaded font: the request with its glyph table filled, the line height and the glyph atlas (a managed
// luminance-alpha rectangle texture of 16 x 16 cells, codes 0 to 255 in rows of 16).
struct font_data {
    font_description description;
    int32_t line_height = 0;
    gl::texture_rectangle texture{true};
};

} // namespace vesk::font
