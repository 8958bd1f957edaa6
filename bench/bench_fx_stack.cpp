// An effect stack of N pass-through effects (N = 1, 4, 16) drawing a 1920x1080 picture, beside N raw draws
// ping-ponging the same picture between two textures of one framebuffer, in the same run and context. Each
// member draws its input over the unit square with fixed-function texturing, exactly the raw draw, so the
// ratio is what the stack adds: its bookkeeping per member (inputs, time, viewport, colours, the texture
// swap) and its lock. Each iteration ends with glFinish, so the times include the rasterisation; llvmpipe
// rasterises on threads of its own, so the main thread's CPU time is reported too. Needs an X display (Xvfb).

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/stack_fx.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int warm_up_frames = 3;

// Input 0 over the unit square, nothing else.
class pass_through_fx : public vesk::media::fx::light_fx {
public:
    pass_through_fx() : light_fx("pass through", "pass_through_fx", 1) {}
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t, int32_t) override
    {
        if (inputs.empty() || !inputs[0].is_valid())
            return;
        inputs[0].draw(0.0f, 0.0f, 1.0f, 1.0f);
    }
};

// The draw of texture_rectangle::draw's client-array path, written out with plain GL.
void raw_draw(GLuint texture)
{
    static const std::array<float, 8> positions = {0, 0, 0, 1, 1, 0, 1, 1};
    static const std::array<float, 8> texcoords = {0, 0, 0, height, width, 0, width, height};
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
}

GLuint raw_texture(const void* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

// The context, the picture (as the stack's input and as the raw draws' first source) and the unit-square
// projection the show draws its layers' effects with.
struct gl_setup {
    std::unique_ptr<vesk::gl::gl_window> window;
    vesk::gl::texture_rectangle picture;
    GLuint raw_picture = 0;
    bool ready = false;

    gl_setup()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        window = std::make_unique<vesk::gl::gl_window>("bench_fx_stack", 0, 0, 64, 64, vesk::gl::ws_popup, false);
        if (!window->is_created() || !window->create(false, vesk::gl::context_type_default, true))
            return;
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>((i * 7) % 251);
        picture.put_data(width, height, pixels.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
        raw_picture = raw_texture(pixels.data());
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        vesk::media::fx::light_fx_factory::instance().register_fx(
            "pass through", [] { return std::make_unique<pass_through_fx>(); }, vesk::media::fx::fx_type_misc);
        ready = true;
    }
};

gl_setup& setup()
{
    static gl_setup* instance = new gl_setup();
    return *instance;
}

void bm_fx_stack(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :79 &)");
        return;
    }
    vesk::media::fx::stack_fx stack;
    for (int64_t i = 0; i < state.range(0); ++i)
        stack.add_fx("pass through");
    stack.set_input(0, setup().picture);
    for (int i = 0; i < warm_up_frames; ++i)
        stack.process(width, height);
    glFinish();
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        stack.process(width, height);
        glFinish();
    }
    cpu.record(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_fx_stack)->Arg(1)->Arg(4)->Arg(16)->ArgName("effects")->Unit(benchmark::kMillisecond);

// N draws: the first reads the picture, each next one the texture the previous draw filled; one framebuffer,
// two textures, each draw cleared first as the stack clears for each member.
void bm_raw_ping_pong(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :79 &)");
        return;
    }
    std::array<GLuint, 2> textures = {raw_texture(nullptr), raw_texture(nullptr)};
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    const auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        GLuint source = setup().raw_picture;
        for (int64_t i = 0; i < state.range(0); ++i) {
            const GLuint target = textures[static_cast<size_t>(i % 2)];
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, target, 0);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            raw_draw(source);
            source = target;
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    };
    for (int i = 0; i < warm_up_frames; ++i)
        frame();
    glFinish();
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        frame();
        glFinish();
    }
    cpu.record(state);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(2, textures.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_raw_ping_pong)->Arg(1)->Arg(4)->Arg(16)->ArgName("draws")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The stack's and the raw repetitions interleave, so a load that changes during the run weighs on both
    // alike (an argument given on the command line still wins).
    std::vector<char*> arguments(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"1", "4", "16"}) {
        using bench_support::measure;
        for (const auto& [what, name] :
             {std::pair{measure::real_time, "real time"}, std::pair{measure::main_thread_cpu, "main-thread CPU"}})
            reporter.compare(std::string("stack of ") + n + " pass-through effects / " + n + " raw ping-pong draws, " +
                                 name,
                             std::string("bm_fx_stack/effects:") + n, std::string("bm_raw_ping_pong/draws:") + n, what,
                             bench_support::ratio_of::ours_over_peer, bench_support::at_most(1.1));
    }
    benchmark::Shutdown();
    return 0;
}
