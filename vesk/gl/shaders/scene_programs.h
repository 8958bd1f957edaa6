#pragma once

// The scene renderer's shader texts, Cg-style GLSL for cg::fragment_program::load_cg and, with
// cg::with_prelude, cg::vertex_program::load. Vertex and fragment entry points live in two texts (GLSL keeps
// the stages apart); what the vertex entries hand on travels in the compatibility varyings, so that each
// fragment entry also runs over the fixed-function vertex stage:
//   gl_TexCoord[0] texture coordinate 0, gl_TexCoord[1] world position, gl_TexCoord[2] world normal,
//   gl_FrontColor / gl_Color the vertex colour.
// The colour-correction prefix of the scene programs is color_library_text() (layer_programs.h): its short
// color_correction overloads are the prefix, beside the layers' full chain.
//
// Threads: any (constant texts).

#include <string>

namespace vesk::gl::cg {

// Depth scale of the depth maps: depth_gl_fp writes z / shadow_map_factor.
constexpr float shadow_map_factor = 100.0f;
// What the word "MAX_NUM_PJ" of the study texts becomes before compiling: the per-projector arrays of the
// projection study are local arrays, within llvmpipe's limits at this size.
constexpr int study_projector_count = 500;
std::string with_projector_count(std::string text);

// Vertex entries: "depth_gl_vp" (mvp, object), "shading_gl_vp" and "shadow_gl_vp" (mvp, object, params; the
// shadow pass negates the normal when params.x > 0.5), "texture_rendering_vp" (modelview, projection).
const std::string& study_vertex_text();
// Fragment entries: "tex_coord_fp", "depth_gl_fp" (mvp, params), "shading_gl_fp" (ambient_color,
// diffuse_color, specular_color, light_params, light_pos[100], light_color[100], camera_center,
// object_params), "led_gl_fp" (processor_param, video_tex, video_tex_params, cam_center), "color_invert_fp"
// (texture, texture_size, alpha), "mask_debug_fp" (texture), "depth_edge_fp" (texture, params), "single_pass_fp" (cam_center, pj_depth_map_3d, pj_pov_tex, pj_params_tex,
// video_tex, video_tex_params, global_params, study_params, ambient_color, diffuse_color, specular_color,
// blend_params, uv_resize_params). It holds "MAX_NUM_PJ": compile with_projector_count(study_fragment_text()).
// "light_beam_fp" (pj0_mvp, pj0_depth_map, shadow_params, PJ_center, light_params, eye_center, anim_params).
const std::string& study_fragment_text();
// The projector source. Vertex: "projector_render_vp" (projection, modelview, obj_transform, lens_type,
// radial_params); it also hands on the clip position as screen position in gl_TexCoord[3].
const std::string& projector_vertex_text();
// After color_library_text(): "projector_render_fp" (projection_params, video_tex, video_tex_ratio,
// split_params, video_color_correction, mask_color_correction, alpha_tex, alpha_tex_ratio, blend_params,
// blend_params_2, blend_params_3, object_transform, povs[32], povs_modelview[32], povs_projection[32],
// povs_radial_params[32], pov_center[32], bbox_shadows_params, bbox_shadows[32] = 4 boxes of 8 corners,
// projection_params_2: x > 0.5 lets views with povs_radial_params[i].x > 0.5 use their lens-corrected
// matrices).
// The blend mask is `alpha_tex` (red the weight, green the projector count). Content outside the texture
// reads (0, 0, 0, 0).
const std::string& projector_fragment_text();
// "vertex_tracking_vp" (modelview, projection, object2world, params = (tracker count, sigma, radius,
// normalise), ori_trackers_pos[100], trans_trackers_pos[100]): the deformation of tracked models, in world
// space; modelview is the view alone.
const std::string& vertex_tracking_text();
// After color_library_text(): "led_processor_render_fp" (texture, tex_size, brightness, contrast).
const std::string& led_processor_text();
// "display_float_tex_fp" (texture): the red value as grey, alpha 1.
const std::string& float_display_text();

} // namespace vesk::gl::cg
