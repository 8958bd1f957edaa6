#include "vesk/sg/sg_renderer_programs.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/gl/shaders/scene_programs.h"

#include <GL/glew.h>

#include <map>

namespace vesk::sg {

namespace sg_renderer_programs_detail {

// Uniforms of fixed size (in vec4 slots; a mat4 takes four), beside the bounded arrays.
constexpr int projector_fixed_slots = 15;
constexpr int shading_fixed_slots = 6;
constexpr int tracking_fixed_slots = 13;

void replace_exact(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    VESK_ASSERT(at != std::string::npos);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

std::string number(int n)
{
    return std::to_string(n);
}

} // namespace sg_renderer_programs_detail

using namespace sg_renderer_programs_detail;

int projector_render_fp_components(const program_bounds& bounds)
{
    // Per view: povs, povs_modelview, povs_projection (4 slots each), pov_center, povs_radial_params.
    return 4 * (bounds.views * 14 + bounds.shadow_boxes * 8 + projector_fixed_slots);
}

int shading_gl_fp_components(const program_bounds& bounds)
{
    return 4 * (bounds.lights * 2 + shading_fixed_slots);
}

int vertex_tracking_vp_components(const program_bounds& bounds)
{
    return 4 * (bounds.trackers * 2 + tracking_fixed_slots);
}

program_bounds fit_program_bounds(const uniform_limits& limits, std::vector<std::string>* messages)
{
    program_bounds bounds;
    const program_bounds defaults;
    auto report = [&](const std::string& program, const std::string& what, int needed, int offered, int from, int to,
                      const char* stage) {
        if (messages)
            messages->push_back(program + " needs " + number(needed) + " uniform components with " + number(from) +
                                " " + what + ", the driver offers " + number(offered) + " per " + stage +
                                " stage: the bound of " + what + " is lowered to " + number(to));
    };
    if (projector_render_fp_components(bounds) > limits.fragment_components) {
        const int needed = projector_render_fp_components(bounds);
        while (bounds.views > 1 && projector_render_fp_components(bounds) > limits.fragment_components)
            --bounds.views;
        if (bounds.views != defaults.views)
            report("projector_render_fp", "projector views", needed, limits.fragment_components, defaults.views,
                   bounds.views, "fragment");
        const int needed_boxes = projector_render_fp_components(bounds);
        while (bounds.shadow_boxes > 0 && projector_render_fp_components(bounds) > limits.fragment_components)
            --bounds.shadow_boxes;
        if (bounds.shadow_boxes != defaults.shadow_boxes)
            report("projector_render_fp", "shadow boxes", needed_boxes, limits.fragment_components,
                   defaults.shadow_boxes, bounds.shadow_boxes, "fragment");
    }
    if (shading_gl_fp_components(bounds) > limits.fragment_components) {
        const int needed = shading_gl_fp_components(bounds);
        while (bounds.lights > 1 && shading_gl_fp_components(bounds) > limits.fragment_components)
            --bounds.lights;
        report("shading_gl_fp", "lights", needed, limits.fragment_components, defaults.lights, bounds.lights,
               "fragment");
    }
    if (vertex_tracking_vp_components(bounds) > limits.vertex_components) {
        const int needed = vertex_tracking_vp_components(bounds);
        while (bounds.trackers > 1 && vertex_tracking_vp_components(bounds) > limits.vertex_components)
            --bounds.trackers;
        report("vertex_tracking_vp", "trackers", needed, limits.vertex_components, defaults.trackers, bounds.trackers,
               "vertex");
    }
    return bounds;
}

uniform_limits query_uniform_limits()
{
    uniform_limits limits;
    GLint fragment = 0;
    GLint vertex = 0;
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &fragment);
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &vertex);
    if (fragment > 0)
        limits.fragment_components = fragment;
    if (vertex > 0)
        limits.vertex_components = vertex;
    return limits;
}

std::string projector_fragment_text_for(const program_bounds& bounds)
{
    std::string text = gl::cg::projector_fragment_text();
    const program_bounds defaults;
    if (bounds.views != defaults.views) {
        const std::string v = number(bounds.views);
        for (const char* name : {"povs", "povs_modelview", "povs_projection", "povs_radial_params", "pov_center"})
            replace_exact(text, std::string(name) + "[32];", std::string(name) + "[" + v + "];");
        replace_exact(text, "int views = int(clamp(blend_params_3.z, 0., 32.));",
                      "int views = int(clamp(blend_params_3.z, 0., " + v + ".));");
        replace_exact(text, "float value[32];", "float value[" + v + "];");
    }
    if (bounds.shadow_boxes != defaults.shadow_boxes) {
        // An array of no element is no GLSL: one unused corner stays declared.
        replace_exact(text, "bbox_shadows[32];", "bbox_shadows[" + number(std::max(1, bounds.shadow_boxes * 8)) + "];");
        replace_exact(text, "int(clamp(bbox_shadows_params.x, 0., 4.))",
                      "int(clamp(bbox_shadows_params.x, 0., " + number(bounds.shadow_boxes) + ".))");
    }
    return text;
}

std::string study_fragment_text_for(const program_bounds& bounds)
{
    std::string text = gl::cg::study_fragment_text();
    const program_bounds defaults;
    if (bounds.lights != defaults.lights) {
        const std::string n = number(bounds.lights);
        replace_exact(text, "light_pos[100];", "light_pos[" + n + "];");
        replace_exact(text, "light_color[100];", "light_color[" + n + "];");
        replace_exact(text, "min(light_params.w, 100.)", "min(light_params.w, " + n + ".)");
    }
    // The only word the study text is compiled with, made in the text.
    return gl::cg::with_projector_count(text);
}

std::string vertex_tracking_text_for(const program_bounds& bounds)
{
    std::string text = gl::cg::vertex_tracking_text();
    const program_bounds defaults;
    if (bounds.trackers != defaults.trackers) {
        const std::string n = number(bounds.trackers);
        replace_exact(text, "ori_trackers_pos[100];", "ori_trackers_pos[" + n + "];");
        replace_exact(text, "trans_trackers_pos[100];", "trans_trackers_pos[" + n + "];");
        replace_exact(text, "clamp(params.x, 0., 100.)", "clamp(params.x, 0., " + n + ".)");
    }
    return text;
}

int projector_variant::key() const
{
    // Each switch is one base-4 digit (its value + 1).
    int key = 0;
    for (const int value : {blend, split, video, linear_content ? 1 : 0, linear_curve ? 1 : 0, blocker, repeat, clip,
                            video_alpha, inspect})
        key = key * 4 + value + 1;
    return key;
}

projector_variant choose_projector_variant(const projector_values& values)
{
    const float* projection = values.projection_params;
    const float* mask = values.mask_color_correction;
    projector_variant v;
    const bool blending = projection[0] > 0.5f;
    if (blending && values.blend_params_3[1] > 0.f)
        return v; // per-fragment weights: the general program holds the views' arrays
    if (projection[1] > 0.5f) {
        // A blocker draws opaque black and nothing else: one variant for all of them.
        return projector_variant{0, 0, 0, false, false, 1, 0, 0, 0, 0};
    }
    v.blocker = 0;
    v.blend = blending ? 1 : 0;
    v.split = projection[3] > 1.5f ? 2 : projection[3] > 0.5f ? 1 : 0;
    v.video = values.video_tex_ratio[0] > 0.f && values.video_tex_ratio[1] > 0.f ? 1 : 0;
    v.linear_content = values.video_color_correction[2] == 1.f;
    v.linear_curve = blending && mask[0] == 1.f;
    v.repeat = projection[2] > 0.5f ? 1 : 0;
    v.clip = projection[2] < 0.5f ? 1 : 0;
    v.video_alpha = values.blend_params_2[2] > 0.5f ? 1 : 0;
    v.inspect = blending && mask[2] < 0.f ? 1 : 0;
    return v;
}

std::string projector_variant_defines(const projector_variant& variant)
{
    if (variant.general())
        return {};
    std::string text = "#define PJ_VARIANT\n";
    for (const auto& [name, value] : {std::pair{"PJ_BLEND", variant.blend},
                                      {"PJ_SPLIT", variant.split},
                                      {"PJ_VIDEO", variant.video},
                                      {"PJ_LINEAR_CONTENT", variant.linear_content ? 1 : 0},
                                      {"PJ_LINEAR_CURVE", variant.linear_curve ? 1 : 0},
                                      {"PJ_BLOCKER", variant.blocker},
                                      {"PJ_REPEAT", variant.repeat},
                                      {"PJ_CLIP", variant.clip},
                                      {"PJ_VIDEO_ALPHA", variant.video_alpha},
                                      {"PJ_INSPECT", variant.inspect}})
        text += std::string("#define ") + name + " " + number(value) + "\n";
    return text;
}

const std::vector<std::string>& fragment_parameter_table(const std::string& entry_point)
{
    static const std::map<std::string, std::vector<std::string>> tables = {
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
        {"tex_coord_fp", {}},
        {"mask_debug_fp", {"texture"}},
        {"depth_edge_fp", {"texture", "params"}},
        {"depth_gl_fp", {"mvp", "params"}},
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
    static const std::vector<std::string> none;
    const auto it = tables.find(entry_point);
    return it == tables.end() ? none : it->second;
}

const std::vector<std::string>& vertex_parameter_table(const std::string& entry_point)
{
    static const std::map<std::string, std::vector<std::string>> tables = {
        {"shadow_gl_vp", {"mvp", "object", "params"}},
        {"shading_gl_vp", {"mvp", "object"}},
        {"depth_gl_vp", {"mvp", "object", "params"}},
        {"texture_rendering_vp", {"projection", "modelview"}},
        {"projector_render_vp", {"projection", "modelview", "obj_transform", "lens_type", "radial_params"}},
        {"vertex_tracking_vp",
         {"modelview", "projection", "object2world", "params", "ori_trackers_pos", "trans_trackers_pos"}},
    };
    static const std::vector<std::string> none;
    const auto it = tables.find(entry_point);
    return it == tables.end() ? none : it->second;
}

sg_renderer_programs::sg_renderer_programs() = default;

sg_renderer_programs::~sg_renderer_programs() = default;

namespace sg_renderer_programs_detail {

void load_vertex(gl::cg::vertex_program& program, const std::string& text, const std::string& entry)
{
    program.set_parameter_table(vertex_parameter_table(entry));
    program.load(gl::cg::with_prelude({text}), entry);
}

void load_fragment(gl::cg::fragment_program& program, const std::vector<std::string>& texts, const std::string& entry)
{
    // A table with no entry (tex_coord_fp) means "declaration order" to the program class: give it a
    // name it will not find, so that no uniform of the shared text gets an id.
    std::vector<std::string> table = fragment_parameter_table(entry);
    if (table.empty())
        table.push_back("");
    program.load_cg(texts, entry, table);
}

} // namespace sg_renderer_programs_detail

void sg_renderer_programs::load(const program_bounds& program_bounds_)
{
    if (loaded)
        return;
    // Set first, so that a program that fails is not compiled again every frame.
    loaded = true;
    bounds = program_bounds_;
    study_source = study_fragment_text_for(bounds);
    const std::string& study_vertex = gl::cg::study_vertex_text();
    const std::string& corrections = gl::cg::color_library_text();

    load_vertex(shadow_gl_vp, study_vertex, "shadow_gl_vp");
    load_vertex(texture_rendering_vp, study_vertex, "texture_rendering_vp");
    load_fragment(single_pass_fp, {study_source}, "single_pass_fp");
    load_vertex(shading_gl_vp, study_vertex, "shading_gl_vp");
    load_fragment(shading_gl_fp, {study_source}, "shading_gl_fp");
    load_fragment(light_beam_fp, {study_source}, "light_beam_fp");
    load_fragment(led_gl_fp, {study_source}, "led_gl_fp");
    load_fragment(tex_coord_fp, {study_source}, "tex_coord_fp");
    load_fragment(color_invert_fp, {study_source}, "color_invert_fp");
    load_vertex(projector_render_vp, gl::cg::projector_vertex_text(), "projector_render_vp");
    load_fragment(projector_render_fp, {corrections, projector_fragment_text_for(bounds)}, "projector_render_fp");
    load_fragment(led_processor_render_fp, {corrections, gl::cg::led_processor_text()}, "led_processor_render_fp");
    load_vertex(vertex_tracking_vp, vertex_tracking_text_for(bounds), "vertex_tracking_vp");
    load_fragment(mask_debug_fp, {study_source}, "mask_debug_fp");
    load_fragment(depth_edge_fp, {study_source}, "depth_edge_fp");
    load_fragment(display_float_tex_fp, {gl::cg::float_display_text()}, "display_float_tex_fp");
    load_vertex(depth_gl_vp, study_vertex, "depth_gl_vp");
    load_fragment(depth_gl_fp, {study_source}, "depth_gl_fp");
}

namespace sg_renderer_programs_detail {

// The general program's value of a parameter (floats, vectors, matrices as GL stores them).
bool read_uniform(const gl::cg::fragment_program& program, int32_t id, float* values)
{
    if (!program.is_loaded())
        return false;
    const auto& parameters = program.parameters();
    if (id < 0 || static_cast<size_t>(id) >= parameters.size() || parameters[size_t(id)].location < 0)
        return false;
    glGetUniformfv(program.get_program(), parameters[size_t(id)].location, values);
    return true;
}

// Copies every non-array value and texture the variant reads from the general program.
void copy_parameters(const gl::cg::fragment_program& from, gl::cg::fragment_program& to)
{
    const auto& source = from.parameters();
    const auto& target = to.parameters();
    const size_t n = std::min(source.size(), target.size());
    for (size_t id = 0; id < n; ++id) {
        const gl::cg::cg_parameter& s = source[id];
        const gl::cg::cg_parameter& t = target[id];
        if (t.location < 0 || s.location < 0 || s.type == gl::cg::type_array)
            continue;
        if (t.texture_unit >= 0) {
            if (s.texture != 0)
                to.set_texture_parameter(static_cast<int32_t>(id), s.texture);
            continue;
        }
        float values[16] = {};
        glGetUniformfv(from.get_program(), s.location, values);
        const GLuint program = to.get_program();
        switch (s.type) {
        case gl::cg::type_float: glProgramUniform1fv(program, t.location, 1, values); break;
        case gl::cg::type_float2: glProgramUniform2fv(program, t.location, 1, values); break;
        case gl::cg::type_float3: glProgramUniform3fv(program, t.location, 1, values); break;
        case gl::cg::type_float4: glProgramUniform4fv(program, t.location, 1, values); break;
        case gl::cg::type_float3x3: glProgramUniformMatrix3fv(program, t.location, 1, GL_FALSE, values); break;
        case gl::cg::type_float4x4: glProgramUniformMatrix4fv(program, t.location, 1, GL_FALSE, values); break;
        default: break;
        }
    }
}

} // namespace sg_renderer_programs_detail

projector_variant sg_renderer_programs::current_projector_variant() const
{
    projector_values values;
    float ratio[4] = {};
    if (!read_uniform(projector_render_fp, projector_render_fp_id::projection_params, values.projection_params) ||
        !read_uniform(projector_render_fp, projector_render_fp_id::blend_params_2, values.blend_params_2) ||
        !read_uniform(projector_render_fp, projector_render_fp_id::blend_params_3, values.blend_params_3) ||
        !read_uniform(projector_render_fp, projector_render_fp_id::video_tex_ratio, ratio) ||
        !read_uniform(projector_render_fp, projector_render_fp_id::video_color_correction,
                      values.video_color_correction) ||
        !read_uniform(projector_render_fp, projector_render_fp_id::mask_color_correction, values.mask_color_correction))
        return {};
    values.video_tex_ratio[0] = ratio[0];
    values.video_tex_ratio[1] = ratio[1];
    return choose_projector_variant(values);
}

gl::cg::fragment_program& sg_renderer_programs::bind_projector_variant(const projector_variant& variant)
{
    gl::cg::fragment_program* chosen = &projector_render_fp;
    if (!variant.general() && projector_render_fp.is_loaded()) {
        auto& slot = projector_variants[variant.key()];
        if (!slot) {
            slot = std::make_unique<gl::cg::fragment_program>();
            load_fragment(
                *slot,
                {gl::cg::color_library_text(), projector_variant_defines(variant), projector_fragment_text_for(bounds)},
                "projector_render_fp");
        }
        if (slot->is_loaded()) {
            copy_parameters(projector_render_fp, *slot);
            chosen = slot.get();
        }
    }
    chosen->bind();
    return *chosen;
}

gl::cg::fragment_program& sg_renderer_programs::bind_projector_fp()
{
    projector_fp_bound = true;
    return bind_projector_variant(current_projector_variant());
}

void sg_renderer_programs::disable_projector_fp()
{
    // Disabling clears the fragment stage whichever program is bound there.
    projector_fp_bound = false;
    projector_render_fp.disable();
}

void sg_renderer_programs::bind_study_pair(study_program_state state)
{
    program_state = state;
    switch (state) {
    case study_program_state::shading:
        shading_gl_vp.bind();
        shading_gl_fp.bind();
        break;
    case study_program_state::beams:
        shading_gl_vp.bind();
        light_beam_fp.bind();
        break;
    case study_program_state::led:
        shading_gl_vp.bind();
        led_gl_fp.bind();
        break;
    case study_program_state::lit:
        shadow_gl_vp.bind();
        single_pass_fp.bind();
        break;
    }
}

void sg_renderer_programs::disable_study_pair()
{
    switch (program_state) {
    case study_program_state::shading:
        shading_gl_vp.disable();
        shading_gl_fp.disable();
        break;
    case study_program_state::beams:
        shading_gl_vp.disable();
        light_beam_fp.disable();
        break;
    case study_program_state::led:
        shading_gl_vp.disable();
        led_gl_fp.disable();
        break;
    case study_program_state::lit:
        shadow_gl_vp.disable();
        single_pass_fp.disable();
        break;
    }
}

} // namespace vesk::sg
