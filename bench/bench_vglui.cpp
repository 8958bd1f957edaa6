// The interface's draw pass over a workspace of 50 widgets holding 2,000 skinned buttons beside a raw GL
// draw of the same 2,000 textured quads (same rectangles, one rectangle texture, blending on): one draw call
// per quad as the interface issues one per item, and one batched call as the floor. Each iteration ends
// with glFinish, so the times include the rasterisation. Needs an X display (Xvfb): the context comes from
// the engine's window layer. The skin is read from <program folder>/../products/skin (VESK_SKINS_DIR
// overrides it).

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench_vglui {

namespace ui = vesk::vglui;

constexpr int surface_width = 1280;
constexpr int surface_height = 1024;
constexpr int container_count = 50;
constexpr int items_per_container = 40;
constexpr int item_count = container_count * items_per_container;
// Widgets on a 10 x 5 grid of 128 x 200 cells; items on a 4 x 10 grid inside each.
constexpr int cell_w = 128;
constexpr int cell_h = 200;
constexpr int item_w = 28;
constexpr int item_h = 16;
constexpr int item_step_x = 30;
constexpr int item_step_y = 19;
constexpr int warm_up_draws = 10;

struct rect {
    float x, y, w, h;
};

// The item rectangles in surface coordinates, shared by the interface's workspace and the raw draws.
std::vector<rect> item_rects()
{
    std::vector<rect> rects;
    for (int c = 0; c < container_count; ++c) {
        const int cx = (c % 10) * cell_w, cy = (c / 10) * cell_h;
        for (int i = 0; i < items_per_container; ++i)
            rects.push_back({float(cx + 4 + (i % 4) * item_step_x), float(cy + 4 + (i / 4) * item_step_y),
                             float(item_w), float(item_h)});
    }
    return rects;
}

std::string skin_folder()
{
    if (const char* from_env = std::getenv("VESK_SKINS_DIR"); from_env != nullptr && *from_env != '\0')
        return from_env;
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("products/skin") : (program.parent_path() / ".." / "products" / "skin").string();
}

// A window with a context and an off-screen target of the surface's size, for the whole program.
struct gl_setup {
    std::unique_ptr<vesk::gl::gl_window> window;
    GLuint framebuffer = 0, colour = 0;
    bool ready = false;
    bool skinned = false;

    gl_setup()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        window = std::make_unique<vesk::gl::gl_window>("bench_vglui", 0, 0, 64, 64, vesk::gl::ws_popup, false);
        if (!window->is_created() || !window->create(false, vesk::gl::context_type_default, true))
            return;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, surface_width, surface_height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, surface_width, surface_height);
    }
};

gl_setup& setup()
{
    static gl_setup* instance = new gl_setup();
    return *instance;
}

// The workspace: 50 fixed widgets without title bars, 40 buttons each. cache 0: nothing cached (the
// default); 1: every button keeps its geometry between frames (item::set_cache_enabled); 2: the widgets
// cache too.
void build_workspace(ui::vglui_interface& interface, int64_t cache)
{
    const std::vector<rect> rects = item_rects();
    for (int c = 0; c < container_count; ++c) {
        const ui::point at{(c % 10) * cell_w, (c / 10) * cell_h};
        auto* panel = new ui::widget("panel " + std::to_string(c), 1000 + c, true, false, true, at);
        panel->set_size(cell_w, cell_h);
        for (int i = 0; i < items_per_container; ++i) {
            const rect& r = rects[size_t(c * items_per_container + i)];
            // Appended rather than "b" + text: GCC 12 warns falsely (-Wrestrict) on that form in Release.
            std::string name = "b";
            name += std::to_string(i);
            auto* b = new ui::button(name, 10000 + c * items_per_container + i);
            panel->insert_item(b);
            b->set_size(item_w, item_h);
            b->set_position(int32_t(r.x) - at.x, int32_t(r.y) - at.y);
            b->set_cache_enabled(cache >= 1);
        }
        panel->set_cache_enabled(cache >= 2);
        interface.add_container(panel);
        panel->set_alpha(1.0f);
    }
}

void bm_interface_draw(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :91 &)");
        return;
    }
    ui::vglui_interface* interface = ui::vglui_interface::instance();
    ui::item_host::install(interface);
    interface->resize(surface_width, surface_height);
    interface->reload_skin(skin_folder());
    setup().skinned = interface->skin_texture(ui::style_button, 1) != nullptr;
    build_workspace(*interface, state.range(0));
    glBindFramebuffer(GL_FRAMEBUFFER, setup().framebuffer);
    glViewport(0, 0, surface_width, surface_height);
    const auto draw = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        interface->draw();
    };
    for (int i = 0; i < warm_up_draws; ++i)
        draw();
    glFinish();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * item_count);
    state.counters["skinned"] = setup().skinned ? 1 : 0;
    ui::vglui_interface::destroy();
    ui::item_host::install(nullptr);
}
BENCHMARK(bm_interface_draw)->Arg(0)->Arg(1)->Arg(2)->ArgName("cache")->Unit(benchmark::kMicrosecond);

// The raw peer: a rectangle texture of a button's size, the quads in a buffer filled once, texturing and
// blending as the interface draws; per_quad selects one draw call per quad or one for all.
void bm_raw_textured_quads(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :91 &)");
        return;
    }
    const bool per_quad = state.range(0) != 0;
    glBindFramebuffer(GL_FRAMEBUFFER, setup().framebuffer);
    glViewport(0, 0, surface_width, surface_height);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, surface_width, surface_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    std::vector<uint8_t> texels(size_t(item_w) * item_h * 4);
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
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, item_w, item_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

    // x, y, s, t per corner; two triangles per quad.
    std::vector<float> vertices;
    vertices.reserve(size_t(item_count) * 6 * 4);
    for (const rect& r : item_rects()) {
        const float corners[4][4] = {{r.x, r.y, 0, 0},
                                     {r.x + r.w, r.y, float(item_w), 0},
                                     {r.x + r.w, r.y + r.h, float(item_w), float(item_h)},
                                     {r.x, r.y + r.h, 0, float(item_h)}};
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
            for (int q = 0; q < item_count; ++q) {
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                glDrawArrays(GL_TRIANGLES, q * 6, 6);
            }
        } else {
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glDrawArrays(GL_TRIANGLES, 0, item_count * 6);
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_RECTANGLE);
    };
    for (int i = 0; i < warm_up_draws; ++i)
        draw();
    glFinish();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * item_count);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
BENCHMARK(bm_raw_textured_quads)->Arg(1)->Arg(0)->ArgName("per_quad")->Unit(benchmark::kMicrosecond);

// Console output plus the real and CPU time per iteration of every run (the median when repetitions are
// asked for), for the ratios printed at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.iterations > 0 &&
                (median || (run.run_type == Run::RT_Iteration && !times.count(run.run_name.str()))))
                times[run.run_name.str()] = {run.real_accumulated_time / static_cast<double>(run.iterations),
                                             run.cpu_accumulated_time / static_cast<double>(run.iterations)};
        }
    }
    std::map<std::string, std::pair<double, double>> times;
};

} // namespace bench_vglui

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_vglui::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* mine, const char* peer, const char* label) {
        const auto ours = reporter.times.find(mine);
        const auto other = reporter.times.find(peer);
        if (ours != reporter.times.end() && other != reporter.times.end() && other->second.first > 0)
            std::printf("%s / %s: real time %.2f, main-thread CPU time %.2f (target <= 2.00)\n", mine, label,
                        ours->second.first / other->second.first, ours->second.second / other->second.second);
    };
    for (const char* mine : {"bm_interface_draw/cache:0", "bm_interface_draw/cache:1", "bm_interface_draw/cache:2"}) {
        ratio(mine, "bm_raw_textured_quads/per_quad:1", "raw textured quads, one draw call per quad");
        ratio(mine, "bm_raw_textured_quads/per_quad:0", "raw textured quads, one batched draw call");
    }
    if (!bench_vglui::setup().skinned)
        std::printf("note: no skin was found (%s): the buttons drew without their pictures\n",
                    bench_vglui::skin_folder().c_str());
    benchmark::Shutdown();
    return 0;
}
