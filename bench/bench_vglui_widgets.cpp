// One panel of 500 mixed standard widgets (buttons, captions, toggles, check boxes, sliders, timecode
// sliders, pan-zoom sliders, combos, editable fields, 2D sliders; 50 of each) laid out on a grid: each
// frame lays the panel out again and draws the interface, beside a raw GL draw of 500 textured quads over
// the same rectangles (one rectangle texture, blending on), one draw call per quad and one for all, and
// beside a raw draw of as many textured, flat and glyph quads as a frame hands to the interface's batch
// (counted from the batch), one draw call per kind. Each
// iteration ends with glFinish, so the times include the rasterisation. Needs an X display (Xvfb): the
// context comes from the engine's window layer. The skin is read from <program folder>/../products/skin
// (VESK_SKINS_DIR overrides it).

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/draw_batch.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include "bench/support/raw_quads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench_vglui_widgets {

namespace ui = vesk::vglui;

constexpr int surface_width = 1280;
constexpr int surface_height = 1024;
constexpr int widget_count = 500;
constexpr int kind_count = 10;
constexpr int cell_w = 56;
constexpr int cell_h = 22;
constexpr int warm_up_draws = 10;

struct rect {
    float x, y, w, h;
};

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
    // The widgets' rectangles as the panel lays them out, and the quads one frame of them hands to the
    // interface's batch, for the raw draws.
    std::vector<rect> rects;
    bench_support::quad_counts counts;

    gl_setup()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        window = std::make_unique<vesk::gl::gl_window>("bench_vglui_widgets", 0, 0, 64, 64, vesk::gl::ws_popup, false);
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

ui::item* make_widget(int index)
{
    const int32_t id = 10000 + index;
    std::string name = "w";
    name += std::to_string(index);
    switch (index % kind_count) {
    case 0: return new ui::button(name, id);
    case 1: return new ui::label(name, id);
    case 2: return new ui::toggle(name, id, index % 4 == 2);
    case 3: return new ui::check_box(name, id, index % 4 == 3);
    case 4: return new ui::slider(name, id, double(index % 100), 0.0, 100.0);
    case 5: return new ui::slider_ltc(name, id, double(index * 25), 0.0, 90000.0);
    case 6: return new ui::pan_zoom_slider(id, 20.0, 60.0, 0.0, 100.0);
    case 7: {
        auto* choice = new ui::combo(name, id);
        choice->insert_item({"one", 1});
        choice->insert_item({"two", 2});
        choice->set_selected_index(index % 2);
        return choice;
    }
    case 8: {
        auto* field = new ui::label(std::to_string(index), id);
        field->set_editable(true);
        field->set_text_mode(ui::text_expression);
        return field;
    }
    default: return new ui::slider_2d(name, id, {0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0});
    }
}

// The panel: one fixed widget over the whole surface without a title bar, the 500 widgets on its grid.
ui::widget* build_panel(ui::vglui_interface& interface)
{
    auto* panel = new ui::widget("panel", 1000, true, false, true, {0, 0});
    panel->set_size(surface_width, surface_height);
    panel->set_layout(ui::layout_grid);
    panel->set_margin(4);
    panel->set_item_spacing(2);
    for (int i = 0; i < widget_count; ++i) {
        ui::item* child = make_widget(i);
        panel->insert_item(child);
        child->set_size(cell_w, cell_h);
        child->set_position_policy(ui::policy_layout);
    }
    interface.add_container(panel);
    panel->set_alpha(1.0f);
    panel->compute_layout();
    return panel;
}

void start_interface(ui::vglui_interface*& interface)
{
    interface = ui::vglui_interface::instance();
    ui::item_host::install(interface);
    interface->resize(surface_width, surface_height);
    interface->reload_skin(skin_folder());
    setup().skinned = interface->skin_texture(ui::style_button, 1) != nullptr;
}

void stop_interface()
{
    ui::vglui_interface::destroy();
    ui::item_host::install(nullptr);
}

// The quads of one frame by kind, as the batch counted them.
bench_support::quad_counts frame_counts(const ui::draw_batch::statistics& before,
                                        const ui::draw_batch::statistics& after)
{
    return {int(after.textured_quads - before.textured_quads), int(after.flat_quads - before.flat_quads),
            int(after.glyph_quads - before.glyph_quads)};
}

// The laid-out rectangles and the quads of a frame (built once through a panel of its own, drawn with the
// batch on, when a raw draw runs first).
const std::vector<rect>& widget_rects()
{
    if (!setup().rects.empty())
        return setup().rects;
    ui::vglui_interface* interface = nullptr;
    start_interface(interface);
    ui::widget* panel = build_panel(*interface);
    for (const ui::item* child : panel->items()) {
        const ui::point at = child->global_position();
        setup().rects.push_back({float(at.x), float(at.y), float(child->width()), float(child->height())});
    }
    glBindFramebuffer(GL_FRAMEBUFFER, setup().framebuffer);
    glViewport(0, 0, surface_width, surface_height);
    ui::draw_batch::instance().set_enabled(true);
    for (int i = 0; i < warm_up_draws; ++i)
        interface->draw();
    const ui::draw_batch::statistics before = ui::draw_batch::instance().counts();
    interface->draw();
    setup().counts = frame_counts(before, ui::draw_batch::instance().counts());
    glFinish();
    stop_interface();
    return setup().rects;
}

void bm_widgets_layout_and_draw(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :91 &)");
        return;
    }
    widget_rects();
    // batch 0: the interface's quad batch switched off (every item draws its own calls), for comparison.
    ui::draw_batch::instance().set_enabled(state.range(0) != 0);
    ui::vglui_interface* interface = nullptr;
    start_interface(interface);
    ui::widget* panel = build_panel(*interface);
    glBindFramebuffer(GL_FRAMEBUFFER, setup().framebuffer);
    glViewport(0, 0, surface_width, surface_height);
    const auto frame = [&] {
        panel->compute_layout();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        interface->draw();
    };
    for (int i = 0; i < warm_up_draws; ++i)
        frame();
    glFinish();
    const ui::draw_batch::statistics before = ui::draw_batch::instance().counts();
    for (auto _ : state) {
        frame();
        glFinish();
    }
    const ui::draw_batch::statistics after = ui::draw_batch::instance().counts();
    state.SetItemsProcessed(state.iterations() * widget_count);
    // Per frame: the batch's runs (one per flush that drew) and the quads it drew by kind.
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["runs"] = double(after.runs - before.runs) / frames;
    state.counters["textured"] = double(after.textured_quads - before.textured_quads) / frames;
    state.counters["flat"] = double(after.flat_quads - before.flat_quads) / frames;
    state.counters["glyphs"] = double(after.glyph_quads - before.glyph_quads) / frames;
    state.counters["skinned"] = setup().skinned ? 1 : 0;
    stop_interface();
    ui::draw_batch::instance().set_enabled(true);
}
BENCHMARK(bm_widgets_layout_and_draw)->Arg(1)->Arg(0)->ArgName("batch")->Unit(benchmark::kMicrosecond);

// The widgets' rectangles as the raw peers' quads.
std::vector<bench_support::quad_rect> widget_quads()
{
    std::vector<bench_support::quad_rect> quads;
    for (const rect& r : widget_rects())
        quads.push_back({r.x, r.y, r.w, r.h});
    return quads;
}

// The raw peer: a rectangle texture of a cell's size, the quads in a buffer filled once, texturing and
// blending as the interface draws; per_quad selects one draw call per quad or one for all.
void bm_raw_textured_quads(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :91 &)");
        return;
    }
    const std::vector<bench_support::quad_rect> quads = widget_quads();
    bench_support::run_raw_textured_quads(state, quads, cell_w, cell_h, setup().framebuffer, surface_width,
                                          surface_height, state.range(0) != 0);
}
BENCHMARK(bm_raw_textured_quads)->Arg(1)->Arg(0)->ArgName("per_quad")->Unit(benchmark::kMicrosecond);

// The raw peer of the batched frame: as many textured, flat and glyph quads as one frame of the widgets
// hands to the batch, over the same rectangles, one draw call per kind from a buffer filled once.
void bm_raw_widget_quads(benchmark::State& state)
{
    if (!setup().ready) {
        state.SkipWithError("no GL context (set DISPLAY, e.g. Xvfb :91 &)");
        return;
    }
    const std::vector<bench_support::quad_rect> quads = widget_quads();
    bench_support::run_raw_mixed_quads(state, quads, setup().counts, cell_w, cell_h, setup().framebuffer, surface_width,
                                       surface_height);
}
BENCHMARK(bm_raw_widget_quads)->Unit(benchmark::kMicrosecond);

} // namespace bench_vglui_widgets

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* mine : {"bm_widgets_layout_and_draw/batch:1", "bm_widgets_layout_and_draw/batch:0"}) {
        reporter.print_ratio(mine, "bm_raw_widget_quads",
                             "raw textured, flat and glyph quads of a frame, one draw call per kind");
        reporter.print_ratio(mine, "bm_raw_textured_quads/per_quad:1", "raw textured quads, one draw call per quad");
        reporter.print_ratio(mine, "bm_raw_textured_quads/per_quad:0", "raw textured quads, one batched draw call");
    }
    if (!bench_vglui_widgets::setup().skinned)
        std::printf("note: no skin was found (%s): the widgets drew without their pictures\n",
                    bench_vglui_widgets::skin_folder().c_str());
    benchmark::Shutdown();
    return 0;
}
