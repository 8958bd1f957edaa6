#pragma once

// The scene renderer's frame: one entry (`render_primitives`) draws a flat primitive list for one view into the
// current GL target and chooses the frame: the measurement view, the projection study, or the general scene
// frame (`render_scene`): the editor's wireframe and textured views and a projector's output image, where each
// object's content goes through the projector programs with soft-edge blending.
//
// `sg_render_settings` is the per-call record of options; callers build it on the stack. Everything a call
// needs travels in `frame_inputs` (per-output values included): the frame writes no primitive, view owner or
// editor state, so output threads may draw one scene side by side while the main thread waits.
//
// Limits: the projector program holds four shadow boxes; more are dropped with one log line per renderer.
//
// Threads: the thread that holds the GL context (the UI thread or an output's render thread).

#include "vesk/math/matrix.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace vesk::gl {
class texture_rectangle;
}
namespace vesk::blending {
struct blending_options;
struct blending_object_entry;
} // namespace vesk::blending

namespace vesk::sg {

class primitive;
class view_control;
class sg_renderer;
class object_manipulator;
struct calibration_context;

using render_color = std::array<double, 4>;

struct sg_render_settings {
    bool show_grid = false;
    bool show_axis = false;
    bool show_gizmo = false;
    bool show_calibration = false;
    bool show_calibration_points = false;
    bool projector_output = false;
    bool calibration_option_a = false;
    bool show_content_in_calibration = false;
    bool calibration_option_b = false;
    bool show_background = false;
    bool use_blending = false;
    uint8_t test_pattern_subdivisions = 0;
    int task_mode = 0;      // 1 calibration task, 2 the study's heat-map task
    int rendering_mode = 0; // 0 wireframe, 1 projection study, 2 study with shadows, 3 textured
    int heat_map_mode = 1;
    int min_full_brightness = 10;
    int max_brightness = 500;
    int sg_tm = 0; // tool mode: 5 tracking-point editing, 6 measurement
    // The measurement tools; only one runs a frame, in this order.
    bool measure_add_point = false;
    bool measure_edit = false;
    bool measure_remove_angle_point = false;
    int gizmo_option = 0;
    int use_stock_pattern = 0;
    int width = 0;
    int height = 0;
    int output_flip = 0;     // 4 mirrors x, 5 mirrors y
    int output_rotation = 0; // 1, 2, 3: 90, 180, 270 degrees
    double aspect_ratio = 16.0 / 9.0;
    double point_size = 5.0;
    double marker_size = 5.0;
    double marker_width = 1.0;
    double zoom = 1.0;
    double opacity = 1.0;
    render_color background_color{0.2, 0.2, 0.2, 1.0};
    render_color highlight_color{0.7, 0.7, 0.7, 1.0};
    render_color selection_color{0.5, 0.5, 0.5, 1.0};
    render_color default_color{0.35, 0.35, 0.35, 1.0};
    render_color reference_color{0.5, 0.5, 0.0, 1.0};
    render_color visible_color{0.0, 0.0, 1.0, 1.0};
    render_color calibration_color_a{0.0, 1.0, 0.0, 1.0};
    render_color calibration_color_b{1.0, 1.0, 1.0, 1.0};
};

// The mask-correction values the frame reads (the rest of the eleven-double record is the blending data's).
struct mask_correction {
    double gain = 1.0;
    double gamma = 2.2;
    double curve = 1.0;
    double black_level = 0.0;
    double black_level_projector_limit = 2.0;
};

// One call of the frame. Pointers may be null (the steps that need them are skipped).
struct frame_inputs {
    const std::vector<primitive*>* primitives = nullptr;
    primitive* selected = nullptr;
    primitive* view_owner = nullptr;
    view_control* view = nullptr; // its projection is computed for this call
    math::matrix<3, 4, double> parent = math::matrix<3, 4, double>::identity(); // the view's parent frame
    sg_render_settings settings;
    const gl::texture_rectangle* blend_mask = nullptr;
    const mask_correction* correction = nullptr;
    // The mask-blending cache (channel -> object id -> views) and the options of real-time blending.
    const std::map<int, std::map<int, blending::blending_object_entry>>* references = nullptr;
    const blending::blending_options* blend_options = nullptr;
    // Per-call overrides (nothing in the scene is written to draw them):
    std::set<int32_t> blocker_ids;   // objects drawn as blockers (blend mode 3) in this call only
    bool real_time_blending = false; // compute the blend per fragment instead of reading blend_mask
    bool weights_kept = false;       // blend_mask holds real-time weights kept from an earlier frame
    double owner_brightness = 0.0;   // the view owner's brightness and contrast as this call uses them
    double owner_contrast = 1.0;
    // The editor's manipulator: the selected primitive's gizmo (show_gizmo) and, in the measurement view, the
    // tools that run; null draws neither.
    object_manipulator* manipulator = nullptr;
    // Receives the matrices of the calibration points' drawing for picking, and asks for the reference
    // object's red redraw (calibration_overlay.h); null keeps nothing.
    calibration_context* calibration = nullptr;
    // The measurement view: the measurement the add-point tool places on, and the mouse in the view (window
    // pixels from its top-left corner) with the state of Shift.
    primitive* tool_primitive = nullptr;
    double mouse_x = 0.0;
    double mouse_y = 0.0;
    bool mouse_shift = false;
};

// The frame's matrix adjustment: zoom on x and y, then (projector output only) rotation about z and mirror in
// front. Row-major.
math::matrix<4, 4, double> output_adjustment(const sg_render_settings& settings);

// The entry: loads the programs once, updates the depth maps, chooses the frame. `projection_out` (may be
// null) receives the view's projection.
void render_primitives(sg_renderer& renderer, const frame_inputs& in, math::matrix<4, 4, double>* projection_out);
// The measurement view of the editor (tool mode 6): every primitive in translucent grey, the one under the
// mouse as lines, then the chosen measurement tool with the mouse's 3D point. Leaves the depth test off and the
// polygon mode GL_FILL.
void render_measurement_pass(const frame_inputs& in);
// The general frame.
void render_scene(sg_renderer& renderer, const frame_inputs& in, math::matrix<4, 4, double>* projection_out);

} // namespace vesk::sg
