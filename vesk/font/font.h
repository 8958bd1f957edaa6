#pragma once

// The font component: FreeType glyph atlases and the text drawn with them.
//
// font_manager            the singleton that loads fonts into atlases, measures and draws text
// font_description        what a font is asked for by (name, size), and the cache order
// glyph_info              one glyph's cell in the atlas and its metrics
// font_data               a loaded font: glyph table, line height, atlas texture
// text_image              a drawn string that can be drawn again
// font_registry           the design's face names and the Debian files that serve them
// freetype_bitmap_source  glyphs for the GL layer's bitmap fonts, installed by the font manager

#include "vesk/font/font_data.h"
#include "vesk/font/font_description.h"
#include "vesk/font/font_manager.h"
#include "vesk/font/font_registry.h"
#include "vesk/font/freetype_bitmap_source.h"
#include "vesk/font/glyph_info.h"
#include "vesk/font/text_image.h"
