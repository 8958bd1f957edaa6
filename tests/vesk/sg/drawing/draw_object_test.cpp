// Objects drawn on a real Mesa context into an off-screen target and read back: the colour and callback
// rules of render, the offset ghost, the bounding-box overlay, and the vertex tracking program against a numpy
// reference, with its fallback when the program does not load.

#include "vesk/core/config_singleton.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/gl/shaders/shader_uniforms.h"
#include "vesk/sg/deformation.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"
#include "vesk/sg/object_render.h"
#include "vesk/sg/tracking_hub.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace vesk::sg {
namespace {

constexpr int size = 128;

// Installs a running Corvax device on the tracking hub (removed by the fixture).
std::shared_ptr<varnix_corvax_device> install_device(std::vector<corvax_tracker> trackers)
{
    auto device = std::make_shared<varnix_corvax_device>();
    device->set_running(true);
    device->set_trackers(std::move(trackers));
    varnix_interface::instance().set_active_device(device);
    return device;
}

class draw_object : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        target = std::make_unique<test::gl_test_target>(size, size);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        clear();
    }
    void TearDown() override
    {
        varnix_interface::instance().set_active_device(nullptr);
        set_deformation_clock(nullptr);
        config_singleton::set_menu_setting(24, false);
        if (target) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            target.reset();
        }
        for (const std::string& name : models)
            model_library::instance()->remove_model(name);
        test::gl_test::TearDown();
    }
    static void clear()
    {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4d(1, 1, 1, 1);
    }
    std::shared_ptr<model_3d> add_model(const std::string& name, const std::vector<vector3>& vertices, bool quad)
    {
        auto m = std::make_shared<model_3d>();
        for (const vector3& v : vertices)
            m->add_vertex(v);
        if (quad)
            m->add_face(0, 1, 2, 3);
        m->update_bounding_box();
        model_library::instance()->name_model(*m, name);
        model_library::instance()->add_model(m);
        models.push_back(name);
        return m;
    }
    // The centre of the square x0..x1, y0..y1 of model space (-1 .. 1).
    static test::rgba8 at(double x, double y)
    {
        return test::read_pixel(static_cast<int>((x + 1) / 2 * size), static_cast<int>((y + 1) / 2 * size));
    }
    std::unique_ptr<test::gl_test_target> target;
    std::vector<std::string> models;
};

const std::vector<vector3> left_square = {{{-0.8, -0.8, 0}}, {{-0.2, -0.8, 0}}, {{-0.2, -0.2, 0}}, {{-0.8, -0.2, 0}}};

TEST_F(draw_object, colour_and_callback_rules_of_render)
{
    add_model("draw object square", left_square, true);
    int called_with = -100;
    struct render_case {
        const char* name;
        bool with_model;
        bool with_callback;
        bool use_callback;
        double colour[4];
        test::rgba8 expected; // at the square's centre
    };
    const render_case cases[] = {
        {"colour given", true, false, false, {0, 1, 0, 1}, {0, 255, 0, 255}},
        {"red below 0 keeps the current colour", true, false, false, {-1, 1, 0, 1}, {255, 0, 255, 255}},
        {"alpha times opacity", true, false, false, {1, 1, 1, 0.5}, {255, 255, 255, 64}},
        {"callback without use_callback draws nothing", true, true, false, {0, 1, 0, 1}, {0, 0, 0, 0}},
        {"callback with use_callback replaces the model", true, true, true, {0, 1, 0, 1}, {0, 0, 255, 255}},
        {"no model draws nothing", false, false, false, {0, 1, 0, 1}, {0, 0, 0, 0}},
    };
    for (const render_case& c : cases) {
        clear();
        object o(c.with_model ? "draw object square" : "draw object missing");
        o.set_opacity(0.5, false);
        if (c.with_callback)
            o.draw_callback = [&](int id) {
                called_with = id;
                glColor4d(0, 0, 1, 1);
                glRectd(-0.8, -0.8, -0.2, -0.2);
            };
        render_parameters parameters;
        parameters.id = 42;
        parameters.use_callback = c.use_callback;
        std::copy(std::begin(c.colour), std::end(c.colour), parameters.color);
        if (c.colour[3] == 1.0)
            o.set_opacity(1.0, false);
        glColor4d(1, 0, 1, 1);
        o.render(parameters);
        EXPECT_EQ(at(-0.5, -0.5), c.expected) << c.name;
        EXPECT_EQ(at(0.5, 0.5), (test::rgba8{0, 0, 0, 0})) << c.name;
    }
    EXPECT_EQ(called_with, 42);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(draw_object, normalised_texture_coordinates_span_the_texture_once)
{
    // A quad whose texture coordinates run from 2 to 4 across, on a texture red on its left half and green on
    // its right: repeated twice as it is, once when normalised to the coordinates' bounds.
    auto m = add_model("draw object textured", {{{-1, -1, 0}}, {{1, -1, 0}}, {{1, 1, 0}}, {{-1, 1, 0}}}, false);
    const int32_t face = m->add_face(0, 1, 2, 3);
    int corner = 0;
    for (const int32_t h : m->face_halfedges(face)) {
        const double u = corner == 1 || corner == 2 ? 4.0 : 2.0;
        const double v = corner >= 2 ? 3.0 : 1.0;
        m->set_texcoord_wedge(h, m->add_texcoord(vector3{{u, v, 0}}));
        ++corner;
    }
    m->update_bounding_box();
    m->solid_list_dirty = true;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glEnable(GL_TEXTURE_2D);
    object o("draw object textured");
    for (const bool normalised : {false, true}) {
        clear();
        o.set_normalize_tex(normalised);
        o.render(render_parameters{});
        const uint8_t expected_green = normalised ? 0 : 255; // u 2.6: the right half of the first repeat
        EXPECT_EQ(at(-0.4, 0).g, expected_green) << normalised;
        EXPECT_EQ(at(-0.9, 0).r, 255) << normalised;
        EXPECT_EQ(at(0.9, 0).g, 255) << normalised;
        double matrix[16];
        glGetDoublev(GL_TEXTURE_MATRIX, matrix);
        EXPECT_NEAR(matrix[0], 1.0, 1e-12); // the texture matrix is put back
        EXPECT_NEAR(matrix[12], 0.0, 1e-12);
    }
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(draw_object, two_drawing_threads_draw_the_same_tracked_and_plain_objects)
{
    // One model drawn by two objects on two output threads at once, from lists neither has compiled yet: the
    // model's lists are compiled by one thread at a time, each object's edited positions copied under its lock.
    auto m = add_model("draw object shared", left_square, true);
    object plain("draw object shared");
    object edited("draw object shared");
    edited.id = 5;
    std::vector<vertex_info> infos(4);
    for (int i = 0; i < 4; ++i)
        infos[static_cast<size_t>(i)].pos = left_square[static_cast<size_t>(i)] + vector3{{1.0, 1.0, 0.0}};
    edited.set_vertex_info(infos, 0);
    std::unique_ptr<gl::gl_context> contexts[2] = {
        std::unique_ptr<gl::gl_context>(gl::gl_context::create_worker_context(gl::context_type_default)),
        std::unique_ptr<gl::gl_context>(gl::gl_context::create_worker_context(gl::context_type_default))};
    ASSERT_TRUE(contexts[0] && contexts[1]);
    std::atomic<int> wrong{0};
    auto output = [&](gl::gl_context* context) {
        context->make_current();
        {
            test::gl_test_target own(size, size);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glDisable(GL_DEPTH_TEST);
            for (int frame = 0; frame < 40; ++frame) {
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
                glColor4d(1, 1, 1, 1);
                plain.render(render_parameters{});
                edited.render(render_parameters{});
                wrong += test::read_pixel(32, 32).r != 255 || test::read_pixel(96, 96).r != 255 ||
                         test::read_pixel(96, 32).r != 0;
            }
            glFinish();
        }
        context->release_current();
    };
    std::thread first(output, contexts[0].get());
    std::thread second(output, contexts[1].get());
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    ASSERT_TRUE(test::make_shared_current());
    target->bind();
}

TEST_F(draw_object, the_offset_ghost_stands_where_the_object_is_without_offsets)
{
    add_model("draw object ghost", left_square, true);
    object o("draw object ghost");
    o.set_translation_offset(vector3{{1.0, 0, 0}});
    render_parameters parameters;
    parameters.color[0] = 1.0;
    parameters.color[1] = 1.0;
    parameters.color[2] = 1.0;
    for (const bool ghost : {false, true}) {
        clear();
        parameters.show_offset_ghost = ghost;
        o.render(parameters);
        EXPECT_EQ(at(0.5, -0.5), (test::rgba8{255, 255, 255, 255})) << ghost; // the object, moved by its offset
        EXPECT_EQ(at(-0.5, -0.5), ghost ? (test::rgba8{102, 102, 102, 128}) : (test::rgba8{0, 0, 0, 0}));
    }
    EXPECT_EQ(o.get_translation_offset(), (vector3{{1.0, 0, 0}}));
}

TEST_F(draw_object, the_bounding_box_is_grey_or_orange_when_selected_and_follows_the_world_matrix)
{
    add_model("draw object box", left_square, true);
    object o("draw object box");
    o.set_translation_abs(vector3{{1.0, 1.0, 0}}, false);
    glLineWidth(3.0f);
    struct box_case {
        bool shown;
        bool selected;
        bool world;
        double x; // a point on the box's left edge
        double y;
        test::rgba8 expected;
    };
    const box_case cases[] = {
        {false, false, false, -0.8, -0.5, {0, 0, 0, 0}},
        {true, false, false, -0.8, -0.5, {128, 128, 128, 255}},
        {true, true, false, -0.8, -0.5, {245, 156, 43, 255}},
        {true, true, true, 0.2, 0.5, {245, 156, 43, 255}},
    };
    for (const box_case& c : cases) {
        clear();
        o.display_bbox = c.shown;
        o.sel = c.selected;
        render_bbox(o, c.world);
        const int px = static_cast<int>(std::lround((c.x + 1) / 2 * size));
        test::rgba8 brightest;
        for (int dx = -2; dx <= 2; ++dx) {
            const test::rgba8 p = test::read_pixel(px + dx, static_cast<int>((c.y + 1) / 2 * size));
            if (p.r + p.g + p.b > brightest.r + brightest.g + brightest.b)
                brightest = p;
        }
        EXPECT_EQ(brightest, c.expected) << c.shown << c.selected << c.world;
    }
    glLineWidth(1.0f);
}

// Lit blobs: the intensity-weighted centre of the red channel in a window around a model-space point.
bool blob_centre(const std::vector<uint8_t>& pixels, double x, double y, double& cx, double& cy)
{
    const int px = static_cast<int>((x + 1) / 2 * size);
    const int py = static_cast<int>((y + 1) / 2 * size);
    double sum = 0, sx = 0, sy = 0;
    for (int j = py - 4; j <= py + 4; ++j)
        for (int i = px - 4; i <= px + 4; ++i) {
            if (i < 0 || j < 0 || i >= size || j >= size)
                continue;
            const double v = pixels[static_cast<size_t>((j * size + i) * 4)];
            sum += v;
            sx += v * (i + 0.5);
            sy += v * (j + 0.5);
        }
    if (sum < 200)
        return false;
    cx = sx / sum / size * 2 - 1;
    cy = sy / sum / size * 2 - 1;
    return true;
}

std::string line(const char* key, std::initializer_list<double> values)
{
    std::string text = key;
    for (const double v : values) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, " %.17g", v);
        text += buffer;
    }
    return text + "\n";
}

TEST_F(draw_object, the_tracking_program_moves_vertices_as_numpy_computes)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    const std::vector<vector3> vertices = {{{-0.6, -0.6, 0}}, {{-0.25, -0.45, 0}}, {{-0.05, 0.05, 0}},
                                           {{0.3, 0.2, 0}},   {{0.6, 0.65, 0}},    {{0.55, -0.55, 0}}};
    add_model("draw object tracked", vertices, false);
    object o("draw object tracked");
    o.set_translation_abs(vector3{{0.05, 0, 0}}, false);
    // Rest positions (local) and trackers (world): point 1 tracked 0.1 right and 0.15 up, point 2 by
    // (-0.1, -0.05), the point without id ignored, point 3 beyond v_max_track.
    o.get_own_points() = {{1, {{-0.1, -0.1, 0}}, 0, 0},
                          {-1, {{0.5, -0.5, 0}}, 0, 0},
                          {2, {{0.4, 0.3, 0}}, 0, 0},
                          {3, {{0.6, 0.6, 0}}, 0, 0}};
    const vector3 tracked_local[4] = {{{0.0, 0.05, 0}}, {{0.5, -0.5, 0}}, {{0.3, 0.25, 0}}, {{0.6, 0.6, 0}}};
    const double weights[4] = {1, -1, 1, 1};
    o.set_v_radius(0.5);
    o.set_v_sigma(0.25);
    o.set_v_fade_time(0.0);
    o.set_v_max_track(3);
    o.set_v_tracking(true);
    ASSERT_TRUE(o.get_has_vertex_info());
    config_singleton::set_menu_setting(24, true);
    set_deformation_clock([] { return int64_t{5000}; });
    install_device({{1, {{0.05, 0.05, 0}}}, {2, {{0.35, 0.25, 0}}}, {9, {{0, 0, 0}}}});
    test::temp_dir dir;
    for (const double norm : {1.0, 0.0}) {
        o.set_v_gauss_norm(norm);
        const std::string path = dir.file("tracking.txt");
        {
            std::ofstream out(path);
            out << line("params", {3, 0.25, 0.5, norm});
            out << line("row", {0, 1, 0, 0, 0.05}) << line("row", {1, 0, 1, 0, 0}) << line("row", {2, 0, 0, 1, 0});
            for (int i = 0; i < 4; ++i) {
                const vector3& r = o.get_own_points()[static_cast<size_t>(i)].position;
                out << line("point", {r[0], r[1], r[2], weights[i], tracked_local[i][0], tracked_local[i][1],
                                      tracked_local[i][2]});
            }
            for (const vector3& v : vertices)
                out << line("vertex", {v[0], v[1], v[2]});
        }
        std::istringstream expected(test::command_output("/usr/bin/python3 " +
                                                         std::string(std::getenv("VESK_SOURCE_DIR")) +
                                                         "/tests/vesk/sg/drawing/draw_tracking_reference.py " + path));
        clear();
        glPointSize(3.0f);
        render_parameters parameters;
        parameters.world_transform = true;
        parameters.color[0] = 1.0;
        parameters.color[1] = 1.0;
        parameters.color[2] = 1.0;
        o.render(parameters);
        const std::vector<uint8_t> pixels = test::read_pixels(0, 0, size, size);
        int moved = 0;
        for (size_t i = 0; i < vertices.size(); ++i) {
            double ex, ey, ez;
            expected >> ex >> ey >> ez;
            ex += 0.05; // the object's translation
            double cx = 0, cy = 0;
            ASSERT_TRUE(blob_centre(pixels, ex, ey, cx, cy)) << "norm " << norm << " vertex " << i;
            EXPECT_NEAR(cx, ex, 1.0 / size) << "norm " << norm << " vertex " << i;
            EXPECT_NEAR(cy, ey, 1.0 / size) << "norm " << norm << " vertex " << i;
            moved += std::hypot(ex - 0.05 - vertices[i][0], ey - vertices[i][1]) > 0.02;
        }
        EXPECT_GE(moved, 2) << norm;
    }
    glPointSize(1.0f);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST(draw_object_text, the_tracking_program_passes_the_reference_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    test::temp_dir dir;
    const std::string file = dir.file("vertex_tracking_vp.vert");
    test::write_file(file,
                     gl::with_entry_point(gl::cg::with_prelude({vertex_tracking_vp_source()}), "vertex_tracking_vp"));
    const std::string output = test::command_output("glslangValidator " + file + " 2>&1; echo status $?");
    EXPECT_NE(output.find("status 0"), std::string::npos) << output;
}

TEST_F(draw_object, a_tracking_program_that_does_not_load_draws_undeformed_and_is_reported_once)
{
    const std::vector<vector3> vertices = {{{-0.5, -0.5, 0}}, {{0.5, 0.5, 0}}};
    add_model("draw object untracked", vertices, false);
    object o("draw object untracked");
    o.get_own_points() = {{1, {{-0.5, -0.5, 0}}, 0, 0}};
    o.set_v_fade_time(0.0);
    o.set_v_tracking(true);
    config_singleton::set_menu_setting(24, true);
    install_device({{1, {{0.0, 0.0, 0}}}});
    set_vertex_tracking_vp_source_for_test("void vertex_tracking_vp() { this is not GLSL }");
    test::log_mark mark;
    glPointSize(3.0f);
    for (int frame = 0; frame < 3; ++frame) {
        clear();
        o.render(render_parameters{});
        EXPECT_GT(at(-0.5, -0.5).r, 128) << frame; // where the vertex rests
        EXPECT_EQ(at(0.0, 0.0).r, 0) << frame;
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, 0);
        GLint pipeline = 0;
        glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
        if (pipeline != 0) {
            GLint vertex_stage = -1;
            glGetProgramPipelineiv(static_cast<GLuint>(pipeline), GL_VERTEX_SHADER, &vertex_stage);
            EXPECT_EQ(vertex_stage, 0);
        }
    }
    EXPECT_EQ(mark.count_containing("\"vertex_tracking_vp\" did not load"), 1u);

    // With the program back, the same draw deforms: the vertex follows its tracker to the centre.
    set_vertex_tracking_vp_source_for_test(nullptr);
    clear();
    o.render(render_parameters{});
    EXPECT_GT(at(0.0, 0.0).r, 128);
    glPointSize(1.0f);
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
