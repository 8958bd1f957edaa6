#include "vesk/font/font_manager.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/font/font_registry.h"
#include "vesk/font/freetype_bitmap_source.h"
#include "vesk/gl/bitmap_font_source.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::font {
namespace font_manager_detail {

constexpr int32_t atlas_cells = 16;
constexpr uint32_t code_count = 256;
constexpr FT_Int32 render_flag = FT_LOAD_RENDER; // 4

bool has_font_extension(const std::string& name)
{
    if (name.size() < 4)
        return false;
    for (const char* extension : {".otf", ".otc", ".ttf", ".ttc"})
        if (name.find(extension) != std::string::npos)
            return true;
    return false;
}

// trunc(255 x (v / 255)^0.9): a slight boost of the coverage so that thin strokes keep their weight.
const std::array<uint8_t, 256>& coverage_curve()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> values{};
        for (int v = 0; v < 256; ++v)
            values[static_cast<size_t>(v)] = static_cast<uint8_t>(255.0 * std::pow(v / 255.0, 0.9));
        return values;
    }();
    return table;
}

// The glyph of a code, or code 0's when the table has no entry; null when neither exists.
const glyph_info* find_glyph(const font_data& font, uint32_t code)
{
    const auto& glyphs = font.description.glyphs;
    auto found = glyphs.find(code);
    if (found == glyphs.end())
        found = glyphs.find(0);
    return found == glyphs.end() ? nullptr : &found->second;
}

} // namespace font_manager_detail

font_manager::font_manager()
{
    FT_Library library = nullptr;
    if (VESK_ASSERT(FT_Init_FreeType(&library) == 0))
        font_library_ = library;
    bitmap_source_ = std::make_shared<freetype_bitmap_source>();
    gl::bitmap_font_source::install(bitmap_source_);
}

font_manager::~font_manager()
{
    if (gl::bitmap_font_source::installed() == bitmap_source_)
        gl::bitmap_font_source::install(nullptr);
    bitmap_source_.reset();
    for (auto& entry : fonts_) {
        entry.second->texture.reset();
        entry.second.reset();
    }
    if (font_library_)
        FT_Done_FreeType(font_library_);
    font_library_ = nullptr;
    fonts_.clear();
}

std::string font_manager::resolve_font_path(const std::string& name, bool bold)
{
    std::string file = name;
    if (!font_manager_detail::has_font_extension(file))
        file += ".ttf";
    std::string path = system::path_text::make_path(font_directory_, file);
    if (system::system_tools::file_exists(path))
        return path;

    if (const auto face = font_registry::find(name)) {
        path = font_registry::locate(bold ? face->bold_file : face->regular_file, font_directory_);
        if (!path.empty())
            return path;
    }

    const auto fallback = font_registry::find(font_registry::default_face);
    path = fallback ? font_registry::locate(bold ? fallback->bold_file : fallback->regular_file, font_directory_)
                    : std::string();
    if (reported_missing_.insert(name).second) {
        log_warning << log_module("font") << "font_manager : font file \"" << file << "\" not found in \""
                    << (font_directory_.empty() ? std::string(".") : font_directory_) << "\"; using the default font ("
                    << (path.empty() ? std::string("none found") : path)
                    << "). Put the font file in the fonts folder to use it." << log_end();
    }
    return path;
}

font_data* font_manager::get_font(const font_description& description)
{
    auto found = fonts_.find(description);
    if (found != fonts_.end())
        return found->second.get();
    return load_font(description);
}

int32_t font_manager::get_font_height(const font_description& description)
{
    const font_data* font = get_font(description);
    return font ? font->line_height : 0;
}

int32_t font_manager::get_text_width(const std::string& text, const font_description& description)
{
    const font_data* font = get_font(description);
    return font ? static_cast<int32_t>(measure_text(font, text)) : 0;
}

int32_t font_manager::get_char_advance(uint32_t code, const font_description& description)
{
    const font_data* font = get_font(description);
    if (!font)
        return 0;
    const glyph_info* glyph = font_manager_detail::find_glyph(*font, code & 0xFFu);
    return glyph ? glyph->advance : 0;
}

uint32_t font_manager::measure_text(const font_data* font, const std::string& text)
{
    if (!font)
        return 0;
    uint32_t width = 0;
    for (const char c : text) {
        const glyph_info* glyph = font_manager_detail::find_glyph(*font, static_cast<unsigned char>(c));
        if (glyph)
            width += static_cast<uint32_t>(glyph->advance);
    }
    return width;
}

font_data* font_manager::load_font(const font_description& description)
{
    using namespace font_manager_detail;
    if (!font_library_)
        return nullptr;
    const std::string path = resolve_font_path(description.name);
    if (path.empty())
        return nullptr;

    FT_Face face = nullptr;
    if (FT_New_Face(font_library_, path.c_str(), 0, &face) != 0) {
        log_error << log_module("font") << "font_manager : cannot open the font file \"" << path
                  << "\"; check that it is a readable TrueType or OpenType file." << log_end();
        return nullptr;
    }
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(description.size) * 64, 0, 0) != 0) {
        log_error << log_module("font") << "font_manager : the font \"" << path << "\" refuses the size "
                  << description.size << "; ask for another size." << log_end();
        FT_Done_Face(face);
        return nullptr;
    }

    auto font = std::make_unique<font_data>();
    font->description = description;
    font->description.glyphs.clear();

    // Measuring pass: the cell is the largest bitmap; digits share the widest digit's advance so that
    // numbers keep their width while they change.
    int32_t cell_width = 0;
    int32_t cell_height = 0;
    int32_t digit_advance = 0;
    for (uint32_t code = 0; code < code_count; ++code) {
        if (FT_Load_Char(face, code, render_flag) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        cell_width = std::max(cell_width, static_cast<int32_t>(slot->bitmap.width));
        cell_height = std::max(cell_height, static_cast<int32_t>(slot->bitmap.rows));
        if (code >= '0' && code <= '9')
            digit_advance = std::max(digit_advance, static_cast<int32_t>(slot->advance.x / 64));
    }

    font_data* result = font.get();
    fonts_[description] = std::move(font);

    if (cell_width * cell_height < 1) {
        FT_Done_Face(face);
        return result;
    }

    const int32_t atlas_width = atlas_cells * cell_width;
    const int32_t atlas_height = atlas_cells * cell_height;
    std::vector<uint8_t> atlas(static_cast<size_t>(atlas_width) * static_cast<size_t>(atlas_height) * 2, 0);
    const auto& curve = coverage_curve();
    int32_t line_height = 0;
    for (uint32_t code = 0; code < code_count; ++code) {
        if (FT_Load_Char(face, code, render_flag) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph_info glyph;
        glyph.code = static_cast<int32_t>(code);
        glyph.x = static_cast<int32_t>(code % atlas_cells) * cell_width;
        glyph.y = static_cast<int32_t>(code / atlas_cells) * cell_height;
        glyph.width = static_cast<int32_t>(bitmap.width);
        glyph.height = static_cast<int32_t>(bitmap.rows);
        glyph.bearing_x = static_cast<int32_t>(slot->metrics.horiBearingX / 64);
        glyph.top = cell_height - static_cast<int32_t>(slot->metrics.horiBearingY / 64);
        glyph.advance = (code >= '0' && code <= '9') ? digit_advance : static_cast<int32_t>(slot->advance.x / 64);
        line_height = std::max(line_height, glyph.top + glyph.height);
        result->description.glyphs[code] = glyph;

        // Rows are pitch bytes apart (FreeType may pad them); 8-bit coverage only.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr)
            continue;
        const int pitch = std::abs(bitmap.pitch);
        for (int32_t row = 0; row < glyph.height; ++row) {
            const uint8_t* source = bitmap.buffer + static_cast<size_t>(row) * static_cast<size_t>(pitch);
            uint8_t* target = atlas.data() + (static_cast<size_t>(glyph.y + row) * static_cast<size_t>(atlas_width) +
                                              static_cast<size_t>(glyph.x)) *
                                                 2;
            for (int32_t column = 0; column < glyph.width; ++column) {
                const uint8_t value = curve[source[column]];
                target[column * 2] = value;
                target[column * 2 + 1] = value;
            }
        }
    }
    result->line_height = line_height;
    for (uint32_t code = 0; code < code_count; ++code)
        result->glyph_by_byte[code] = find_glyph(*result, code);
    result->texture.put_data(atlas_width, atlas_height, atlas.data(), GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA,
                             GL_UNSIGNED_BYTE, false);
    FT_Done_Face(face);
    return result;
}

text_image font_manager::render_text(const std::string& text, int32_t x, int32_t y, const font_description& description,
                                     int32_t alignment_code)
{
    font_data* font = get_font(description);
    if (!font)
        return {};
    if (alignment_code >= left_top && alignment_code <= right_bottom) {
        const int32_t width = alignment_code == left_bottom ? 0 : static_cast<int32_t>(measure_text(font, text));
        switch (alignment_code % 3) {
        case 1: x -= width / 2; break;
        case 2: x -= width; break;
        default: break;
        }
        switch (alignment_code / 3) {
        case 0: y += font->line_height; break;
        case 1: y += font->line_height / 2; break;
        default: break;
        }
    }
    return draw_text(font, text, static_cast<float>(x), static_cast<float>(y));
}

text_image font_manager::draw_text(font_data* font, const std::string& text, float x, float y)
{
    text_image image;
    if (!font || text.empty())
        return image;

    const auto count = static_cast<uint32_t>(text.size() * 6);
    auto vertices = std::make_shared<gl::gl_vertex_array<gl::gl_vertex_t2f_v2f>>(true);
    if (!vertices->resize(count, GL_STREAM_DRAW))
        return image;
    gl::gl_vertex_t2f_v2f* out = vertices->map_buffer();
    if (!out)
        return image;
    const float line_height = static_cast<float>(font->line_height);
    float pen = 0;
    for (const char c : text) {
        const glyph_info* glyph = font_manager_detail::find_glyph(*font, static_cast<unsigned char>(c));
        if (!glyph) {
            for (int i = 0; i < 6; ++i)
                *out++ = gl::gl_vertex_t2f_v2f{0, 0, pen, 0};
            continue;
        }
        const float x0 = pen + static_cast<float>(glyph->bearing_x);
        const float x1 = x0 + static_cast<float>(glyph->width);
        const float y0 = static_cast<float>(glyph->top) - line_height;
        const float y1 = static_cast<float>(glyph->top + glyph->height) - line_height;
        const float s0 = static_cast<float>(glyph->x);
        const float s1 = static_cast<float>(glyph->x + glyph->width);
        const float t0 = static_cast<float>(glyph->y);
        const float t1 = static_cast<float>(glyph->y + glyph->height);
        *out++ = {s0, t0, x0, y0};
        *out++ = {s0, t1, x0, y1};
        *out++ = {s1, t0, x1, y0};
        *out++ = {s0, t1, x0, y1};
        *out++ = {s1, t1, x1, y1};
        *out++ = {s1, t0, x1, y0};
        pen += static_cast<float>(glyph->advance);
    }
    vertices->unmap_buffer();

    image.text = text;
    image.texture = font->texture;
    image.vertices = std::move(vertices);
    if (image.texture.is_valid())
        draw_text_image(image, x, y);
    return image;
}

void font_manager::draw_text_image(const text_image& image, float x, float y)
{
    if (image.text.empty() || !image.texture.is_valid() || !image.vertices)
        return;
    gl::texture_rectangle texture = image.texture;
    glTranslatef(x, y, 0);
    texture.enable();
    texture.bind();
    image.vertices->draw_arrays(GL_TRIANGLES, 0, static_cast<uint32_t>(image.text.size() * 6));
    texture.unbind();
    glTranslatef(-x, -y, 0);
}

} // namespace vesk::font
