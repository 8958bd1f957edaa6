// The interface's draw pass over a workspace of 50 widgets holding 2,000 skinned buttons beside a raw GL
// draw of the same 2,000 textured quads (same rectangles, one rectangle texture, blending on): one draw call
// per quad as the interface issues one per item, and one batched call as the floor. The interface's runs
// report what its batch drew per frame (runs, draw calls, quads by kind). Each iteration ends
// with glFinish, so the times include the rasterisation. Needs an X display (Xvfb): the context comes from
// the engine's window layer. The skin is read from <program folder>/../products/skin (VESK_SKINS_DIR
// overrides it).

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/draw_batch.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include "bench/support/raw_quads.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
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
    const ui::draw_batch::statistics before = ui::draw_batch::instance().counts();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    const ui::draw_batch::statistics after = ui::draw_batch::instance().counts();
    state.SetItemsProcessed(state.iterations() * item_count);
    // Per frame: the batch's runs (one per flush that drew), its draw calls and the quads it drew by kind.
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["runs"] = double(after.runs - before.runs) / frames;
    state.counters["calls"] = double(after.draw_calls - before.draw_calls) / frames;
    state.counters["textured"] = double(after.textured_quads - before.textured_quads) / frames;
    state.counters["flat"] = double(after.flat_quads - before.flat_quads) / frames;
    state.counters["glyphs"] = double(after.glyph_quads - before.glyph_quads) / frames;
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
    std::vector<bench_support::quad_rect> quads;
    for (const rect& r : item_rects())
        quads.push_back({r.x, r.y, r.w, r.h});
    bench_support::run_raw_textured_quads(state, quads, item_w, item_h, setup().framebuffer, surface_width,
                                          surface_height, state.range(0) != 0);
}
BENCHMARK(bm_raw_textured_quads)->Arg(1)->Arg(0)->ArgName("per_quad")->Unit(benchmark::kMicrosecond);

} // namespace bench_vglui

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* mine : {"bm_interface_draw/cache:0", "bm_interface_draw/cache:1", "bm_interface_draw/cache:2"}) {
        reporter.print_ratio(mine, "bm_raw_textured_quads/per_quad:1", "raw textured quads, one draw call per quad");
        reporter.print_ratio(mine, "bm_raw_textured_quads/per_quad:0", "raw textured quads, one batched draw call");
    }
    if (!bench_vglui::setup().skinned)
        std::printf("note: no skin was found (%s): the buttons drew without their pictures\n",
                    bench_vglui::skin_folder().c_str());
    benchmark::Shutdown();
    return 0;
}
