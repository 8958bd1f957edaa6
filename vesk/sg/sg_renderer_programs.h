#pragma once

// sg_renderer_programs: the scene renderer's shader programs, one set per drawing thread, and the bounds of
// their uniform arrays.
//
// Programs and sources (texts in vesk/gl/shaders/scene_programs.h; fragment programs get their parameter ids
// from the position tables below, vertex programs from their texts' declaration order):
//   study vertex text     shadow_gl_vp, texture_rendering_vp, shading_gl_vp, depth_gl_vp (depth pair)
//   study fragment text   single_pass_fp (after "MAX_NUM_PJ" -> 500), shading_gl_fp, light_beam_fp, led_gl_fp,
//                         tex_coord_fp, color_invert_fp, mask_debug_fp, depth_edge_fp, depth_gl_fp
//   projector text        projector_render_vp; colour correction + projector_render_fp
//   LED processor text    colour correction + led_processor_render_fp
//   vertex tracking text  vertex_tracking_vp
//   float display text    display_float_tex_fp
//
// Bounds: 100 lights, 100 trackers, 32 projector views, 4 shadow boxes (32 corners), 500 projectors. Before
// compiling, fit_program_bounds compares what the three big programs need with the uniform components the
// driver offers per stage; where it offers less, that bound is lowered (one log line per lowered bound) and
// the array is declared smaller in the text. Data beyond a bound are clamped by the setters of sg_renderer,
// each kind logged once per process.
//
// Why a set per drawing thread: output windows draw on threads of their own, and a program's uniforms are
// state of the program object shared by every context; two threads setting `projection` on one program
// would draw with each other's matrices. Each thread's set is compiled on its first use.
//
// Threads: a set is used only by the thread that loaded it (its GL context current).

#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/cg_vertex_program.h"
#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

// Sizes of the uniform arrays.
struct program_bounds {
    int lights = 100;
    int trackers = 100;
    int views = 32;
    int shadow_boxes = 4; // 8 corners each in bbox_shadows
    int projectors = 500;

    bool operator==(const program_bounds&) const = default;
};

// What the driver offers (GL_MAX_{FRAGMENT,VERTEX}_UNIFORM_COMPONENTS, in floats).
struct uniform_limits {
    int fragment_components = 16384;
    int vertex_components = 16384;
};

// The uniform components (floats, vec4 slots) each program needs with these bounds.
int projector_render_fp_components(const program_bounds& bounds);
int shading_gl_fp_components(const program_bounds& bounds);
int vertex_tracking_vp_components(const program_bounds& bounds);

// The default bounds, each lowered until its program fits the limits; one line per lowered bound goes to
// `messages` (the caller logs them).
program_bounds fit_program_bounds(const uniform_limits& limits, std::vector<std::string>* messages);

// The limits of the current GL context (the defaults when GL answers nothing).
uniform_limits query_uniform_limits();

// The texts with the array sizes of these bounds (the defaults leave a text unchanged).
std::string projector_fragment_text_for(const program_bounds& bounds);
std::string study_fragment_text_for(const program_bounds& bounds);
std::string vertex_tracking_text_for(const program_bounds& bounds);

// Parameter ids (positions), as the renderer sets them.
namespace shading_gl_fp_id {
enum : int32_t {
    camera_center,
    ambient_color,
    diffuse_color,
    specular_color,
    light_pos,
    light_color,
    light_params,
    object_params
};
}
namespace single_pass_fp_id {
enum : int32_t {
    cam_center,
    pj_depth_map_3d,
    pj_pov_tex,
    pj_params_tex,
    video_tex,
    video_tex_params,
    global_params,
    study_params,
    ambient_color,
    diffuse_color,
    specular_color,
    blend_params,
    uv_resize_params
};
}
namespace light_beam_fp_id {
enum : int32_t { eye_center, PJ_center, light_params, pj0_mvp, pj0_depth_map, shadow_params, anim_params };
}
namespace led_gl_fp_id {
enum : int32_t { video_tex, video_tex_params, processor_param, cam_center };
}
namespace color_invert_fp_id {
enum : int32_t { alpha, texture_size, texture };
}
namespace mask_debug_fp_id {
enum : int32_t { texture };
}
namespace depth_edge_fp_id {
enum : int32_t { texture, params };
}
namespace depth_gl_fp_id {
enum : int32_t { mvp, params };
}
namespace projector_render_fp_id {
enum : int32_t {
    video_texture,
    alpha_texture,
    video_tex_ratio,
    alpha_tex_ratio,
    mask_color_correction,
    video_color_correction,
    split_params,
    projection_params,
    projection_params_2,
    blend_params,
    blend_params_2,
    blend_params_3,
    object_transform,
    pov_center,
    povs,
    povs_modelview,
    povs_projection,
    povs_radial_params,
    bbox_shadows_params,
    bbox_shadows
};
}
namespace led_processor_render_fp_id {
enum : int32_t { texture, tex_size, brightness, contrast };
}
namespace display_float_tex_fp_id {
enum : int32_t { texture };
}
// Vertex programs.
namespace shading_gl_vp_id {
enum : int32_t { mvp, object };
}
namespace shadow_gl_vp_id {
enum : int32_t { mvp, object, params };
}
namespace depth_gl_vp_id {
enum : int32_t { mvp, object, params };
}
namespace texture_rendering_vp_id {
enum : int32_t { projection, modelview };
}
namespace projector_render_vp_id {
enum : int32_t { projection, modelview, obj_transform, lens_type, radial_params };
}
namespace vertex_tracking_vp_id {
enum : int32_t { modelview, projection, object2world, params, ori_trackers_pos, trans_trackers_pos };
}

// A specialised projector_render_fp: the switches of the projector text set to what one draw uses (the text
// says what each means). The general program is blend 2 with the others left to the uniforms; a test switch
// is -1 (the uniform decides), 0 or 1.
struct projector_variant {
    int blend = 2;
    int split = -1;
    int video = -1;
    bool linear_content = false;
    bool linear_curve = false;
    int blocker = -1;
    int repeat = -1;
    int clip = -1;
    int video_alpha = -1;
    int inspect = -1;

    bool operator==(const projector_variant&) const = default;
    bool general() const { return *this == projector_variant{}; }
    // A small number unique per variant (the cache's key).
    int key() const;
};

// The general program's values a draw's variant is chosen from.
struct projector_values {
    float projection_params[4] = {};
    float blend_params_2[4] = {};
    float blend_params_3[4] = {};
    float video_tex_ratio[2] = {};
    float video_color_correction[4] = {};
    float mask_color_correction[4] = {};
};

// The variant a draw with these uniform values of the general program needs: per-fragment weights keep the
// general program (its arrays are set on it alone); otherwise every switch is fixed in the text (a blocker's
// variant draws black whatever the others say).
projector_variant choose_projector_variant(const projector_values& values);

// The projector text's defines for a variant (empty for the general program).
std::string projector_variant_defines(const projector_variant& variant);

// Position -> uniform name of each fragment program (the GLSL names of the texts).
const std::vector<std::string>& fragment_parameter_table(const std::string& entry_point);
// The same for the vertex programs (their texts declare the uniforms in this order).
const std::vector<std::string>& vertex_parameter_table(const std::string& entry_point);

// Which pair of the projection study is bound (the parameter setters read it).
enum class study_program_state : int { shading = 0, beams = 3, led = 4, lit = 5 };

struct sg_renderer_programs {
    sg_renderer_programs();
    ~sg_renderer_programs();
    sg_renderer_programs(const sg_renderer_programs&) = delete;
    sg_renderer_programs& operator=(const sg_renderer_programs&) = delete;

    // Compiles every program once (later calls return at once); a program that fails is logged by the
    // program classes and stays unloaded, so its passes draw without it.
    void load(const program_bounds& bounds);
    bool loaded = false;
    program_bounds bounds;
    // The study source as compiled (no "MAX_NUM_PJ" left).
    std::string study_source;

    gl::cg::vertex_program shadow_gl_vp;
    gl::cg::vertex_program texture_rendering_vp;
    gl::cg::fragment_program single_pass_fp;
    gl::cg::vertex_program shading_gl_vp;
    gl::cg::fragment_program shading_gl_fp;
    gl::cg::fragment_program light_beam_fp;
    gl::cg::fragment_program led_gl_fp;
    gl::cg::fragment_program tex_coord_fp;
    gl::cg::fragment_program color_invert_fp;
    gl::cg::vertex_program projector_render_vp;
    gl::cg::fragment_program projector_render_fp;
    gl::cg::fragment_program led_processor_render_fp;
    gl::cg::vertex_program vertex_tracking_vp;
    gl::cg::fragment_program mask_debug_fp;
    gl::cg::fragment_program depth_edge_fp;
    gl::cg::fragment_program display_float_tex_fp;
    gl::cg::vertex_program depth_gl_vp;
    gl::cg::fragment_program depth_gl_fp;

    // The study's projector pictures as float textures (uploaded by set_study_global_parameters when the
    // renderer's pictures differ from the last upload, kept here as both pictures' texels in turn).
    gl::texture_rectangle study_view_texture;
    gl::texture_rectangle study_parameter_texture;
    std::vector<float> study_uploaded_pictures;

    // The projector draw's fragment program: the renderer sets every parameter on projector_render_fp, the
    // general program; bind_projector_fp picks the variant those values need, compiles it on first use (on
    // this thread, as the rest of the set), copies the values it reads (no arrays: a variant has none) and
    // binds it, or binds the general program when the variant fails to compile. Returns the bound program.
    gl::cg::fragment_program& bind_projector_fp();
    void disable_projector_fp();
    // Between bind_projector_fp and disable_projector_fp (a draw that changes the values binds again).
    bool projector_fp_bound = false;
    // The variant bind_projector_fp would bind now (tests and the benchmark look at it).
    projector_variant current_projector_variant() const;
    // Binds this variant regardless of the uniforms (same copy of the values); the general one for {}.
    gl::cg::fragment_program& bind_projector_variant(const projector_variant& variant);
    std::map<int, std::unique_ptr<gl::cg::fragment_program>> projector_variants;

    study_program_state program_state = study_program_state::shading;
    // Binds / disables the study pair of a state.
    void bind_study_pair(study_program_state state);
    void disable_study_pair();
};

} // namespace vesk::sg
