// The streamed draw (GFX::draw_vertex_array) of 10,000 small quads beside raw vertex-buffer draws of the
// same quads: one from a buffer filled once, one that refills its buffer every frame as the streamed
// draw must. Each iteration ends with glFinish, so the times include the rasterisation. llvmpipe rasterises
// on threads of its own, so each draw is judged by the main thread's CPU time as well as by wall time, and
// both ratios are reported. Needs an X display (Xvfb): the context comes from the engine's window layer.

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using vesk::gl::gl_vertex_v2f;

constexpr int quad_count = 10000;
constexpr int target_size = 512;
// Untimed draws before each measurement: the driver's first draws of a path grow its buffers.
constexpr int warm_up_draws = 10;

void raw_client_draw(const std::vector<gl_vertex_v2f>& vertices)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(gl_vertex_v2f), vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Two triangles per 2x2-pixel quad, scattered over the target with a fixed seed.
const std::vector<gl_vertex_v2f>& quads()
{
    static const std::vector<gl_vertex_v2f> vertices = [] {
        std::vector<gl_vertex_v2f> v;
        v.reserve(quad_count * 6);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(0.0f, target_size - 2.0f);
        for (int i = 0; i < quad_count; ++i) {
            const float x = position(random), y = position(random);
            const gl_vertex_v2f a{x, y}, b{x + 2, y}, c{x + 2, y + 2}, d{x, y + 2};
            for (const gl_vertex_v2f& corner : {a, b, c, a, c, d})
                v.push_back(corner);
        }
        return v;
    }();
    return vertices;
}

// A window with a context, an off-screen target and a pixel projection, for the whole program.
struct gl_setup {
    std::unique_ptr<vesk::gl::gl_window> window;
    GLuint framebuffer = 0, colour = 0;
    bool ready = false;

    gl_setup()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        window = std::make_unique<vesk::gl::gl_window>("bench_gl_draw", 0, 0, 64, 64, vesk::gl::ws_popup, false);
        if (!window->is_created() || !window->create(false, vesk::gl::context_type_default, true))
            return;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, target_size, target_size);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, target_size, target_size);
        vesk::gl::engine::instance()->push_ortho(0, target_size, 0, target_size, -1, 1);
        glColor4f(1, 1, 1, 1);
    }
};

gl_setup& setup()
{
    static gl_setup* instance = new gl_setup();
    return *instance;
}

void bm_raw_vbo_draw(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :79 &)");
        return;
    }
    const auto& vertices = quads();
    const bool refill = state.range(0) != 0;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(gl_vertex_v2f));
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto draw = [&] {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        if (refill)
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(gl_vertex_v2f), nullptr);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    };
    for (int i = 0; i < warm_up_draws; ++i)
        draw();
    glFinish();
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        draw();
        glFinish();
    }
    cpu.record(state);
    glDeleteBuffers(1, &buffer);
    state.SetItemsProcessed(state.iterations() * quad_count);
}
BENCHMARK(bm_raw_vbo_draw)->Arg(0)->Arg(1)->ArgName("refill")->Unit(benchmark::kMicrosecond);

// The same draw from client memory with no copy of ours: what the driver's client-array path costs alone.
void bm_raw_client_array_draw(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :79 &)");
        return;
    }
    const auto& vertices = quads();
    for (int i = 0; i < warm_up_draws; ++i)
        raw_client_draw(vertices);
    glFinish();
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        raw_client_draw(vertices);
        glFinish();
    }
    cpu.record(state);
    state.SetItemsProcessed(state.iterations() * quad_count);
}
BENCHMARK(bm_raw_client_array_draw)->Unit(benchmark::kMicrosecond);

void bm_streamed_draw(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :79 &)");
        return;
    }
    const auto& vertices = quads();
    for (int i = 0; i < warm_up_draws; ++i)
        vesk::gl::GFX::draw_vertex_array(vertices, GL_TRIANGLES);
    glFinish();
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        vesk::gl::GFX::draw_vertex_array(vertices, GL_TRIANGLES);
        glFinish();
    }
    cpu.record(state);
    state.SetItemsProcessed(state.iterations() * quad_count);
}
BENCHMARK(bm_streamed_draw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* peer, const char* label) {
        using bench_support::measure;
        for (const auto& [what, name] :
             {std::pair{measure::real_time, "real time"}, std::pair{measure::main_thread_cpu, "main-thread CPU"}})
            reporter.compare(std::string("streamed draw / ") + label + ", " + name, "bm_streamed_draw", peer, what,
                             bench_support::ratio_of::ours_over_peer, bench_support::at_most(1.2));
    };
    ratio("bm_raw_vbo_draw/refill:0", "raw VBO draw, buffer filled once");
    ratio("bm_raw_vbo_draw/refill:1", "raw VBO draw, buffer refilled per frame");
    ratio("bm_raw_client_array_draw", "raw client-array draw");
    benchmark::Shutdown();
    return 0;
}
