// Texture upload and read-back bandwidth through the texture layer (texture_rectangle::put_data,
// texture_pbo, framebuffer + read_pixels, gl_pbo) beside the same transfers in raw GL (glTexSubImage2D,
// a mapped pixel-unpack buffer, glReadPixels, a pack-buffer ring) and beside memcpy of the same bytes.
// One 1920 x 1080 RGBA8 frame per iteration; each iteration ends with glFinish, so the times include the
// transfer. Target: the layer within 10% of raw GL. llvmpipe works on threads of its own, so each transfer
// is judged by the main thread's CPU time as well as by wall time, and both ratios are reported, from the
// medians of the repetitions. Needs an X display (Xvfb): the context comes from the engine's window layer.

#include <GL/glew.h>

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/pixel_buffer_ring.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture_pbo.h"
#include "vesk/gl/texture_read_back.h"
#include "vesk/gl/texture_rectangle.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int frame_width = 1920;
constexpr int frame_height = 1080;
constexpr size_t frame_bytes = size_t{frame_width} * frame_height * 4;

const std::vector<uint8_t>& source_frame()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(frame_bytes);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        return b;
    }();
    return bytes;
}

// The hidden window with its context, current on the benchmark thread for the whole program.
struct gl_setup {
    std::unique_ptr<vesk::gl::gl_window> window;
    bool ready = false;

    gl_setup()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        window = std::make_unique<vesk::gl::gl_window>("bench_gl_texture", 0, 0, 64, 64, vesk::gl::ws_popup, false);
        ready = window->is_created() && window->create(false, vesk::gl::context_type_default, true);
    }
};

gl_setup& setup()
{
    static gl_setup* s = new gl_setup();
    return *s;
}

bool require_gl(benchmark::State& state)
{
    if (setup().ready)
        return true;
    state.SkipWithError("no GL context: run under an X display (Xvfb :78 & DISPLAY=:78)");
    return false;
}

void count_bytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

// --- Uploads ---

void bm_upload_texture_layer(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    vesk::gl::texture_rectangle tex;
    tex.put_data(frame_width, frame_height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        tex.put_data(frame_width, frame_height, source_frame().data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        glFinish();
    }
    cpu.record(state);
    count_bytes(state);
}

void bm_upload_raw_gl(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, frame_width, frame_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_RECTANGLE, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE,
                        source_frame().data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glFinish();
    }
    cpu.record(state);
    glDeleteTextures(1, &name);
    count_bytes(state);
}

void bm_upload_texture_pbo(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    vesk::gl::texture_pbo ring;
    ring.init(frame_width, frame_height, static_cast<int32_t>(frame_bytes), GL_RGBA8);
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        void* memory = ring.get_write_buffer();
        std::memcpy(memory, source_frame().data(), frame_bytes);
        ring.release_write_buffer();
        ring.put_data(frame_width, frame_height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        glFinish();
    }
    cpu.record(state);
    count_bytes(state);
}

void bm_upload_raw_pbo(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    GLuint buffers[3] = {0, 0, 0};
    GLuint textures[3] = {0, 0, 0};
    glGenBuffers(3, buffers);
    glGenTextures(3, textures);
    for (int i = 0; i < 3; ++i) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[i]);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(frame_bytes), nullptr, GL_STREAM_DRAW);
        glBindTexture(GL_TEXTURE_RECTANGLE, textures[i]);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, frame_width, frame_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    int current = 0;
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        current = (current + 1) % 3;
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[current]);
        void* memory = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        std::memcpy(memory, source_frame().data(), frame_bytes);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glBindTexture(GL_TEXTURE_RECTANGLE, textures[current]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glFinish();
    }
    cpu.record(state);
    glDeleteBuffers(3, buffers);
    glDeleteTextures(3, textures);
    count_bytes(state);
}

// --- Read-backs ---

void bm_read_texture_layer(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    vesk::gl::texture_rectangle tex;
    tex.put_data(frame_width, frame_height, source_frame().data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    vesk::gl::framebuffer target(0, true);
    std::vector<uint8_t> destination(frame_bytes);
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        target.bind();
        target.attach(tex, 0);
        vesk::gl::read_pixels(0, 0, frame_width, frame_height, destination.data(), GL_RGBA, GL_UNSIGNED_BYTE);
        target.unbind();
        glFinish();
    }
    cpu.record(state);
    benchmark::DoNotOptimize(destination.data());
    count_bytes(state);
}

void bm_read_raw_gl(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    GLuint name = 0, fbo = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, frame_width, frame_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 source_frame().data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glGenFramebuffers(1, &fbo);
    std::vector<uint8_t> destination(frame_bytes);
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, name, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, destination.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
    }
    cpu.record(state);
    benchmark::DoNotOptimize(destination.data());
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &name);
    count_bytes(state);
}

void bm_read_gl_pbo(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    vesk::gl::texture_rectangle tex;
    tex.put_data(frame_width, frame_height, source_frame().data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    vesk::gl::framebuffer target(0, true);
    std::shared_ptr<vesk::gl::gl_pbo> ring =
        vesk::gl::gl_pbo::create(static_cast<int32_t>(frame_bytes), GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
    std::vector<uint8_t> destination(frame_bytes);
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        target.bind();
        target.attach(tex, 0);
        ring->bind();
        vesk::gl::read_pixels(0, 0, frame_width, frame_height, nullptr, GL_RGBA, GL_UNSIGNED_BYTE);
        ring->unbind();
        target.unbind();
        ring->next();
        const void* pixels = vesk::gl::gl_pbo::map_current(ring, GL_READ_ONLY);
        std::memcpy(destination.data(), pixels, frame_bytes);
        ring->unmap();
        glFinish();
    }
    cpu.record(state);
    benchmark::DoNotOptimize(destination.data());
    count_bytes(state);
}

void bm_read_raw_pbo(benchmark::State& state)
{
    if (!require_gl(state))
        return;
    GLuint name = 0, fbo = 0, buffers[2] = {0, 0};
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, frame_width, frame_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 source_frame().data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glGenFramebuffers(1, &fbo);
    glGenBuffers(2, buffers);
    for (const GLuint buffer : buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(frame_bytes), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    std::vector<uint8_t> destination(frame_bytes);
    int current = 0;
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, name, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[current]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        current = (current + 1) % 2;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[current]);
        const void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
        std::memcpy(destination.data(), pixels, frame_bytes);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glFinish();
    }
    cpu.record(state);
    benchmark::DoNotOptimize(destination.data());
    glDeleteBuffers(2, buffers);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &name);
    count_bytes(state);
}

void bm_memcpy(benchmark::State& state)
{
    std::vector<uint8_t> destination(frame_bytes);
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        std::memcpy(destination.data(), source_frame().data(), frame_bytes);
        benchmark::ClobberMemory();
    }
    cpu.record(state);
    benchmark::DoNotOptimize(destination.data());
    count_bytes(state);
}

#define VESK_GL_TEXTURE_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5)

VESK_GL_TEXTURE_BENCH(bm_upload_texture_layer);
VESK_GL_TEXTURE_BENCH(bm_upload_raw_gl);
VESK_GL_TEXTURE_BENCH(bm_upload_texture_pbo);
VESK_GL_TEXTURE_BENCH(bm_upload_raw_pbo);
VESK_GL_TEXTURE_BENCH(bm_read_texture_layer);
VESK_GL_TEXTURE_BENCH(bm_read_raw_gl);
VESK_GL_TEXTURE_BENCH(bm_read_gl_pbo);
VESK_GL_TEXTURE_BENCH(bm_read_raw_pbo);
VESK_GL_TEXTURE_BENCH(bm_memcpy);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    reporter.show_aggregates_only(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using bench_support::measure;
    const struct {
        const char* label;
        const char* ours;
        const char* peer;
    } pairs[] = {
        {"upload, put_data / glTexSubImage2D", "bm_upload_texture_layer", "bm_upload_raw_gl"},
        {"upload, texture_pbo / raw mapped unpack buffer", "bm_upload_texture_pbo", "bm_upload_raw_pbo"},
        {"read-back, framebuffer + read_pixels / glReadPixels", "bm_read_texture_layer", "bm_read_raw_gl"},
        {"read-back, gl_pbo ring / raw pack-buffer ring", "bm_read_gl_pbo", "bm_read_raw_pbo"},
    };
    for (const auto& pair : pairs) {
        for (const auto& [what, name] :
             {std::pair{measure::real_time, "real time"}, std::pair{measure::main_thread_cpu, "main-thread CPU"}})
            reporter.compare(std::string("1920x1080 RGBA8 ") + pair.label + ", " + name, pair.ours, pair.peer, what,
                             bench_support::ratio_of::ours_over_peer, bench_support::at_most(1.10));
        const double copy = reporter.median("bm_memcpy", measure::real_time);
        const double ours = reporter.median(pair.ours, measure::real_time);
        if (copy > 0 && ours > 0)
            std::printf("  layer / memcpy of the same bytes, real time: %.2f\n", ours / copy);
    }
    if (setup().ready) {
        vesk::gl::tex_manager::instance()->flush_recycled();
        vesk::gl::tex_manager::instance()->gc_release();
    }
    return 0;
}
