// One frame of a four-layer 1920x1080 show (Mix, Add at 0.5, Screen at 0.75, Overlay at 0.8, four still
// pictures) through the show's render (show_interface::render: the playback step, each layer's picture, the
// compose pass into the master screen's texture) beside bare GL drawing the same four pictures as textured
// quads into an RGB target of the same size with the same blend states, Overlay with the same background copy
// (glCopyTexSubImage2D) and the same formula program (the transform program of the overlay formula, bound
// through a program pipeline of its own with its uniforms set once). Each iteration ends with glFinish, so
// the times include the rasterisation; both run in one program on one context (llvmpipe under Xvfb). The
// ratio of real time is held against 1.1; the main thread's CPU time is reported beside it.

#include <GL/glew.h>

#include "vesk/core/directory_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/math/vector/vector.h"
#include "vesk/media/fx/transform_fx.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system.h"
#include "vesk/picture/png_io.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/still_picture_player.h"
#include "vesk/show/sub_sequence.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int width = 1920;
constexpr int height = 1080;
// Untimed frames before each measurement (the driver's first draws of a path grow its buffers).
constexpr int warm_up_frames = 5;

struct layer_spec {
    const char* picture;
    int32_t blend_mode;
    float opacity;
};
constexpr std::array<layer_spec, 4> layers = {{
    {"mix.png", 1, 1.0f},
    {"add.png", 2, 0.5f},
    {"screen.png", 9, 0.75f},
    {"overlay.png", 10, 0.8f},
}};

// A smooth picture of its own for each layer (gradients crossing in different directions).
vesk::picture::picture_rgb make_picture(int index)
{
    vesk::picture::picture_rgb picture(width, height);
    uint8_t* data = picture.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = data + (size_t(y) * width + x) * 3;
            pixel[0] = uint8_t((x * (index + 1) / 8 + y / 5) & 0xff);
            pixel[1] = uint8_t((y * (index + 2) / 9) & 0xff);
            pixel[2] = uint8_t(128 + 100 * std::sin((x + y * index) / 90.0));
        }
    return picture;
}

// The context, the pictures on disk and in textures, the show built over them and the bare peer's objects,
// for the whole program.
struct bench_setup {
    std::unique_ptr<vesk::gl::gl_window> window;
    std::string folder;
    std::unique_ptr<vesk::media::media_system> media;
    std::unique_ptr<vesk::show::show_interface> show;
    std::string failure;

    // The bare peer.
    GLuint framebuffer = 0, target = 0, background = 0, pipeline = 0;
    std::array<GLuint, layers.size()> textures{};
    vesk::gl::cg::fragment_program overlay;
    GLuint overlay_program = 0;

    bench_setup()
    {
        if (std::getenv("DISPLAY") == nullptr) {
            failure = "no X display (set DISPLAY, e.g. Xvfb :79 &)";
            return;
        }
        window = std::make_unique<vesk::gl::gl_window>("bench_show_layers", 0, 0, 64, 64, vesk::gl::ws_popup, false);
        if (!window->is_created() || !window->create(false, vesk::gl::context_type_default, true)) {
            failure = "no GL context";
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "bench_show_layers_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            failure = "no temporary folder";
            return;
        }
        folder = pattern;
        fs::create_directories(folder + "/content");
        vesk::directory_manager::instance()->set_directory(vesk::content_directory, folder + "/content/");
        std::vector<vesk::picture::picture_rgb> pictures;
        for (size_t i = 0; i < layers.size(); ++i) {
            pictures.push_back(make_picture(int(i)));
            if (!vesk::picture::save_png(folder + "/content/" + layers[i].picture, pictures.back())) {
                failure = "the pictures could not be written";
                return;
            }
        }
        // Row 0 is the pictures' bottom row, as save_png writes them and the show's player reads them back.
        make_peer(pictures);
        make_show();
        if (failure.empty())
            compare_frames();
    }
    ~bench_setup()
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }

    void make_peer(const std::vector<vesk::picture::picture_rgb>& pictures)
    {
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_RECTANGLE, target);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, target, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            failure = "the peer's framebuffer is incomplete";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGenTextures(1, &background);
        glBindTexture(GL_TEXTURE_RECTANGLE, background);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        for (size_t i = 0; i < layers.size(); ++i) {
            glGenTextures(1, &textures[i]);
            glBindTexture(GL_TEXTURE_RECTANGLE, textures[i]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         pictures[i].data());
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);

        // The overlay formula's program from the texts the show compiles it from (a program of the peer's own:
        // the show's keeps its uniforms to itself); its uniforms hold still from frame to frame.
        namespace cg = vesk::gl::cg;
        overlay.load_cg({cg::color_library_text(), cg::hsl_functions_text(),
                         cg::blend_formula_text(cg::blend_formula::overlay), cg::transform_fp_text()},
                        "transform_fp", cg::transform_parameter_names());
        overlay_program = overlay.get_program();
        if (overlay_program == 0) {
            failure = "the overlay program did not compile";
            return;
        }
        const auto set = [this](const char* name, float x, float y, float z, float w) {
            glProgramUniform4f(overlay_program, glGetUniformLocation(overlay_program, name), x, y, z, w);
        };
        const auto set3 = [this](const char* name, float x, float y, float z) {
            glProgramUniform3f(overlay_program, glGetUniformLocation(overlay_program, name), x, y, z);
        };
        glProgramUniform1i(overlay_program, glGetUniformLocation(overlay_program, "texture"), 0);
        glProgramUniform1i(overlay_program, glGetUniformLocation(overlay_program, "texture_back"), 1);
        glProgramUniform1i(overlay_program, glGetUniformLocation(overlay_program, "alpha_texture"), 2);
        set("texture_size", float(width), float(height), 1, 1);
        glProgramUniform2f(overlay_program, glGetUniformLocation(overlay_program, "alpha_texture_size"), 1, 1);
        set("crop_params", 0, 1, 1, 0);
        set("crop_params_2", 0, 0, 0, 0);
        set3("texture_back_params", 1, 0, 0);
        set("alpha_bcg_params", 0, 1, 1, 0);
        set("alpha_options", 1, 0, 0, 0);
        glProgramUniform2f(overlay_program, glGetUniformLocation(overlay_program, "bc"), 0, 0);
        set3("hsl", 0, 1, 0);
        set3("gamma", 1, 1, 1);
        set3("gain", 1, 1, 1);
        set3("invert", 0, 0, 0);
        glProgramUniform2f(overlay_program, glGetUniformLocation(overlay_program, "input_levels"), 0, 1);
        glProgramUniform2f(overlay_program, glGetUniformLocation(overlay_program, "output_levels"), 0, 1);
        glProgramUniform2f(overlay_program, glGetUniformLocation(overlay_program, "shadows"), 0, 0);
        glProgramUniform2f(overlay_program, glGetUniformLocation(overlay_program, "midtones"), 0, 0);
        glProgramUniform2f(overlay_program, glGetUniformLocation(overlay_program, "highlights"), 0, 0);
        set3("curves_color_map_options", 0, 0, 0);
        glGenProgramPipelines(1, &pipeline);
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, overlay_program);
    }

    // The show: a media system with the four pictures, the show's one sequence at 1920x1080 with one still
    // layer per picture, blend mode and opacity as its clip's default keys.
    void make_show()
    {
        vesk::show::install_still_picture_player();
        vesk::media::fx::transform_fx::register_fx();
        media = std::make_unique<vesk::media::media_system>();
        show = std::make_unique<vesk::show::show_interface>();
        show->set_media_system(media.get());
        vesk::show::sequence* sequence = show->data().sequences.get_current_sequence();
        vesk::show::sub_sequence* master = show->data().sequences.get_master_sub_sequence();
        if (sequence == nullptr || master == nullptr) {
            failure = "the show has no sequence";
            return;
        }
        sequence->set_sub_sequence_width(-1, width);
        sequence->set_sub_sequence_height(-1, height);
        for (const layer_spec& spec : layers) {
            vesk::media::media record;
            record.set_file_properties(vesk::content_directory, spec.picture);
            const vesk::math::vector<2, int> size{{width, height}};
            record.set_property(vesk::media::media_property_resolution, size);
            record.set_property(vesk::media::media_property_native_resolution, size);
            media->get_library().set_media(record);
            vesk::show::layer* row = vesk::show::insert_layer(*master, true);
            const auto clip = master->add_container(row->id, vesk::timing::time(), vesk::show::clip_type_media);
            vesk::show::set_container_media_name(*master, clip->id, spec.picture, true);
            clip->set_default_keyframe_value(4, spec.blend_mode);
            clip->set_default_keyframe_value(5, spec.opacity);
        }
        // The preloads open the pictures on their own thread: frames run until every layer shows its picture.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ready = false;
        while (!ready && std::chrono::steady_clock::now() < end) {
            show->render(false);
            glFinish();
            ready = master->layers.size() == layers.size() + 1;
            for (size_t i = 1; ready && i < master->layers.size(); ++i)
                ready = master->layers[i]->picture_present;
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ready)
            failure = "the show's layers did not get their pictures within 20 s";
    }

    // Both draw the same picture, or the comparison means nothing: one frame of each, read back.
    void compare_frames()
    {
        const vesk::show::sub_sequence* master = show->data().sequences.get_master_sub_sequence();
        if (!master->main_texture.is_valid() || master->main_texture.width() != width ||
            master->main_texture.height() != height) {
            failure = "the show's screen texture is not " + std::to_string(width) + "x" + std::to_string(height);
            return;
        }
        draw_peer();
        std::vector<uint8_t> ours(size_t(width) * height * 3), peer(ours.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_RECTANGLE, master->main_texture.get_id());
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_UNSIGNED_BYTE, ours.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, target);
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_UNSIGNED_BYTE, peer.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        int largest = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            largest = std::max(largest, std::abs(int(ours[i]) - int(peer[i])));
        std::printf("The show's frame and the bare GL frame differ by at most %d/255 per channel.\n", largest);
        if (largest > 2)
            failure = "the show's frame differs from the bare GL frame by " + std::to_string(largest) +
                      "/255: the two do not draw the same picture";
    }

    // One frame of the peer into its own target.
    void draw_peer() const
    {
        // Whatever program or pipeline the show left bound is put aside (and back afterwards): the peer draws
        // fixed-function quads and its own overlay program.
        GLint program_before = 0, pipeline_before = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_before);
        glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline_before);
        glUseProgram(0);
        glBindProgramPipeline(0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        for (size_t i = 0; i < layers.size(); ++i) {
            const layer_spec& spec = layers[i];
            const float g = spec.opacity;
            glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
            const bool overlay = spec.blend_mode == 10;
            switch (spec.blend_mode) {
            case 2: glBlendFunc(GL_SRC_ALPHA, GL_ONE); glColor4f(1, 1, 1, g); break;
            case 9: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR); glColor4f(g, g, g, g); break;
            default: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); glColor4f(1, 1, 1, g); break;
            }
            if (overlay) {
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_RECTANGLE, background);
                glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, width, height);
                glActiveTexture(GL_TEXTURE0);
                glBindProgramPipeline(pipeline);
            } else {
                glEnable(GL_TEXTURE_RECTANGLE);
            }
            glBindTexture(GL_TEXTURE_RECTANGLE, textures[i]);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(0, 0);
            glTexCoord2f(width, 0);
            glVertex2f(1, 0);
            glTexCoord2f(width, height);
            glVertex2f(1, 1);
            glTexCoord2f(0, height);
            glVertex2f(0, 1);
            glEnd();
            if (overlay)
                glBindProgramPipeline(0);
            else
                glDisable(GL_TEXTURE_RECTANGLE);
        }
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(GLuint(program_before));
        glBindProgramPipeline(GLuint(pipeline_before));
    }
};

bench_setup& setup()
{
    static bench_setup* instance = new bench_setup();
    return *instance;
}

void bm_bare_gl_four_layers(benchmark::State& state)
{
    if (!setup().failure.empty()) {
        state.SkipWithError(setup().failure.c_str());
        return;
    }
    for (int i = 0; i < warm_up_frames; ++i)
        setup().draw_peer();
    glFinish();
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        setup().draw_peer();
        glFinish();
    }
    cpu.record(state);
}
BENCHMARK(bm_bare_gl_four_layers)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_show_render_four_layers(benchmark::State& state)
{
    if (!setup().failure.empty()) {
        state.SkipWithError(setup().failure.c_str());
        return;
    }
    vesk::show::show_interface& show = *setup().show;
    for (int i = 0; i < warm_up_frames; ++i)
        show.render(false);
    glFinish();
    const bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        show.render(false);
        glFinish();
    }
    cpu.record(state);
}
BENCHMARK(bm_show_render_four_layers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using bench_support::measure;
    reporter.compare("show render / bare GL, one 4-layer 1080p frame, real time", "bm_show_render_four_layers",
                     "bm_bare_gl_four_layers", measure::real_time, bench_support::ratio_of::ours_over_peer,
                     bench_support::at_most(1.1));
    reporter.compare("show render / bare GL, one 4-layer 1080p frame, main-thread CPU", "bm_show_render_four_layers",
                     "bm_bare_gl_four_layers", measure::main_thread_cpu, bench_support::ratio_of::ours_over_peer, {});
    benchmark::Shutdown();
    return 0;
}
