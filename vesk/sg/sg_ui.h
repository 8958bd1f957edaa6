#pragma once

// sg_ui: the scene editor's state, held by value by the scene graph, and the per-output drawing: each output
// of an output window calls render_output, which draws the identification or test pattern the ident settings
// ask for, an LED processor's output, or the scene as the output's display primitive sees it
// (render_display_view), with the key's grid warp over it and the static-blending pre-render before it.
//
// Per-output values travel in the call: render_output snapshots the editor state it reads into an
// `output_settings` record (output_settings_for) and draws from that record only. Nothing the drawing does
// writes the editor, the display, the scene or an object: the selected calibration display and colour, the
// blockers of a view, the static pre-render's brightness / blending type / warp switch are overrides inside
// the record. Two output threads can therefore draw one scene side by side.
//
// Shared lazy state of the drawing (pattern effects, the once-only reports) is created on first use under
// `lazy_mutex_`; what belongs to one GL context (the static-blending framebuffer, kept and reused, and the
// warp's capture texture) is kept per drawing thread.
//
// Threads: the editor fields are written on the main thread; render_output and its companions run on the
// thread that draws an output (the main thread, or an output window's render thread while the main thread
// waits for its frame).

#include "vesk/math/matrix.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vesk::gl {
class texture_rectangle;
}

namespace vesk::sg {

class scene_graph;
class primitive;
struct sg_render_settings;
struct sg_ui_lazy_state;

using rgb_color = std::array<double, 3>;

// The calibration display options (saved as <cdo> by the editor's displays).
struct calibration_display_options {
    bool enable = false;             // "Enable": outputs take part in calibration (the restrict flag)
    bool silent_calibration = false; // "Silent Calibration"
    bool second_flag = false;
    bool display_grid = false;
    bool display_ident = false;
    bool display_preview = false; // "Display Preview"
    bool display_calib_cross = true;
    bool display_calib_line = true;
    bool test_pattern_subdivisions = false;
    double p3d_size = 5.0;
    double p2d_size = 5.0; // "2D Point Size"
    double line_width = 1.0;
    double window_zoom = 1.0;
    rgb_color bg_color{0.0, 0.0, 0.0};
    rgb_color mesh_color{1.0, 1.0, 1.0};
    rgb_color cross_color{0.0, 1.0, 0.0};
    rgb_color sel_cross_color{1.0, 0.0, 0.0};
};

// The ident options panel's values; defaults are the panel's.
enum ident_output_type : int {
    ident_per_output_color = 0,
    ident_solid_color = 1,
    ident_test_pattern = 2,
    ident_gradient = 3
};

struct ident_settings {
    bool display_text = false;   // "Display ident text"
    bool display_center = false; // "Display ident center pos"
    int output_type = ident_per_output_color;
    int test_pattern = 0; // 0 "SMPTE bars 75%", 1 "SMPTE bars 100%"
    rgb_color solid_color{1.0, 1.0, 1.0};
    int gradient_type = 0; // 0 "Linear", 1 "Circular"
    double fuzzyness = 1.0;
    bool show_positions = false;
    double source_x = 0.25;
    double source_y = 0.5;
    rgb_color source_color{1.0, 1.0, 1.0};
    double destination_x = 0.75; // radius when circular
    double destination_y = 0.5;  // eccentricity when circular
    rgb_color destination_color{0.0, 0.0, 0.0};
};

// Everything one output's drawing reads: the output's own values and a snapshot of the editor state, with the
// overrides of this call. Built on the stack per output and per call.
struct output_settings {
    // The output.
    int display_id = -1;
    double intensity = 1.0; // 0..1: scales pattern colours, the overlay opacity of the scene passes
    rgb_color output_color{1.0, 1.0, 1.0};
    std::string label;
    int width = 0;
    int height = 0;
    // Where the view is drawn: an output window (true) or the editor's view through the display (false).
    bool in_output = true;
    bool static_pass = false; // the static-blending pre-render

    // Editor snapshot.
    int task_mode = 0; // 1 calibration
    int sg_tm = 0;
    int rendering_mode = 3;
    int gizmo_option = 0;
    int use_stock_pattern = 0;
    bool show_grid = false;
    bool show_axis = false;
    int preview_mode = 0; // 0 "Texture Preview", 1 "UV Preview", 2 "assigned projector"
    int selected_id = -1; // the one selected primitive (the UV preview draws it), -1 for none or several
    int solo_display_id = -1;
    int view_width = 440;
    int view_height = 342;
    double twister_sigma = 1.0;
    calibration_display_options display_options;
    ident_settings ident;
    // The calibration display and colour the drawing uses; render_output sets them for this output (the
    // editor keeps its own).
    int selected_calibration_display_id = -1;
    rgb_color calibration_color{1.0, 1.0, 1.0};
    bool is_calibration_display = false;

    // Scene blending snapshot (the static pre-render overrides the type with real-time and the gamma).
    bool enable_blending = true;
    bool show_blending_debug = false;
    int blending_type = 7;             // 7 "Real-Time Blending", 8 "Static Blending"
    bool override_alpha_gamma = false; // the static pre-render's -1 gamma
    double alpha_gamma_override = -1.0;

    // Real-time blending keeps a projector's computed weights in a float mask while nothing they are computed
    // from changes (the views of the blending cache, the objects and their placement, the display's view, the
    // size), and draws from it: the same pixels at the cost of a stored mask. False computes them per fragment
    // every frame.
    bool keep_weights = true;
    const gl::texture_rectangle* kept_weights = nullptr; // set by render_output for this call

    // Per-call overrides of the display.
    std::set<int32_t> blocker_ids;      // objects drawn as blockers in this call, besides the views' own
    bool use_display_brightness = true; // false: brightness 1 (the static pre-render)
    bool use_key_warp = true;           // false: the key's warp is left out (the static pre-render)
    int output_flip = 0;                // for the editor's view; outputs use 0
    int output_rotation = 0;
    double zoom = 1.0;
    // The millisecond clock the identification pattern's pulsing marks follow; -1 reads the system's.
    int64_t clock_ms = -1;
};

class sg_ui {
public:
    sg_ui();
    ~sg_ui();
    sg_ui(const sg_ui&) = delete;
    sg_ui& operator=(const sg_ui&) = delete;

    void set_scene_graph(scene_graph* scene) { scene_ = scene; }
    scene_graph* get_scene_graph() const { return scene_; }

    // --- Per-output drawing (the drawing thread) --------------------------------------------------------
    // The snapshot of the editor state for one output; the caller may change any field before drawing.
    output_settings output_settings_for(int display_id, double intensity, const rgb_color& output_color,
                                        const std::string& label, int width, int height) const;
    // Draws one output into the current viewport (the caller has set it, an orthographic projection of the
    // unit square and depth testing with GL_LESS).
    void render_output(int display_id, double intensity, const rgb_color& output_color, const std::string& label,
                       int width, int height);
    void render_output(const output_settings& settings);
    // The scene as the display sees it (null display: nothing).
    void render_display_view(primitive* display, const output_settings& settings);
    // The chosen identification pattern.
    void render_test_pattern(primitive* display, const output_settings& settings);
    // A key's grid warp over the finished image; `matrix` row-major.
    void draw_output_warp(primitive* display, bool show_handles, const math::matrix<4, 4, double>& matrix,
                          const output_settings& settings);
    // The static-blending pre-render of a projector's view (only for "Static Blending" and a dirty display).
    void render_static_blend_texture(primitive* display, int width, int height, const output_settings& settings);
    // The linked input device's image behind a camera's view; false when nothing was drawn.
    bool draw_camera_background(primitive* display, const output_settings& settings);
    void draw_camera_overlay(primitive* display, int width, int height, double alpha);

    // The orientation matrix of the editor's view of a display: flip x rotation x zoom, row-major.
    static math::matrix<4, 4, double> get_output_orientation(int flip, int rotation, double zoom);
    // The identification hue of a display: its position among the scene's LED processors and projectors
    // (list order) over their count; 0 when absent or none.
    double identification_hue(const primitive* display) const;
    // The pulsing centre mark's alpha at a millisecond clock value.
    static double center_mark_alpha(int64_t clock_ms);
    // The framebuffer the calling thread's static-blending pre-renders keep (0 before its first).
    uint32_t get_static_blend_framebuffer();

    // --- Editor state (main thread) ----------------------------------------------------------------------
    int task_mode = 0;
    int sg_tm = 0;
    int rendering_mode = 3;
    int gizmo_option = 0;
    int use_stock_pattern = 0;
    bool show_grid = true;
    bool show_axis = true;
    int preview_mode = 0;
    int solo_display_id = -1;
    int view_width = 440;
    int view_height = 342;
    double view_aspect_ratio = 440.0 / 342.0;
    double twister_sigma = 1.0;
    int selected_calibration_display_id = -1;
    rgb_color calibration_color{1.0, 1.0, 1.0};
    calibration_display_options display_options;
    ident_settings ident;

private:
    // Draws the display's blend weights (weight, projector count) into a float texture of the size, through
    // the framebuffers the calling thread keeps; with multisample at 4 samples. static_pass leaves out what
    // automation moves.
    void render_weights(primitive* display, int width, int height, const output_settings& settings,
                        gl::texture_rectangle& target, bool multisample, bool static_pass);
    // The real-time weights of a projector output kept while their inputs stay the same; null when none apply.
    const gl::texture_rectangle* kept_weights_for(primitive* display, const output_settings& settings);

    scene_graph* scene_ = nullptr;
    std::mutex lazy_mutex_;
    std::unique_ptr<sg_ui_lazy_state> lazy_;
};

} // namespace vesk::sg
