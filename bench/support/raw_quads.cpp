#include "bench/support/raw_quads.h"

#include <cstdint>

namespace bench_support {

void run_raw_textured_quads(benchmark::State& state, const std::vector<quad_rect>& quads, int texture_w,
                            int texture_h, GLuint framebuffer, int surface_width, int surface_height, bool per_quad)
{
    const int quad_count = int(quads.size());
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

    std::vector<uint8_t> texels(size_t(texture_w) * size_t(texture_h) * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = uint8_t(i * 7);
        texels[i + 1] = 128;
        texels[i + 2] = uint8_t(255 - i);
        texels[i + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, texture_w, texture_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());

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
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace bench_support
