#include "vesk/media/fx/fx_registration.h"

#include "vesk/core/log_stream.h"
#include "vesk/media/fx/background_removal_fx.h"
#include "vesk/media/fx/cdl_fx.h"
#include "vesk/media/fx/colorspace_fx.h"
#include "vesk/media/fx/ndi_output_fx.h"
#include "vesk/media/fx/stack_fx.h"
#include "vesk/media/fx/transform_fx.h"
#include "vesk/media/fx/transform_programs.h"

#include <array>

namespace vesk::media::fx {

namespace {

void register_transform_fx(const builtin_fx_row& row)
{
    register_fx_class<transform_fx>(row);
    if (!row.unlisted)
        build_transform_programs();
}

// Name, class, category, unlisted, registrar (null: the class is not built yet). The comment after a row
// gives the shared programs its class compiles at registration.
// clang-format off
constexpr std::array<builtin_fx_row, 108> builtin_rows = {{
    {"blur_gauss", "blur_gauss_fx", 0, false, nullptr}, // 1: "gauss_x_fp", "gauss_y_fp", "glow_sources_fp", "glow_fp"
    {"camera", "camera_fx", 5, false, nullptr}, // 2: "radial_distortion_fp", "depth_gl_vp" (vertex), "depth_gl_fp"
    {"voxelizer", "voxelizer_fx", 5, false, nullptr}, // 3
    {"3D", "model_3d_fx", 12, false, nullptr}, // 4
    {"ascii", "ascii_fx", 5, false, nullptr}, // 5
    {"asc_cdl_fx", "asc_cdl_fx", 1, false, register_fx_class<asc_cdl_fx>}, // 6
    {"audio wave", "audio_wave_fx", 5, false, nullptr}, // 7
    {"blob_tracking", "blob_tracking_fx", 7, false, nullptr}, // 8
    {"blob_tracking_2", "blob_tracking_fx", 7, true, nullptr}, // 9
    {"black_and_white", "bw_fx", 1, false, nullptr}, // 10: "bw_fp"
    {"circular_gradient", "circular_gradient_fx", 5, false, nullptr}, // 11
    {"Color Keying", "color_keying_fx", 10, false, nullptr}, // 12: "chroma_keying_fp", "gauss_x_fp", "gauss_y_fp", "edge_thin_fp"
    {"solid color", "color_source_fx", 5, false, nullptr}, // 13
    {"color_transfer", "color_transfer_fx", 1, false, nullptr}, // 14: "color_transfer_fp"
    {"color_transform_fx", "color_transform_fx", 1, false, register_fx_class<color_transform_fx>}, // 15
    {"clone", "clone_fx", 12, false, nullptr}, // 16
    {"curtain_fx", "curtain_fx", 11, false, nullptr}, // 17: "bump_map_vertex" (vertex), "bump_map_fragment"
    {"curtain_fx_1", "curtain_fx", 11, true, nullptr}, // 18
    {"curtain_fx_2", "curtain_fx", 11, true, nullptr}, // 19
    {"reveal_video", "reveal_video_fx", 5, false, nullptr}, // 20: "reveal_video"
    {"countdown_fx", "countdown_fx", 5, false, nullptr}, // 21
    {"defocus", "defocus_fx", 0, false, nullptr}, // 22: "defocus_fp"
    {"delay analyzer", "delay_fx", 5, false, nullptr}, // 23: "delay_fp"
    {"echo", "echo_fx", 3, false, nullptr}, // 24
    {"equalize", "equalize_fx", 1, false, nullptr}, // 25: "equalize_fp", "equalize_histogram_fp"
    {"feedback", "feedback_fx", 3, false, nullptr}, // 26: "threshold_fp", "mask_fp"
    {"feedback_float", "feedback_float_fx", 3, false, nullptr}, // 27: "blend_fade_fp", "display_fp"
    {"freeze_frame", "freeze_frame_fx", 3, false, nullptr}, // 28
    {"glass", "glass_fx", 2, false, nullptr}, // 29: "glass_fp"
    {"Gpgpu_Fluid FX", "gpgpu_fluid_fx", 5, false, nullptr}, // 30
    {"varnix_auto_mask_fx", "varnix_auto_mask_fx", 7, false, nullptr}, // 31
    {"varnix_blobs_renderer", "varnix_blobs_renderer", 7, false, nullptr}, // 32
    {"halftoning", "halftoning_fx", 4, false, nullptr}, // 33: "halftoning_fp", "halftoning_2_fp", "blur_x_fp", "blur_y_fp"
    {"Keyer", "keyer_fx", 10, false, nullptr}, // 34: "keyer_fp", "gauss_x_fp", "gauss_y_fp", "edge_thin_fp"
    {"keystone", "keystone_fx", 2, false, nullptr}, // 35: "projector_homography_fp"
    {"Kinect_3D_Render", "kinect_render_fx", 14, false, nullptr}, // 36: "depth_background_fp", "depth_movement_fp"
    {"kynetic_screen", "kynetic_screen_fx", 2, false, nullptr}, // 37
    {"light point tracker", "light_point_fx", 7, false, nullptr}, // 38
    {"lightning", "lightning_fx", 5, false, nullptr}, // 39
    {"linear_gradient", "linear_gradient_fx", 5, false, nullptr}, // 40
    {"liquid_paint", "liquid_paint_fx", 4, false, nullptr}, // 41: "equalize_fp", "liquid_fp"
    {"lut", "lut_fx", 1, false, nullptr}, // 42: "lut_cube_fp"
    {"mask_fx", "mask_fx", 9, false, nullptr}, // 43
    {"metaballs", "metaballs_fx", 5, false, nullptr}, // 44: "render_metaballs_fp"
    {"movement analyzer", "movement_fx", 7, false, nullptr}, // 45: "movement_fp", "variance_fp", "motion_blur_fp", "simple_optical_flow_fp"
    {"movement analyser 2", "movement_fx", 7, true, nullptr}, // 46
    {"ndi_out", "ndi_source_fx", 14, false, ndi_source_fx::register_row}, // 47
    {"noise_3D", "noise_3d_fx", 13, false, nullptr}, // 48
    {"noise_gradient", "vesk::media::noise_perlin_fx", 13, false, nullptr}, // 49: "perlin_spatial"
    {"notch", "notch_plugin_fx", 14, false, nullptr}, // 50
    {"stype", "stype_fx", 14, false, nullptr}, // 51
    {"particle_generative", "particle_gen_fx", 5, false, nullptr}, // 52: "alpha_fp", "gauss_fp"
    {"particle_generative_1", "particle_gen_fx", 5, true, nullptr}, // 53
    {"particle_generative_2", "particle_gen_fx", 5, true, nullptr}, // 54
    {"Pattern Detector", "pattern_detector_fx", 7, false, nullptr}, // 55
    {"picture_buffer_fx", "picture_buffer_fx", 11, false, nullptr}, // 56
    {"pixelize", "pixelize_fx", 4, false, nullptr}, // 57: "pixelize_fp", "sobel_fp", "special_anisotropic_fp"
    {"quad_transfer", "quad_transfer_fx", 12, false, nullptr}, // 58
    {"rescale", "rescale_fx", 12, false, nullptr}, // 59: "rescale_fp"
    {"retinal", "retinal_fx", 11, false, nullptr}, // 60: "retinal_fp", "blur_box_x_fp", "blur_box_y_fp"
    {"Rutt-Etra-izer", "ruttetraizer_fx", 5, false, nullptr}, // 61: "depth_background_fp", "depth_movement_fp"
    {"rt_dravo", "rt_dravo_fx", 7, false, nullptr}, // 62: "gray_inverted_fp", "filtering_fp"
    {"seek_frame_fx", "seek_frame_fx", 3, false, nullptr}, // 63
    {"seek_frame_1_fx", "seek_frame_fx", 3, true, nullptr}, // 64
    {"seek_frame_2_fx", "seek_frame_fx", 3, true, nullptr}, // 65
    {"seek_frame_3_fx", "seek_frame_fx", 3, true, nullptr}, // 66
    {"seek_frame_4_fx", "seek_frame_fx", 3, true, nullptr}, // 67
    {"seek_frame_5_fx", "seek_frame_fx", 3, true, nullptr}, // 68
    {"seek_frame_6_fx", "seek_frame_fx", 3, true, nullptr}, // 69
    {"lighting_multicam", "lighting_multicam_fx", 7, false, nullptr}, // 70
    {"lighting silhouette", "lighting_silhouette_fx", 7, false, nullptr}, // 71: "swap_tex_pos_vp" (vertex), "silhouette_fp"
    {"lighting renderer", "lighting_renderer_fx", 5, false, nullptr}, // 72: "lighting_renderer_vp" (vertex), "lighting_renderer_fp"
    {"relighting", "relighting_fx", 5, false, nullptr}, // 73: "relighting_vp" (vertex), "relighting_fp", "shadow_vp" (vertex), "shadow_fp"
    {"Shadow Enhancer", "shadow_enhancer_fx", 11, false, nullptr}, // 74: "shadow_enhancer_fp"
    {"shape_ripple", "shape_ripple_fx", 5, false, nullptr}, // 75
    {"skip_frame", "skip_frame_fx", 3, false, nullptr}, // 76
    {"dravo_color", "dravo_color_fx", 7, false, nullptr}, // 77
    {"Smoke FX", "smoke_fx", 5, false, nullptr}, // 78
    {"Spot tracker FX", "spot_tracker_fx", 11, false, nullptr}, // 79
    {"stack fx", "stack_fx", 16, false, register_fx_class<stack_fx>}, // 80
    {"storyboard", "storyboard_fx", 3, false, nullptr}, // 81
    {"strobe", "strobe_fx", 5, false, nullptr}, // 82
    {"Stroboscope FX", "stroboscope_fx", 5, false, nullptr}, // 83
    {"stutter fx", "stutter_fx", 5, false, nullptr}, // 84
    {"Sword_tracking", "sword_fx", 11, false, nullptr}, // 85
    {"Rudarar", "rudarar_fx", 12, false, nullptr}, // 86: "swap_tex_pos_vp" (vertex), "volumic_fp", "cubemap_fp", "rudarar_fp"
    {"test pattern", "test_pattern_fx", 5, false, nullptr}, // 87
    {"text engine", "text_fx", 5, false, nullptr}, // 88
    {"time_code_fx", "time_code_fx", 3, false, nullptr}, // 89
    {"tile", "tile_fx", 12, false, nullptr}, // 90: "tile_fp"
    {"time_displacement", "time_displacement_fx", 3, false, nullptr}, // 91: "time_displacement"
    {"toon shader", "toon_shader_fx", 4, false, nullptr}, // 92: "toon_fp", "sobel_fp", "anisotropic_fp"
    {"transform_3D", "transform_fx", 1, false, register_transform_fx}, // 93: "straight_fp", "transform_fp" per blend formula
    {"uv_transfer", "uv_transfer_fx", 12, false, nullptr}, // 94
    {"VCI Recorder", "vci_recorder_fx", 6, false, nullptr}, // 95
    {"vci_recorder_2_fx", "vci_recorder_fx", 6, true, nullptr}, // 96
    {"VCI Recorder 2", "vci_recorder_fx", 6, true, nullptr}, // 97
    {"VCI Recorder V2", "vci_recorder_v2_fx", 6, false, nullptr}, // 98
    {"VCI Recorder V2 2", "vci_recorder_v2_fx", 6, true, nullptr}, // 99
    {"vci_recorder_v2_2_fx", "vci_recorder_v2_fx", 6, true, nullptr}, // 100
    {"vector_flow", "vector_flow_fx", 5, false, nullptr}, // 101: "equalize_fp"
    {"vquantize", "vquantize_fx", 5, false, nullptr}, // 102: "vquantize_fp"
    {"vquantize_2", "vquantize_fx", 5, true, nullptr}, // 103
    {"warp map", "warp_map_fx", 2, false, nullptr}, // 104: "warp_map_fp"
    {"twister", "warp_fx", 12, false, nullptr}, // 105
    {"wave ripple", "wave_ripple_fx", 2, false, nullptr}, // 106: "wave_ripple_fp", "wave_ripple_2_fp"
    {"linear_transform_xyz", "linear_transform_xyz_fx", 1, false, nullptr}, // 107: "linear_transform_fp"
    {"NV VFX bg removal", "nvvfx_background_removal_fx", 10, false, nvvfx_background_removal_fx::register_row}, // 108: SDK set-up, then "alpha_comp_fp"
}};
// clang-format on

} // namespace

std::span<const builtin_fx_row> builtin_fx_table()
{
    return builtin_rows;
}

int32_t register_builtin_fx()
{
    int32_t registered = 0;
    for (const builtin_fx_row& row : builtin_rows) {
        if (row.register_row == nullptr)
            continue;
        row.register_row(row);
        ++registered;
    }
    log_info << log_module("fx") << registered << " of " << builtin_rows.size() << " built-in effects registered"
             << log_end();
    return registered;
}

} // namespace vesk::media::fx
