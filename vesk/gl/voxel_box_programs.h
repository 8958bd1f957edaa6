#pragma once

// The GLSL text of the voxel box's six programs (separable stages, compatibility profile). Uniforms are
// declared in the order of their parameter ids.

namespace vesk::gl::voxel_box_programs {

extern const char* const fill_vertex;       // entry voxel_fill_vp: voxel_params, box_min, box_max, mvp
extern const char* const fill_fragment;     // entry voxel_fill_fp
extern const char* const processing_vertex; // entry voxel_processing_vp
// entry voxel_processing_fp: voxel_tex, feedback_tex, voxel_tex_size, voxel_params, processing_params, blur_axis
extern const char* const processing_fragment;
extern const char* const raymarch_vertex; // entry raymarch_vp: modelViewProj, modelViewInv, voxel_matrix
// entry raymarch_fp: voxel_tex, voxel_tex_size, voxel_params, steps, threshold, box_min, box_max,
// normal_sampling, filtering, proj_matrix, proj_tex, proj_tex_size
extern const char* const raymarch_fragment;

} // namespace vesk::gl::voxel_box_programs
