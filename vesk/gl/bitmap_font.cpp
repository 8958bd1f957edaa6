#include "vesk/gl/bitmap_font.h"

#include "vesk/gl/gl_font.h"

#include <GL/glew.h>

#include <vector>

namespace vesk::gl {

void bitmap_font::draw(float x_offset, float y_offset, const std::string& text)
{
    if (needs_build)
        font::wglUseFontBitmaps(*this);
    if (needs_build)
        return;
    glRasterPos2f(0, 0);
    glBitmap(0, 0, 0, 0, x_offset, y_offset, nullptr);
    // Only characters 32 to 127 have lists of this font.
    std::vector<GLubyte> codes;
    codes.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= first_char && code < first_char + char_count)
            codes.push_back(code);
    }
    glListBase(list_base - first_char);
    glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
}

} // namespace vesk::gl
