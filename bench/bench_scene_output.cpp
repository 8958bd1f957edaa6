// A projector's 1920x1080 output of a static scene (one mesh, four overlapping projectors calibrated by the
// calibration core, blending) through sg_ui::render_output, beside a bare GL projective-texturing draw of the
// same mesh with the same matrices, content texture and blend mask: one GLSL program, one vertex buffer, the
// content times the mask curve. Three runs of the output: real-time blending with its weights kept while
// nothing they read changes (the default), real-time blending computed per fragment every frame from the
// four views, and static blending reading the mask its pre-render keeps. Each iteration ends with glFinish; llvmpipe rasterises on threads of its own, so wall time is
// the figure. Needs an X display (Xvfb): the context comes from the engine's window layer.

#include <GL/glew.h>

#include "vesk/gl/gl_window.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/mask_blending.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using vesk::sg::vector3;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int warm_up_draws = 3;
constexpr double eye_distance = 3.0;
constexpr double fovy_degrees = 27.4;
constexpr double eyes_x[] = {-1.05, -0.35, 0.35, 1.05};

// The pixel where a projector at eye_x, looking down -z, sees a world point (normalised, y down).
vector3 chosen_pixel(double eye_x, const vector3& p)
{
    const double tan_y = std::tan(fovy_degrees * M_PI / 360.0);
    const double tan_x = tan_y * double(width) / double(height);
    const double depth = eye_distance - p[2];
    return vector3{{0.5 + (p[0] - eye_x) / depth / (2.0 * tan_x), 0.5 - p[1] / depth / (2.0 * tan_y), 1.0}};
}

struct scene_setup {
    std::unique_ptr<vesk::gl::gl_window> window;
    GLuint framebuffer = 0, colour = 0, depth = 0;
    vesk::sg::scene_graph scene;
    vesk::gl::texture_rectangle content;
    std::shared_ptr<vesk::sg::object> screen;
    std::vector<std::shared_ptr<vesk::sg::projector>> projectors;
    bool ready = false;

    scene_setup()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        window = std::make_unique<vesk::gl::gl_window>("bench_scene_output", 0, 0, 64, 64, vesk::gl::ws_popup, false);
        if (!window->is_created() || !window->create(false, vesk::gl::context_type_default, true))
            return;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return;

        // A smooth 1920x1080 content picture.
        std::vector<uint8_t> texels(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* t = &texels[(size_t(y) * width + x) * 4];
                t[0] = uint8_t(40 + 180 * x / width);
                t[1] = uint8_t(60 + 150 * y / height);
                t[2] = uint8_t(200 - 120 * x / width);
                t[3] = 255;
            }
        content.put_data(width, height, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        screen = std::make_shared<vesk::sg::object>("Screen");
        if (!screen->set_model_name("Plane", false) || !scene.add_primitive(screen, false))
            return;
        screen->set_scale_abs(vector3{{4.0, 2.25, 1.0}}, false);
        screen->texture = content.get_id();

        for (const double eye_x : eyes_x) {
            auto pj = std::make_shared<vesk::sg::projector>("Projector");
            if (!scene.add_primitive(pj, false))
                return;
            vesk::sg::view_control& view = *vesk::sg::get_current_projector_key(*pj)->get_current_view_control();
            view.view_aspect_ratio = double(width) / double(height);
            view.add_visibility_id(screen->id);
            std::vector<vector3> points;
            std::vector<vector3> pixels;
            for (const double z : {0.0, 0.5})
                for (const double y : {-0.5, 0.0, 0.5})
                    for (const double x : {-1.0, -0.35, 0.35, 1.0}) {
                        points.push_back(vector3{{eye_x + x, y, z}});
                        pixels.push_back(chosen_pixel(eye_x, points.back()));
                    }
            view.calib_interface.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), false,
                                                     true, false);
            view.apply_calibration(pj->get_parent_world_matrix());
            projectors.push_back(pj);
        }
        auto& interface = scene.get_animation_key_interface();
        interface.get_blending_interface().options.enable_blending = true;
        interface.add_preset("Bench");
        vesk::sg::mask_blending::prepare_gpu_cache(&scene, interface.get_current_preset());
        ready = true;
    }

    void set_blending(int type)
    {
        scene.get_animation_key_interface().get_blending_interface().options.blending_type = type;
    }

    // One output of the first projector as the output window draws it.
    void draw_output(bool keep_weights = true)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        vesk::sg::output_settings settings =
            scene.get_editor().output_settings_for(projectors[0]->id, 1.0, {1, 1, 1}, "bench", width, height);
        settings.keep_weights = keep_weights;
        scene.get_editor().render_output(settings);
        glDisable(GL_DEPTH_TEST);
    }
};

// CPU seconds llvmpipe's rasteriser threads have run (their scheduler statistics): the drawing's work, which,
// unlike the wall time, does not move with what else the machine runs (0 on another driver).
double rasteriser_cpu_seconds()
{
    double seconds = 0.0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe", 0) != 0)
            continue;
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0.0;
        if (schedstat >> nanoseconds)
            seconds += nanoseconds * 1e-9;
    }
    return seconds;
}

void record_rasteriser_cpu(benchmark::State& state, double start)
{
    state.counters["rasteriser_cpu_s"] =
        benchmark::Counter(rasteriser_cpu_seconds() - start, benchmark::Counter::kAvgIterations);
}

scene_setup& setup()
{
    static scene_setup* instance = new scene_setup();
    return *instance;
}

// The bare draw: the mesh's 200 triangles (the Plane model's 11 x 11 grid with its texture coordinates) in
// one vertex buffer, through one program that projects with the view's matrices and multiplies the content by
// the mask curve of the mask's weight at the fragment.
struct bare_draw {
    GLuint program = 0;
    GLuint buffer = 0;
    GLsizei vertex_count = 0;
    GLint mvp = -1, content = -1, content_size = -1, mask = -1;

    bare_draw()
    {
        const char* vertex = R"(#version 130
uniform mat4 mvp;
in vec3 position;
in vec2 uv;
out vec2 coordinate;
void main() { gl_Position = mvp * vec4(position, 1.0); coordinate = uv; })";
        const char* fragment = R"(#version 130
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect content;
uniform vec2 content_size;
uniform sampler2DRect mask;
in vec2 coordinate;
out vec4 colour;
void main()
{
    float weight = texture(mask, gl_FragCoord.xy).r;
    colour = vec4(texture(content, coordinate * content_size).rgb * pow(clamp(weight, 0.0, 1.0), 1.0 / 2.2), 1.0);
})";
        const auto stage = [](GLenum kind, const char* text) {
            const GLuint s = glCreateShader(kind);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            return s;
        };
        program = glCreateProgram();
        glAttachShader(program, stage(GL_VERTEX_SHADER, vertex));
        glAttachShader(program, stage(GL_FRAGMENT_SHADER, fragment));
        glBindAttribLocation(program, 0, "position");
        glBindAttribLocation(program, 1, "uv");
        glLinkProgram(program);
        mvp = glGetUniformLocation(program, "mvp");
        content = glGetUniformLocation(program, "content");
        content_size = glGetUniformLocation(program, "content_size");
        mask = glGetUniformLocation(program, "mask");
        std::vector<float> v;
        const auto corner = [&](int r, int c) {
            const float x = -0.5f + c / 10.0f;
            const float y = -0.5f + r / 10.0f;
            v.insert(v.end(), {x, y, 0.0f, x + 0.5f, y + 0.5f});
        };
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                corner(r, c);
                corner(r, c + 1);
                corner(r + 1, c + 1);
                corner(r, c);
                corner(r + 1, c + 1);
                corner(r + 1, c);
            }
        vertex_count = GLsizei(v.size() / 5);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void draw(const float* mvp_column_major, GLuint content_texture, GLuint mask_texture)
    {
        glUseProgram(program);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, mvp_column_major);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_RECTANGLE, content_texture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_RECTANGLE, mask_texture);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(content, 0);
        glUniform1i(mask, 1);
        glUniform2f(content_size, float(width), float(height));
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, vertex_count);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);
    }
};

void bm_render_output(benchmark::State& state)
{
    scene_setup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no GL context or scene (set DISPLAY, e.g. Xvfb :79 &)");
        return;
    }
    // 0: real-time weights kept, 1: computed per fragment every frame, 2: static blending's kept mask.
    const int64_t mode = state.range(0);
    s.set_blending(mode == 2 ? vesk::blending::blending_static : vesk::blending::blending_real_time);
    s.projectors[0]->static_blend_dirty = true;
    for (int i = 0; i < warm_up_draws; ++i)
        s.draw_output(mode != 1);
    glFinish();
    const double start = rasteriser_cpu_seconds();
    for (auto _ : state) {
        s.draw_output(mode != 1);
        glFinish();
    }
    record_rasteriser_cpu(state, start);
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(bm_render_output)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_bare_projective_draw(benchmark::State& state)
{
    scene_setup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no GL context or scene (set DISPLAY, e.g. Xvfb :79 &)");
        return;
    }
    // The mask the static pre-render keeps, and the matrices the output drew with.
    s.set_blending(vesk::blending::blending_static);
    s.projectors[0]->static_blend_dirty = true;
    s.draw_output();
    const vesk::sg::view_control& view =
        *vesk::sg::get_current_projector_key(*s.projectors[0])->get_current_view_control();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(view.projection_matrix);
    glMultMatrixd(view.model_view_matrix);
    const auto world = s.screen->get_world_matrix(true);
    const double object[16] = {world(0, 0), world(1, 0), world(2, 0), 0, world(0, 1), world(1, 1), world(2, 1), 0,
                               world(0, 2), world(1, 2), world(2, 2), 0, world(0, 3), world(1, 3), world(2, 3), 1};
    glMultMatrixd(object);
    float mvp[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mvp);
    glPopMatrix();
    bare_draw bare;
    const GLuint mask = s.projectors[0]->static_blend_texture.get_id();
    const auto draw = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        bare.draw(mvp, s.content.get_id(), mask);
        glDisable(GL_DEPTH_TEST);
    };
    for (int i = 0; i < warm_up_draws; ++i)
        draw();
    glFinish();
    const double start = rasteriser_cpu_seconds();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    record_rasteriser_cpu(state, start);
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(bm_bare_projective_draw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The output's and the bare draw's repetitions interleave, so a load that changes during the run weighs on
    // both alike (llvmpipe's threads share the machine with everything else; an argument given on the command
    // line still wins).
    std::vector<char*> arguments(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=12";
    arguments.insert(arguments.begin() + 1, {interleave, repetitions});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using bench_support::measure;
    reporter.compare("scene output (real-time blending, weights kept) / bare projective draw, real time",
                     "bm_render_output/mode:0", "bm_bare_projective_draw", measure::real_time,
                     bench_support::ratio_of::ours_over_peer, bench_support::at_most(1.2));
    reporter.compare("scene output (real-time blending, weights kept) / bare projective draw, rasteriser CPU",
                     "bm_render_output/mode:0", "bm_bare_projective_draw", measure::counter,
                     bench_support::ratio_of::ours_over_peer, bench_support::target{}, "rasteriser_cpu_s");
    reporter.compare("scene output (compute_blend per fragment every frame, 4 views) / bare projective draw",
                     "bm_render_output/mode:1", "bm_bare_projective_draw", measure::real_time,
                     bench_support::ratio_of::ours_over_peer, bench_support::target{});
    reporter.compare("scene output (static blending's kept mask) / bare projective draw, real time",
                     "bm_render_output/mode:2", "bm_bare_projective_draw", measure::real_time,
                     bench_support::ratio_of::ours_over_peer, bench_support::at_most(1.2));
    benchmark::Shutdown();
    return 0;
}
