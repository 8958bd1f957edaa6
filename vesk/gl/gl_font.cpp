#include "vesk/gl/gl_font.h"

#include "vesk/core/assert.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/texture_read_back.h"
#include "vesk/picture/picture.h"

#include <GL/glew.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace vesk::gl {
namespace gl_font_detail {

// One glyph as a one-bit bitmap for glBitmap: rows bottom first, each padded to whole bytes, most
// significant bit first.
std::vector<GLubyte> one_bit_rows(const bitmap_glyph& glyph)
{
    const uint32_t width = glyph.metrics.black_box_x;
    const uint32_t rows = glyph.metrics.black_box_y;
    const uint32_t row_bytes = (width + 7) / 8;
    std::vector<GLubyte> bits(static_cast<size_t>(row_bytes) * rows, 0);
    if (glyph.coverage.size() < static_cast<size_t>(width) * rows)
        return bits;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint8_t* source = glyph.coverage.data() + static_cast<size_t>(rows - 1 - row) * width;
        GLubyte* target = bits.data() + static_cast<size_t>(row) * row_bytes;
        for (uint32_t column = 0; column < width; ++column)
            if (source[column] >= 128)
                target[column / 8] |= static_cast<GLubyte>(0x80u >> (column % 8));
    }
    return bits;
}

} // namespace gl_font_detail

font::font(const std::string& face_name, int32_t height, int32_t weight, bool flipped)
    : texture_rectangle(true), face_name_(face_name), height_(height), weight_(weight), flipped_glyphs_(flipped)
{
}

font::~font()
{
    // The lists live in a context; without one current they go with the context.
    if (gl_context::current_native_context() != nullptr)
        release_lists();
}

void font::release_lists()
{
    if (list_base_ != 0)
        glDeleteLists(list_base_, static_cast<GLsizei>(glyph_count));
    list_base_ = 0;
}

void font::wglUseFontBitmaps(bitmap_font& record)
{
    // The design asked for the window's device context; here, a current GL context.
    const context_handle hDC = gl_context::current_native_context();
    if (!VESK_ASSERT(hDC != 0))
        return;
    const std::shared_ptr<bitmap_font_source> source = bitmap_font_source::installed();
    std::vector<bitmap_glyph> glyphs;
    if (!source ||
        !source->render_glyphs(record.face_name, record.height, record.weight, bitmap_font::first_char,
                               bitmap_font::char_count, glyphs) ||
        glyphs.size() != bitmap_font::char_count) {
        std::cout << "vesk::gl::font::wglUseFontBitmaps : error!!!" << std::endl;
        VESK_ASSERT(0, source ? "the bitmap font source cannot render this face: check the font files"
                              : "no bitmap font source is installed: create the font manager before drawing "
                                "GL fonts");
        return;
    }

    record.list_base = glGenLists(static_cast<GLsizei>(bitmap_font::char_count));
    GLint unpack_buffer = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (uint32_t i = 0; i < bitmap_font::char_count; ++i) {
        const bitmap_glyph& glyph = glyphs[i];
        const std::vector<GLubyte> bits = gl_font_detail::one_bit_rows(glyph);
        const bitmap_glyph_metrics& m = glyph.metrics;
        glNewList(record.list_base + i, GL_COMPILE);
        glBitmap(
            static_cast<GLsizei>(m.black_box_x), static_cast<GLsizei>(m.black_box_y), static_cast<GLfloat>(-m.origin_x),
            static_cast<GLfloat>(static_cast<int32_t>(m.black_box_y) - m.origin_y), static_cast<GLfloat>(m.cell_inc_x),
            static_cast<GLfloat>(m.cell_inc_y), bits.empty() ? nullptr : bits.data());
        glEndList();
    }
    glPopClientAttrib();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack_buffer));
    record.needs_build = false;

    for (uint32_t i = 0; i < bitmap_font::char_count; ++i) {
        const unsigned long result = glyphs[i].loaded ? 0ul : 0xFFFFFFFFul;
        if (VESK_ASSERT(result != (0xFFFFFFFFL)))
            record.glyph_metrics[i] = glyphs[i].metrics;
    }
}

void font::init()
{
    if (!needs_init_)
        return;
    needs_init_ = false;

    std::string characters;
    for (uint32_t c = bitmap_font::first_char; c < bitmap_font::first_char + glyph_count; ++c)
        characters.push_back(static_cast<char>(c));
    bitmap_font record(face_name_, height_, weight_);
    wglUseFontBitmaps(record);

    glyph_metrics_ = std::make_unique<bitmap_glyph_metrics[]>(glyph_count);
    glyph_offsets_ = std::make_unique<int32_t[]>(glyph_count);
    std::copy(record.glyph_metrics.begin(), record.glyph_metrics.end(), glyph_metrics_.get());

    int32_t offset = 0;
    int32_t atlas_width = 0;
    int32_t atlas_height = 0;
    int32_t ascent = 0;
    for (uint32_t k = 0; k < glyph_count; ++k) {
        const bitmap_glyph_metrics& m = glyph_metrics_[k];
        glyph_offsets_[k] = offset;
        offset += m.cell_inc_x;
        atlas_width += m.origin_x + m.cell_inc_x;
        atlas_height = std::max(atlas_height, static_cast<int32_t>(m.black_box_y) + m.origin_y);
        ascent = std::max(ascent, m.origin_y);
    }
    baseline_ = atlas_height - ascent;

    // Without glyphs (no bitmap font could be made) the atlas stays empty and the lists draw nothing
    // visible.
    if (atlas_width > 0 && atlas_height > 0) {
        texture_rectangle target(true);
        framebuffer buffer(0, true);
        target.put_data(atlas_width, atlas_height, nullptr, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
        buffer.bind();
        buffer.attach(target, 0);
        buffer.push_viewport(0, 0, atlas_width, atlas_height);

        // The whole atlas must be rendered: the scissor test goes off through the scissor state, which
        // keeps its stored rectangle and flag, and comes back as it was.
        scissor_rectangle scissor;
        bool scissor_enabled = false;
        scissor_state::instance()->get(scissor, scissor_enabled);
        scissor_state::instance()->set_enabled(false);
        GLfloat clear_colour[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);

        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, atlas_width, 0, atlas_height, -100, 100);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glColor4f(1, 1, 1, 1);
        record.draw(0, static_cast<float>(baseline_), characters);

        std::cout << "Font_GL readback prepare: " << atlas_width << " x " << atlas_height << std::endl;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        picture::picture<uint8_t, 3> pixels;
        read_pixels_to_picture(0, 0, atlas_width, atlas_height, pixels, GL_BGR);
        std::vector<uint8_t> rgba(static_cast<size_t>(atlas_width) * static_cast<size_t>(atlas_height) * 4);
        const uint8_t* source = pixels.data();
        for (size_t i = 0; i < rgba.size() / 4; ++i) {
            const uint8_t coverage = source[i * 3];
            rgba[i * 4] = coverage;
            rgba[i * 4 + 1] = coverage;
            rgba[i * 4 + 2] = coverage;
            rgba[i * 4 + 3] = coverage;
        }
        put_data(atlas_width, atlas_height, rgba.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE);

        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        buffer.pop_viewport();
        buffer.unbind();
        glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
        scissor_state::instance()->set_enabled(scissor_enabled);
    }

    if (!record.needs_build)
        glDeleteLists(record.list_base, static_cast<GLsizei>(glyph_count));
    list_base_ = glGenLists(static_cast<GLsizei>(glyph_count));
    const float h = static_cast<float>(atlas_height);
    for (uint32_t j = 0; j < glyph_count; ++j) {
        const bitmap_glyph_metrics& m = glyph_metrics_[j];
        const float x0 = static_cast<float>(m.origin_x);
        const float x1 = x0 + static_cast<float>(m.black_box_x);
        const float s0 = static_cast<float>(glyph_offsets_[j]) + x0;
        const float s1 = static_cast<float>(glyph_offsets_[j]) + x1;
        glNewList(list_base_ + j, GL_COMPILE);
        glBegin(GL_QUADS);
        if (!flipped_glyphs_) {
            glTexCoord2f(s0, 0);
            glVertex2f(x0, 0);
            glTexCoord2f(s1, 0);
            glVertex2f(x1, 0);
            glTexCoord2f(s1, h);
            glVertex2f(x1, h);
            glTexCoord2f(s0, h);
            glVertex2f(x0, h);
        } else {
            glTexCoord2f(s0, h);
            glVertex2f(x0, 0);
            glTexCoord2f(s1, h);
            glVertex2f(x1, 0);
            glTexCoord2f(s1, 0);
            glVertex2f(x1, h);
            glTexCoord2f(s0, 0);
            glVertex2f(x0, h);
        }
        glEnd();
        glTranslatef(static_cast<float>(m.cell_inc_x), 0, 0);
        glEndList();
    }
    std::cout << "Font_GL : initialized" << std::endl;
}

void font::draw_text(float x, float y, const std::string& text)
{
    if (needs_init_)
        init();
    std::vector<GLubyte> codes;
    codes.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= bitmap_font::first_char && code < bitmap_font::first_char + glyph_count)
            codes.push_back(code);
    }
    glPushMatrix();
    glEnable(GL_TEXTURE_RECTANGLE);
    if (is_valid())
        bind();
    glTranslatef(static_cast<float>(static_cast<int32_t>(x)), static_cast<float>(static_cast<int32_t>(y) - baseline_),
                 0);
    glListBase(list_base_ - bitmap_font::first_char);
    glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
    glPopMatrix();
}

uint32_t font::text_width(const std::string& text) const
{
    if (!glyph_metrics_)
        return 0;
    uint32_t width = 0;
    for (const char c : text) {
        const auto code = static_cast<signed char>(c);
        if (code > 31)
            width +=
                static_cast<uint32_t>(glyph_metrics_[static_cast<uint32_t>(code) - bitmap_font::first_char].cell_inc_x);
    }
    return width;
}

void font::set_size(int32_t height)
{
    if (height == height_)
        return;
    height_ = height;
    if (needs_init_)
        return;
    release_lists();
    reset();
    glyph_metrics_.reset();
    glyph_offsets_.reset();
    needs_init_ = true;
}

} // namespace vesk::gl
