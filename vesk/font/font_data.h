#pragma once

#include "vesk/font/font_description.h"
#include "vesk/gl/texture_rectangle.h"

#include <array>
#include <cstdint>

namespace vesk::font {

// A loaded font: the request with its glyph table filled, the line height and the glyph atlas (a managed
// luminance-alpha rectangle texture of 16 x 16 cells, codes 0 to 255 in rows of 16).
struct font_data {
    font_description description;
    int32_t line_height = 0;
    gl::texture_rectangle texture{true};
    // The glyph of each byte (code 0's when the table has none; null when neither exists), pointing into
    // description.glyphs: filled once the table is complete, for drawing without a lookup per character.
    // Not to be copied with the font (the copy would point into this one's table).
    std::array<const glyph_info*, 256> glyph_by_byte{};
};

} // namespace vesk::font
