#pragma once

// A GL bitmap font: short runs of ASCII text drawn with display lists over a glyph atlas. The atlas is made
// once per face, height and weight, at the first draw: the printable characters 32 to 127 of a bitmap font
// (bitmap_font) are drawn into an off-screen rectangle texture, read back, and turned into an RGBA atlas
// whose four channels hold the glyph coverage; then one display list per character draws its textured
// quad and moves the pen by its increment. Effects that render text and the node graph use it.
//
// Atlas layout: width = the sum over the 96 glyphs of (origin x + increment), height = the largest (black
// box height + origin y); glyph k's cell starts at the sum of the increments of the glyphs before it; the
// baseline lies `baseline` rows above the atlas's bottom row. A flipped font maps the atlas upside down
// (for a y-down projection).
//
// Building the atlas renders off-screen with the scissor test off; the test is switched through the
// scissor state and put back as it was afterwards.
//
// Threads: a current GL context (compatibility profile); the lists and the atlas belong to the context (or
// share group) current at the first draw, so a font is used on that context. No lock.

#include "vesk/gl/bitmap_font.h"
#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::gl {

class font : public texture_rectangle {
public:
    static constexpr uint32_t glyph_count = bitmap_font::char_count;

    font(const std::string& face_name, int32_t height, int32_t weight, bool flipped);
    ~font() override;
    font(const font&) = delete;
    font& operator=(const font&) = delete;

    // Draws the text with its baseline at (x, y) in the current modelview coordinates (pixels under an
    // orthographic projection); bytes outside 32 to 127 are skipped. The caller sets colour and blending.
    void draw_text(float x, float y, const std::string& text);
    // The sum of the increments of the text's characters 32 to 127; 0 before the first draw.
    uint32_t text_width(const std::string& text) const;
    // Another height drops an initialised font; it is built again at its next draw.
    void set_size(int32_t height);
    // Builds the atlas and the lists (the first draw calls it).
    void init();
    // Makes the bitmap font's display lists and metrics (the design's wglUseFontBitmaps, kept under the
    // name its callers know).
    static void wglUseFontBitmaps(bitmap_font& record);

    const std::string& face_name() const { return face_name_; }
    int32_t font_height() const { return height_; }
    int32_t weight() const { return weight_; }
    int32_t baseline() const { return baseline_; }
    bool is_flipped_font() const { return flipped_glyphs_; }
    bool needs_init() const { return needs_init_; }
    uint32_t list_base() const { return list_base_; }
    // Null before init.
    const bitmap_glyph_metrics* glyph_metrics() const { return glyph_metrics_.get(); }
    const int32_t* glyph_offsets() const { return glyph_offsets_.get(); }

private:
    void release_lists();

    std::unique_ptr<bitmap_glyph_metrics[]> glyph_metrics_;
    std::unique_ptr<int32_t[]> glyph_offsets_;
    uint32_t list_base_ = 0;
    std::string face_name_;
    int32_t height_ = 0;
    int32_t weight_ = 400;
    int32_t baseline_ = 0;
    bool flipped_glyphs_ = false;
    bool needs_init_ = true;
};

} // namespace vesk::gl
