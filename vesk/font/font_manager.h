#pragma once

// The font manager: turns TrueType and OpenType files into glyph atlases (FreeType) and draws text with
// them. A font is asked for by a font_description (name and size); the first request renders the codes
// 0 to 255 into one luminance-alpha rectangle texture of 16 x 16 cells and caches the result for the
// manager's life; failed loads are not cached. Every string is one triangle list over that atlas, returned
// as a text_image that can be drawn again.
//
// Names: a name without ".otf", ".otc", ".ttf" or ".ttc" gets ".ttf"; the file is looked for in the font
// folder (relative to the working folder while none is set). The faces the design names (font_registry)
// are served by Debian's files when the folder does not hold them; any other missing font is reported once
// and the default face (tahoma) is used instead.
//
// Coordinates: y grows downwards; a line's glyphs lie between y - line height and y of the drawing position.
// Drawing uses the fixed-function pipeline (compatibility profile) with the current colour and blending.
//
// While it exists the manager also serves the GL layer's bitmap fonts with glyphs (freetype_bitmap_source).
//
// Threads: no lock. The threads that draw (the main thread, or a dialog's render thread while the main
// thread waits), with a current GL context: loading a font creates a texture.

#include "vesk/core/singleton.h"
#include "vesk/font/font_data.h"
#include "vesk/font/font_description.h"
#include "vesk/font/text_image.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

struct FT_LibraryRec_;

namespace vesk::font {

class freetype_bitmap_source;

class font_manager : public singleton<font_manager> {
    friend class singleton<font_manager>;

public:
    // Horizontal: code % 3 (left, centre, right); vertical: code / 3 (top, middle, bottom). Codes above 8 do
    // not move the text.
    enum alignment : int32_t {
        left_top = 0,
        centre_top = 1,
        right_top = 2,
        left_middle = 3,
        centre_middle = 4,
        right_middle = 5,
        left_bottom = 6,
        centre_bottom = 7,
        right_bottom = 8,
    };

    // The cached font, or a freshly loaded one; null when it cannot be loaded.
    font_data* get_font(const font_description& description);
    // 0 when the font cannot be had.
    int32_t get_font_height(const font_description& description);
    int32_t get_text_width(const std::string& text, const font_description& description);
    // The advance of the code taken as a byte (with the glyph fallback to code 0).
    int32_t get_char_advance(uint32_t code, const font_description& description);
    // The sum of the advances of the text's bytes.
    static uint32_t measure_text(const font_data* font, const std::string& text);

    // Aligns (x, y) by the code, draws at once and returns the image; an empty image when the font cannot
    // be had.
    text_image render_text(const std::string& text, int32_t x, int32_t y, const font_description& description,
                           int32_t alignment_code);
    // Builds, draws and returns the geometry of a text at a position.
    text_image draw_text(font_data* font, const std::string& text, float x, float y);
    // Draws a returned image again at (x, y); nothing for an empty image.
    void draw_text_image(const text_image& image, float x, float y);

    void set_font_directory(const std::string& directory) { font_directory_ = directory; }
    const std::string& font_directory() const { return font_directory_; }

    // The file a name resolves to (see the header comment); "" when not even the default face exists.
    // bold picks a registered face's bold file.
    std::string resolve_font_path(const std::string& name, bool bold = false);
    // True when FreeType could be initialised.
    bool is_available() const { return font_library_ != nullptr; }
    FT_LibraryRec_* library() const { return font_library_; }
    size_t cached_font_count() const { return fonts_.size(); }

private:
    font_manager();
    ~font_manager();

    font_data* load_font(const font_description& description);

    FT_LibraryRec_* font_library_ = nullptr;
    std::map<font_description, std::unique_ptr<font_data>, font_description_less> fonts_;
    std::string font_directory_;
    // Names already reported as missing (each is reported once).
    std::set<std::string> reported_missing_;
    std::shared_ptr<freetype_bitmap_source> bitmap_source_;
};

} // namespace vesk::font
