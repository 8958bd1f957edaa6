#pragma once

// The glyphs of the GL layer's bitmap fonts, rendered by FreeType from the files the font manager resolves
// (the design's face names served by Debian's Liberation and DejaVu files; a weight of 600 or more takes
// the face's bold file). Glyph metrics follow the design's layout: black box = the rendered bitmap, origin
// = its left bearing and its top above the baseline, increment = the rounded advance.
//
// Threads: the drawing thread (through the font manager, which has no lock).

#include "vesk/gl/bitmap_font_source.h"

namespace vesk::font {

class freetype_bitmap_source : public gl::bitmap_font_source {
public:
    bool render_glyphs(const std::string& face_name, int32_t height, int32_t weight, uint32_t first, uint32_t count,
                       std::vector<gl::bitmap_glyph>& glyphs) override;
};

} // namespace vesk::font
