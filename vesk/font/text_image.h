#pragma once

#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/texture_rectangle.h"

#include <memory>
#include <string>

namespace vesk::font {

// A drawn string that can be drawn again without rebuilding it: the text, a texture sharing the font's
// atlas storage and the string's triangles (six vertices per byte: texel s, t, then position x, y). An
// empty image has an empty text, a default texture and no vertex array.
struct text_image {
    std::string text;
    gl::texture_rectangle texture{true};
    std::shared_ptr<gl::gl_vertex_array<gl::gl_vertex_t2f_v2f>> vertices;
};

} // namespace vesk::font
