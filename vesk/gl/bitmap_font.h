#pragma once

// The bitmap font a GL font atlas is built from (the design's window-system bitmap font): for the 96
// printable characters 32 to 127, one display list each that draws the glyph's bitmap at the raster
// position and moves it by the glyph's increment, and the glyphs' metrics. The glyphs come from the
// installed bitmap_font_source (the font component's FreeType glyphs); bitmaps are one bit deep, as the
// window system's were: coverage of 128 or more is ink.
//
// A plain record: it does not delete its lists (the font that builds an atlas with it does).
//
// Threads: the thread whose GL context is current (compatibility profile: display lists, glBitmap).

#include "vesk/gl/bitmap_font_source.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk::gl {

class bitmap_font {
public:
    static constexpr uint32_t first_char = 32;
    static constexpr uint32_t char_count = 96;

    bitmap_font() = default;
    bitmap_font(const std::string& face_name_p, int32_t height_p, int32_t weight_p)
        : face_name(face_name_p), height(height_p), weight(weight_p)
    {
    }

    // Builds the record when it still needs it; then draws the printable bytes of the text with the lists
    // from the current raster position (0, 0) moved by the offsets. Nothing is drawn while the build fails.
    void draw(float x_offset, float y_offset, const std::string& text);

    std::string face_name;
    int32_t height = 0;
    int32_t weight = 400;
    std::array<bitmap_glyph_metrics, char_count> glyph_metrics{};
    uint32_t list_base = 0;
    bool needs_build = true;
};

} // namespace vesk::gl
