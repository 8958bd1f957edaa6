#pragma once

#include <cstdint>

namespace vesk::font {

// One glyph of a loaded font: its cell in the atlas, its bitmap size and how it sits on the line.
struct glyph_info {
    int32_t code = 0;
    int32_t x = 0;         // left of the glyph's cell in the atlas (texels)
    int32_t y = 0;         // top of the glyph's cell in the atlas (texels)
    int32_t width = 0;     // rendered bitmap width (texels)
    int32_t height = 0;    // rendered bitmap rows (texels)
    int32_t bearing_x = 0; // pixels from the pen position to the bitmap's first column
    int32_t top = 0;       // pixels from the top of the line box to the bitmap's top row
    int32_t advance = 0;   // pixels the pen moves
};

} // namespace vesk::font
