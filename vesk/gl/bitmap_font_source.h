#pragma once

// Where the GL bitmap fonts get their glyphs. The design asked the window system for a bitmap font of a
// face, height and weight; here the font component (FreeType over Debian's font files) stands above the GL
// layer, so it installs a source at start-up with bitmap_font_source::install. Until one is installed a
// bitmap font cannot be built: the build is reported and the font draws nothing.
//
// Threads: install on the main thread before fonts are built; render_glyphs runs on the drawing thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::gl {

// The metrics of one glyph, in the layout of the design's glyph metrics: black box (the inked bitmap) size,
// glyph origin (left of the black box from the pen, top of the black box above the baseline) and the pen
// increment, in pixels.
struct bitmap_glyph_metrics {
    uint32_t black_box_x = 0;
    uint32_t black_box_y = 0;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int16_t cell_inc_x = 0;
    int16_t cell_inc_y = 0;
};

// One glyph as a source renders it: its metrics and its coverage, black_box_x x black_box_y bytes (0 to
// 255), top row first. loaded is false for a character the source could not render.
struct bitmap_glyph {
    bool loaded = false;
    bitmap_glyph_metrics metrics;
    std::vector<uint8_t> coverage;
};

class bitmap_font_source {
public:
    virtual ~bitmap_font_source() = default;

    // Renders count characters from first on (single-byte codes) of the face at that height (a positive
    // height is the cell height, ascent plus descent; a negative one the character height; pixels) and
    // weight (400 normal, 700 bold). False when the face cannot be had at all; glyphs then stays empty.
    virtual bool render_glyphs(const std::string& face_name, int32_t height, int32_t weight, uint32_t first,
                               uint32_t count, std::vector<bitmap_glyph>& glyphs) = 0;

    // The source the bitmap fonts use; null removes it.
    static void install(std::shared_ptr<bitmap_font_source> source);
    static std::shared_ptr<bitmap_font_source> installed();
};

} // namespace vesk::gl
