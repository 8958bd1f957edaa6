#include "bench/support/raw_quads.h"

#include <algorithm>
#include <cstdint>

namespace bench_support {

namespace {

// Pixel coordinates, y downwards, on the framebuffer, with fixed-function state; undone by end_pixel_pass.
void begin_pixel_pass(GLuint framebuffer, int surface_width, int surface_height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, surface_width, surface_height);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, surface_width, surface_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void end_pixel_pass()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Fills the rectangle texture with linear filtering from the given texels.
void fill_rectangle_texture(GLuint texture, GLint internal_format, int width, int height, GLenum format,
                            const std::vector<uint8_t>& texels)
{
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, internal_format, width, height, 0, format, GL_UNSIGNED_BYTE, texels.data());
}

// An opaque RGBA picture of width x height, as a widget's skin would be.
std::vector<uint8_t> picture_texels(int width, int height)
{
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = uint8_t(i * 7);
        texels[i + 1] = 128;
        texels[i + 2] = uint8_t(255 - i);
        texels[i + 3] = 255;
    }
    return texels;
}

} // namespace

void run_raw_textured_quads(benchmark::State& state, const std::vector<quad_rect>& quads, int texture_w, int texture_h,
                            GLuint framebuffer, int surface_width, int surface_height, bool per_quad)
{
    const int quad_count = int(quads.size());
    begin_pixel_pass(framebuffer, surface_width, surface_height);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    fill_rectangle_texture(texture, GL_RGBA8, texture_w, texture_h, GL_RGBA, picture_texels(texture_w, texture_h));

    // x, y, s, t per corner; two triangles per quad.
    std::vector<float> vertices;
    vertices.reserve(size_t(quad_count) * 6 * 4);
    for (const quad_rect& r : quads) {
        const float corners[4][4] = {{r.x, r.y, 0, 0},
                                     {r.x + r.w, r.y, float(texture_w), 0},
                                     {r.x + r.w, r.y + r.h, float(texture_w), float(texture_h)},
                                     {r.x, r.y + r.h, 0, float(texture_h)}};
        for (int corner : {0, 1, 2, 0, 2, 3})
            vertices.insert(vertices.end(), corners[corner], corners[corner] + 4);
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);

    const auto draw = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), nullptr);
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
        if (per_quad) {
            for (int q = 0; q < quad_count; ++q) {
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                glDrawArrays(GL_TRIANGLES, q * 6, 6);
            }
        } else {
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glDrawArrays(GL_TRIANGLES, 0, quad_count * 6);
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_RECTANGLE);
    };
    // A few draws first, so that the driver has compiled its state before timing starts.
    for (int i = 0; i < 10; ++i)
        draw();
    glFinish();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * quad_count);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
    end_pixel_pass();
}

void run_raw_mixed_quads(benchmark::State& state, const std::vector<quad_rect>& rects, const quad_counts& counts,
                         int texture_w, int texture_h, GLuint framebuffer, int surface_width, int surface_height)
{
    if (rects.empty()) {
        state.SkipWithError("no rectangles to draw over");
        return;
    }
    begin_pixel_pass(framebuffer, surface_width, surface_height);

    // A picture and a glyph atlas of 16 x 16 cells of 7 x 11.
    constexpr int cell_w = 7, cell_h = 11, atlas_w = 16 * cell_w, atlas_h = 16 * cell_h;
    std::vector<uint8_t> coverage(size_t(atlas_w) * size_t(atlas_h) * 2);
    for (size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = uint8_t((i * 37) & 0xFF);
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    fill_rectangle_texture(textures[0], GL_RGBA8, texture_w, texture_h, GL_RGBA, picture_texels(texture_w, texture_h));
    fill_rectangle_texture(textures[1], GL_LUMINANCE_ALPHA, atlas_w, atlas_h, GL_LUMINANCE_ALPHA, coverage);

    // x, y, s, t per corner, two triangles per quad: the textured quads, then the flat ones, then the glyphs.
    std::vector<float> vertices;
    const auto add = [&](float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
        const float corners[4][4] = {{x, y, s0, t0}, {x + w, y, s1, t0}, {x + w, y + h, s1, t1}, {x, y + h, s0, t1}};
        for (int corner : {0, 1, 2, 0, 2, 3})
            vertices.insert(vertices.end(), corners[corner], corners[corner] + 4);
    };
    const size_t n = rects.size();
    for (int q = 0; q < counts.textured; ++q) {
        const quad_rect& r = rects[size_t(q) % n];
        add(r.x, r.y, r.w, r.h, 0, 0, float(texture_w), float(texture_h));
    }
    for (int q = 0; q < counts.flat; ++q) {
        const quad_rect& r = rects[size_t(q) % n];
        add(r.x + 1, r.y + 1, r.w - 2, r.h - 2, 0, 0, 0, 0);
    }
    // The glyphs of a rectangle in a row along it, as many per rectangle as the count asks on average.
    const int per_rect = std::max(1, int((size_t(counts.glyph) + n - 1) / n));
    for (int q = 0; q < counts.glyph; ++q) {
        const quad_rect& r = rects[size_t(q / per_rect) % n];
        const int k = q % per_rect;
        const float s = float((q % 256) % 16 * cell_w), t = float((q % 256) / 16 * cell_h);
        add(r.x + 2 + float(k * cell_w) * 0.5f, r.y + 3, cell_w, cell_h, s, t, s + cell_w, t + cell_h);
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);

    const auto draw = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), nullptr);
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, textures[0]);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDrawArrays(GL_TRIANGLES, 0, counts.textured * 6);
        glDisable(GL_TEXTURE_RECTANGLE);
        glColor4f(0.3f, 0.3f, 0.3f, 1.0f);
        glDrawArrays(GL_TRIANGLES, counts.textured * 6, counts.flat * 6);
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, textures[1]);
        glColor4f(0.9f, 0.9f, 0.9f, 1.0f);
        glDrawArrays(GL_TRIANGLES, (counts.textured + counts.flat) * 6, counts.glyph * 6);
        glDisable(GL_TEXTURE_RECTANGLE);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_BLEND);
    };
    for (int i = 0; i < 10; ++i)
        draw();
    glFinish();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(counts.textured + counts.flat + counts.glyph));
    state.counters["quads"] = double(counts.textured + counts.flat + counts.glyph);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(2, textures);
    end_pixel_pass();
}

} // namespace bench_support
