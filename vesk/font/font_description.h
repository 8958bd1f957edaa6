#pragma once

#include "vesk/font/glyph_info.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace vesk::font {

// What a font is asked for by: a file name (relative to the font folder, with or without extension) and a
// size in points, rendered at 72 dpi so that the em is size pixels. The colour travels with the request and
// is not used by the manager; the glyph table is empty in a request and filled in a loaded font.
struct font_description {
    std::string name = "arial";
    int32_t size = 16;
    std::array<double, 4> colour = {1.0, 1.0, 1.0, 1.0};
    std::map<uint32_t, glyph_info> glyphs;

    font_description() = default;
    font_description(std::string name_p, int32_t size_p) : name(std::move(name_p)), size(size_p) {}
};

// The cache order: by name (byte-wise), then by size; colour and glyphs take no part.
struct font_description_less {
    bool operator()(const font_description& a, const font_description& b) const
    {
        if (a.name != b.name)
            return a.name < b.name;
        return a.size < b.size;
    }
};

} // namespace vesk::font
