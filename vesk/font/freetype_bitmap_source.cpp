#include "vesk/font/freetype_bitmap_source.h"

#include "vesk/core/log_stream.h"
#include "vesk/font/font_manager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

namespace vesk::font {

bool freetype_bitmap_source::render_glyphs(const std::string& face_name, int32_t height, int32_t weight, uint32_t first,
                                           uint32_t count, std::vector<gl::bitmap_glyph>& glyphs)
{
    glyphs.clear();
    font_manager* manager = font_manager::instance();
    if (!manager->is_available())
        return false;
    const std::string path = manager->resolve_font_path(face_name, weight >= 600);
    if (path.empty())
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(manager->library(), path.c_str(), 0, &face) != 0) {
        log_error << log_module("font") << "freetype_bitmap_source : cannot open the font file \"" << path
                  << "\"; check that it is a readable TrueType or OpenType file." << log_end();
        return false;
    }
    // A positive height is the cell height (ascent plus descent), a negative one the character height, as
    // the design's font requests meant them; 0 asks for the usual 12 pixels.
    FT_Size_RequestRec request{};
    request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = static_cast<FT_Long>(height == 0 ? 12 : std::abs(height)) * 64;
    if (FT_Request_Size(face, &request) != 0) {
        log_error << log_module("font") << "freetype_bitmap_source : the font \"" << path << "\" refuses the height "
                  << height << "; ask for another height." << log_end();
        FT_Done_Face(face);
        return false;
    }
    glyphs.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        gl::bitmap_glyph& glyph = glyphs[i];
        if (FT_Load_Char(face, first + i, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.loaded = true;
        glyph.metrics.black_box_x = bitmap.width;
        glyph.metrics.black_box_y = bitmap.rows;
        glyph.metrics.origin_x = slot->bitmap_left;
        glyph.metrics.origin_y = slot->bitmap_top;
        glyph.metrics.cell_inc_x = static_cast<int16_t>((slot->advance.x + 32) / 64);
        glyph.metrics.cell_inc_y = static_cast<int16_t>((slot->advance.y + 32) / 64);
        glyph.coverage.assign(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr)
            continue;
        const int pitch = std::abs(bitmap.pitch);
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
                glyph.coverage[static_cast<size_t>(row) * bitmap.width + column] =
                    bitmap.buffer[static_cast<size_t>(row) * static_cast<size_t>(pitch) + column];
    }
    FT_Done_Face(face);
    return true;
}

} // namespace vesk::font
