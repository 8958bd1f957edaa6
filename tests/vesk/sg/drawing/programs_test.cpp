// The scene renderer's programs on Mesa: every program's parameter ids against the renderer's tables, the
// texts through the reference compiler, the bounds fitted to what a driver offers (one line per lowered bound,
// arrays declared smaller), one set per drawing thread, and the setters cutting data beyond a bound with one
// log line per kind.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/blending/blending_interface.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/gl/shaders/scene_programs.h"
#include "vesk/gl/shaders/shader_uniforms.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/sg_renderer.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace vesk::sg {
namespace {

using test_support::uniform4;

class programs_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "the scene programs use the compatibility varyings";
    }
};

// Each program's parameters by id, as the renderer sets them.
struct expected_table {
    const char* entry;
    std::vector<std::string> names;
};

const std::vector<expected_table>& expected_tables()
{
    static const std::vector<expected_table> tables = {
        {"shadow_gl_vp", {"mvp", "object", "params"}},
        {"shading_gl_vp", {"mvp", "object"}},
        {"texture_rendering_vp", {"projection", "modelview"}},
        {"depth_gl_vp", {"mvp", "object", "params"}},
        {"projector_render_vp", {"projection", "modelview", "obj_transform", "lens_type", "radial_params"}},
        {"vertex_tracking_vp",
         {"modelview", "projection", "object2world", "params", "ori_trackers_pos", "trans_trackers_pos"}},
        {"shading_gl_fp",
         {"camera_center", "ambient_color", "diffuse_color", "specular_color", "light_pos", "light_color",
          "light_params", "object_params"}},
        {"single_pass_fp",
         {"cam_center", "pj_depth_map_3d", "pj_pov_tex", "pj_params_tex", "video_tex", "video_tex_params",
          "global_params", "study_params", "ambient_color", "diffuse_color", "specular_color", "blend_params",
          "uv_resize_params"}},
        {"light_beam_fp",
         {"eye_center", "PJ_center", "light_params", "pj0_mvp", "pj0_depth_map", "shadow_params", "anim_params"}},
        {"led_gl_fp", {"video_tex", "video_tex_params", "processor_param", "cam_center"}},
        {"color_invert_fp", {"alpha", "texture_size", "texture"}},
        {"mask_debug_fp", {"texture"}},
        {"depth_edge_fp", {"texture", "params"}},
        {"depth_gl_fp", {"mvp", "params"}},
        // The texts name the content and mask samplers video_tex and alpha_tex.
        {"projector_render_fp",
         {"video_tex",
          "alpha_tex",
          "video_tex_ratio",
          "alpha_tex_ratio",
          "mask_color_correction",
          "video_color_correction",
          "split_params",
          "projection_params",
          "projection_params_2",
          "blend_params",
          "blend_params_2",
          "blend_params_3",
          "object_transform",
          "pov_center",
          "povs",
          "povs_modelview",
          "povs_projection",
          "povs_radial_params",
          "bbox_shadows_params",
          "bbox_shadows"}},
        {"led_processor_render_fp", {"texture", "tex_size", "brightness", "contrast"}},
        {"display_float_tex_fp", {"texture"}},
    };
    return tables;
}

const gl::cg::program_object* program_of(const sg_renderer_programs& p, const std::string& entry)
{
    const std::map<std::string, const gl::cg::program_object*> programs = {
        {"shadow_gl_vp", &p.shadow_gl_vp},
        {"shading_gl_vp", &p.shading_gl_vp},
        {"texture_rendering_vp", &p.texture_rendering_vp},
        {"depth_gl_vp", &p.depth_gl_vp},
        {"projector_render_vp", &p.projector_render_vp},
        {"vertex_tracking_vp", &p.vertex_tracking_vp},
        {"shading_gl_fp", &p.shading_gl_fp},
        {"single_pass_fp", &p.single_pass_fp},
        {"light_beam_fp", &p.light_beam_fp},
        {"led_gl_fp", &p.led_gl_fp},
        {"color_invert_fp", &p.color_invert_fp},
        {"mask_debug_fp", &p.mask_debug_fp},
        {"depth_edge_fp", &p.depth_edge_fp},
        {"depth_gl_fp", &p.depth_gl_fp},
        {"projector_render_fp", &p.projector_render_fp},
        {"led_processor_render_fp", &p.led_processor_render_fp},
        {"display_float_tex_fp", &p.display_float_tex_fp},
        {"tex_coord_fp", &p.tex_coord_fp},
    };
    return programs.at(entry);
}

TEST_F(programs_test, every_program_loads_and_its_parameter_ids_follow_the_table)
{
    sg_renderer renderer;
    sg_renderer_programs& p = renderer.load_programs();
    EXPECT_TRUE(renderer.programs_loaded());
    EXPECT_TRUE(program_of(p, "tex_coord_fp")->is_loaded());
    for (const expected_table& table : expected_tables()) {
        SCOPED_TRACE(table.entry);
        const gl::cg::program_object* program = program_of(p, table.entry);
        ASSERT_TRUE(program->is_loaded());
        const auto& parameters = program->parameters();
        ASSERT_EQ(parameters.size(), table.names.size());
        for (size_t id = 0; id < table.names.size(); ++id) {
            EXPECT_EQ(parameters[id].name, table.names[id]) << "id " << id;
            // A name the text does not declare would have no type: every setter would refuse it.
            EXPECT_NE(parameters[id].type, gl::cg::type_unknown) << table.names[id];
        }
    }
    // The arrays carry the bounds: 100 lights and trackers, 32 views, 4 boxes of 8 corners.
    const auto size_of = [&](const char* entry, int id) { return program_of(p, entry)->parameters()[id].array_size; };
    EXPECT_EQ(size_of("shading_gl_fp", shading_gl_fp_id::light_pos), 100);
    EXPECT_EQ(size_of("vertex_tracking_vp", vertex_tracking_vp_id::ori_trackers_pos), 100);
    EXPECT_EQ(size_of("projector_render_fp", projector_render_fp_id::povs), 32);
    EXPECT_EQ(size_of("projector_render_fp", projector_render_fp_id::bbox_shadows), 32);
}

TEST_F(programs_test, a_second_load_compiles_nothing_and_the_study_text_holds_500_once_replaced)
{
    sg_renderer renderer;
    sg_renderer_programs& first = renderer.load_programs();
    const uint32_t program = first.single_pass_fp.get_program();
    const std::string study = first.study_source;
    EXPECT_EQ(study.find("MAX_NUM_PJ"), std::string::npos);
    EXPECT_NE(study.find("contribution[500]"), std::string::npos);
    sg_renderer_programs& second = renderer.load_programs();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.single_pass_fp.get_program(), program);
    EXPECT_EQ(second.study_source, study);
}

TEST_F(programs_test, the_new_texts_and_lowered_texts_pass_the_reference_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    program_bounds low;
    low.views = 7;
    low.shadow_boxes = 1;
    low.lights = 9;
    low.trackers = 5;
    struct text {
        std::vector<std::string> texts;
        std::string entry;
        bool vertex;
    };
    const std::vector<text> texts = {
        {{gl::cg::vertex_tracking_text()}, "vertex_tracking_vp", true},
        {{vertex_tracking_text_for(low)}, "vertex_tracking_vp", true},
        {{study_fragment_text_for({})}, "mask_debug_fp", false},
        {{study_fragment_text_for({})}, "depth_edge_fp", false},
        {{study_fragment_text_for(low)}, "shading_gl_fp", false},
        {{gl::cg::color_library_text(), projector_fragment_text_for(low)}, "projector_render_fp", false},
    };
    test::temp_dir dir;
    int n = 0;
    for (const text& t : texts) {
        const std::string file = dir.file(std::to_string(n++) + t.entry + (t.vertex ? ".vert" : ".frag"));
        test::write_file(file, gl::with_entry_point(gl::cg::with_prelude(t.texts), t.entry));
        const std::string output = test::command_output("glslangValidator " + file + " 2>&1; echo status $?");
        EXPECT_NE(output.find("status 0"), std::string::npos) << t.entry << ":\n" << output;
    }
}

TEST(program_bounds_test, a_driver_offering_less_lowers_the_bound_it_cannot_hold_with_one_line_each)
{
    struct row {
        uniform_limits limits;
        program_bounds expected;
        size_t lines;
    };
    const program_bounds defaults;
    program_bounds views_lowered = defaults;
    views_lowered.views = (1024 / 4 - 4 * 8 - 15) / 14; // 14 vec4 per view within 1024 components
    program_bounds trackers_lowered = defaults;
    trackers_lowered.trackers = (256 / 4 - 13) / 2;
    const std::vector<row> rows = {
        {{16384, 16384}, defaults, 0},                            // llvmpipe: everything fits
        {{4096, 4096}, defaults, 0},                              // about 2000 components for the projector program
        {{1024, 16384}, views_lowered, 1},   {{512, 256}, {}, 3}, // views (and boxes), lights and trackers
        {{16384, 256}, trackers_lowered, 1},
    };
    for (const row& r : rows) {
        std::vector<std::string> messages;
        const program_bounds fitted = fit_program_bounds(r.limits, &messages);
        SCOPED_TRACE(r.limits.fragment_components);
        if (r.lines != 3) {
            EXPECT_EQ(fitted, r.expected);
        }
        EXPECT_LE(projector_render_fp_components(fitted), std::max(r.limits.fragment_components, 60));
        EXPECT_LE(shading_gl_fp_components(fitted), r.limits.fragment_components);
        EXPECT_LE(vertex_tracking_vp_components(fitted), r.limits.vertex_components);
        EXPECT_GE(messages.size(), r.lines);
        EXPECT_LE(messages.size(), r.lines + 1);
    }
    // What the issue measured on llvmpipe: about 495, 205 and 213 vec4.
    EXPECT_EQ(projector_render_fp_components(defaults), 4 * 495);
    EXPECT_EQ(shading_gl_fp_components(defaults), 4 * 206);
    EXPECT_EQ(vertex_tracking_vp_components(defaults), 4 * 213);
}

TEST_F(programs_test, lowered_bounds_are_logged_once_and_the_programs_are_declared_smaller)
{
    const test::log_mark mark;
    sg_renderer renderer;
    sg_renderer_programs& p = renderer.load_programs(uniform_limits{1024, 16384});
    EXPECT_EQ(mark.count_containing("the bound of projector views is lowered to"), 1u);
    ASSERT_TRUE(p.projector_render_fp.is_loaded());
    const int views = renderer.get_program_bounds().views;
    EXPECT_LT(views, 32);
    EXPECT_EQ(p.projector_render_fp.parameters()[projector_render_fp_id::povs].array_size, views);
    GLint components = 0;
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &components);
    EXPECT_GE(components, 16384) << "llvmpipe offered less than measured";

    // Views beyond the lowered bound are cut, with one line.
    auto surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
    auto display = std::dynamic_pointer_cast<projector>(primitive_factory::create(projector_type, "display"));
    ASSERT_TRUE(surface && display);
    surface->id = 3;
    display->id = 4;
    blend_references references;
    references[0][3].blending_quads.resize(static_cast<size_t>(views) + 5);
    blending::blending_options options;
    view_control view;
    renderer.set_shader_reference_parameters(surface.get(), view, true, matrix4x4::identity(), nullptr, &references,
                                             &options, display.get());
    EXPECT_EQ(uniform4(p.projector_render_fp, "blend_params_3")[2], static_cast<float>(views));
    renderer.set_shader_reference_parameters(surface.get(), view, true, matrix4x4::identity(), nullptr, &references,
                                             &options, display.get());
    EXPECT_EQ(mark.count_containing("projector views for one draw, beyond the shader's bound"), 1u);
}

TEST_F(programs_test, object_parameters_follow_the_blend_mode_split_and_repeat_rules)
{
    sg_renderer renderer;
    sg_renderer_programs& p = renderer.load_programs();
    struct row {
        int blend_mode;
        bool ignore_blending;
        bool splitting;
        bool canvas_splitting;
        bool custom_box;
        bool repeat;
        std::array<float, 4> projection_params;
    };
    const std::vector<row> rows = {
        {0, false, false, false, false, false, {1, 0, 0, 0}}, // "Use in Blending"
        {1, false, false, false, false, false, {0, 0, 0, 0}}, // "Not for Blending"
        {2, false, false, false, false, true, {1, 0, 1, 0}},  // "Blender", repeated content
        {3, false, false, false, false, false, {0, 1, 0, 0}}, // "Blocker"
        {4, false, false, false, false, false, {1, 0, 0, 0}}, // "Shadow Projection"
        {5, false, false, false, false, false, {0, 0, 0, 0}}, // "Shadow Blocker"
        {6, false, true, true, false, false, {1, 0, 0, 1}},   // "Dynamic", canvas splitting
        {6, true, true, false, false, false, {0, 0, 0, 0}},   // ignore_blending; splitting without the setting
        {0, false, true, true, true, false, {1, 0, 0, 2}},    // a custom box wins over splitting
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.blend_mode);
        auto o = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
        o->blend_mode = r.blend_mode;
        o->ignore_blending = r.ignore_blending;
        o->splitting = r.splitting;
        o->tex_repeat = r.repeat;
        o->convergence = 0.75;
        o->blending_threshold = 0.125;
        o->normal_invert = true;
        o->comp_blend_mode = 2;
        o->set_translation_abs(vector3{{1, 2, 3}}, false);
        if (r.custom_box) {
            o->csbbm = math::quad();
            o->csbbm.extend(vector2{{0.25, 0.5}});
            o->csbbm.extend(vector2{{0.75, 1.0}});
        }
        matrix3x4 adjust = matrix3x4::identity();
        adjust(0, 3) = 10;
        renderer.set_shader_object_parameters(o.get(), true, adjust, r.canvas_splitting);
        EXPECT_EQ(uniform4(p.projector_render_fp, "projection_params"), r.projection_params);
        EXPECT_EQ(uniform4(p.projector_render_fp, "blend_params"), (std::array<float, 4>{1, 0.75f, 0, 0.125f}));
        EXPECT_EQ(uniform4(p.projector_render_fp, "blend_params_2"), (std::array<float, 4>{0, 1, 1, 0}));
        if (r.custom_box) {
            EXPECT_EQ(uniform4(p.projector_render_fp, "split_params"), (std::array<float, 4>{0.5f, 0.5f, 0.25f, 0.5f}));
        }
        // World then view adjustment: the translation is (1 + 10, 2, 3).
        float matrix[16] = {};
        glGetUniformfv(p.projector_render_vp.get_program(),
                       glGetUniformLocation(p.projector_render_vp.get_program(), "obj_transform"), matrix);
        EXPECT_EQ(matrix[12], 11.f);
        EXPECT_EQ(matrix[13], 2.f);
        EXPECT_EQ(matrix[14], 3.f);
    }
}

// The projector pass's content lookup through the renderer's setters: a texel of the content, a blocker in
// opaque black, and a custom window whose coordinate of exactly 1 is not wrapped to 0 but reads outside.
TEST_F(programs_test, the_projector_pass_reads_content_blocks_and_keeps_a_window_edge_outside)
{
    sg_renderer renderer;
    sg_renderer_programs& p = renderer.load_programs();
    std::vector<uint8_t> texels;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            texels.insert(texels.end(),
                          {static_cast<uint8_t>(40 + i * 60), static_cast<uint8_t>(40 + j * 60), 200, 255});
    gl::texture_rectangle content;
    content.put_data(4, 4, texels.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    test::gl_test_target target(2, 2);
    view_control view;

    struct row {
        int blend_mode;
        bool window;
        float u, v;
        test::rgba8 expected;
    };
    const std::vector<row> rows = {
        {0, false, 0.375f, 0.625f, {100, 160, 200, 255}}, // texel (1, 2)
        {3, false, 0.375f, 0.625f, {0, 0, 0, 255}},       // a blocker
        {0, true, 0.3f, 0.3f, {40, 40, 200, 255}},        // window (0, 0) .. (0.5, 0.5): 0.4 of the content
        {0, true, 0.75f, 0.3f, {0, 0, 0, 255}},           // window coordinate exactly 1: outside, black
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.blend_mode << " " << r.u << " " << r.v);
        auto o = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
        o->blend_mode = r.blend_mode;
        if (r.window) {
            o->csbbm = math::quad();
            o->csbbm.extend(vector2{{0, 0}});
            o->csbbm.extend(vector2{{0.5, 0.5}});
        }
        renderer.set_shader_reference_parameters(o.get(), view, false, matrix4x4::identity(), &content, nullptr,
                                                 nullptr, nullptr);
        // Offset 0, gain 1, gamma 1: the content as it is.
        p.projector_render_fp.set_parameter4f(projector_render_fp_id::video_color_correction, 0, 1, 1, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        p.projector_render_fp.bind();
        glColor4f(1, 1, 1, 1);
        glMultiTexCoord2f(GL_TEXTURE0, r.u, r.v);
        glRectf(-1, -1, 1, 1);
        p.projector_render_fp.disable();
        const test::rgba8 pixel = target.pixel(0, 0);
        EXPECT_NEAR(pixel.r, r.expected.r, 1);
        EXPECT_NEAR(pixel.g, r.expected.g, 1);
        EXPECT_NEAR(pixel.b, r.expected.b, 1);
        EXPECT_EQ(pixel.a, r.expected.a);
    }
}

// Data beyond each bound: cut at the bound, one line per kind however often it happens.
TEST_F(programs_test, data_beyond_each_bound_is_cut_and_logged_once)
{
    sg_renderer renderer;
    sg_renderer_programs& p = renderer.load_programs();
    const test::log_mark mark;

    std::vector<std::shared_ptr<primitive>> owned;
    std::vector<primitive*> lights;
    for (int i = 0; i < 101; ++i) {
        owned.push_back(primitive_factory::create(null_primitive_type, "Light " + std::to_string(i)));
        lights.push_back(owned.back().get());
    }
    EXPECT_EQ(renderer.set_scene_lights(lights), 100);
    EXPECT_EQ(renderer.set_scene_lights(lights), 100);
    EXPECT_EQ(uniform4(p.shading_gl_fp, "light_params")[3], 100.f);

    std::vector<vertex_tracker> trackers(130);
    const matrix4x4 identity = matrix4x4::identity();
    EXPECT_EQ(renderer.set_vertex_tracking_parameters(identity, identity, identity, 0.1, 1, false, trackers), 100);
    EXPECT_EQ(renderer.set_vertex_tracking_parameters(identity, identity, identity, 0.1, 1, false, trackers), 100);
    EXPECT_EQ(uniform4(p.vertex_tracking_vp, "params")[0], 100.f);

    renderer.set_shadow_boxes(std::vector<std::array<float, 4>>(6 * 8, {0, 0, 0, 1}));
    renderer.set_shadow_boxes(std::vector<std::array<float, 4>>(6 * 8, {0, 0, 0, 1}));
    EXPECT_EQ(uniform4(p.projector_render_fp, "bbox_shadows_params")[0], 4.f);

    auto surface = std::dynamic_pointer_cast<object>(primitive_factory::create(default_object_type, "surface"));
    auto display = std::dynamic_pointer_cast<projector>(primitive_factory::create(projector_type, "display"));
    surface->id = 5;
    display->id = 6;
    blend_references references;
    references[0][5].blending_quads.resize(40);
    blending::blending_options options;
    view_control view;
    for (int i = 0; i < 2; ++i)
        renderer.set_shader_reference_parameters(surface.get(), view, true, identity, nullptr, &references, &options,
                                                 display.get());
    EXPECT_EQ(uniform4(p.projector_render_fp, "blend_params_3")[2], 32.f);

    std::map<int32_t, projector_depth_record> records;
    for (int i = 0; i < 501; ++i)
        records[i] = {};
    EXPECT_EQ(build_depth_pictures(records, 500).parameters.height, 500);
    report_beyond_bound(bound_kind::projectors, records.size(), 500);
    report_beyond_bound(bound_kind::projectors, records.size(), 500);

    // Each kind once per process, however many draws went beyond its bound.
    for (const char* kind : {"101 lights for one draw", "130 trackers for one draw", "6 shadow boxes for one draw",
                             "40 projector views for one draw", "501 projectors for one draw"})
        EXPECT_EQ(test_support::whole_log_count(kind), 1u) << kind;
}

TEST_F(programs_test, each_drawing_thread_gets_its_own_program_set)
{
    sg_renderer renderer;
    sg_renderer_programs& own = renderer.load_programs();
    std::unique_ptr<gl::gl_context> worker(gl::gl_context::create_worker_context(gl::context_type_default));
    ASSERT_NE(worker, nullptr);
    sg_renderer_programs* other = nullptr;
    bool loaded = false;
    std::thread thread([&] {
        if (!worker->make_current())
            return;
        other = &renderer.load_programs();
        loaded = other->projector_render_fp.is_loaded();
        // The other thread's uniforms are its own.
        renderer.set_shader_object_parameters(nullptr, true, matrix3x4::identity());
        other->projector_render_fp.set_parameter4f(projector_render_fp_id::projection_params, 1, 0, 0, 0);
        glFinish();
        worker->release_current();
    });
    thread.join();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_NE(other, &own);
    EXPECT_NE(other->projector_render_fp.get_program(), own.projector_render_fp.get_program());
    own.projector_render_fp.set_parameter4f(projector_render_fp_id::projection_params, 0, 1, 0, 0);
    EXPECT_EQ(uniform4(other->projector_render_fp, "projection_params")[0], 1.f);
    worker.reset();
}

} // namespace
} // namespace vesk::sg
