#pragma once

// The projection study: the editor's and the scene camera's simulation of what projectors and lights do to
// the stage (sg_renderer::render_projection). Scene lights are primitives whose name holds "Light" but not
// "Moving Light" (position, opacity as intensity, ambient colour); at most the light bound of the programs
// take part (the rest is cut, logged once), and a scene without lights sets the light count 0. The projector
// pictures of the depth maps go into the drawing thread's two float textures only when they changed.
//
// Threads: the drawing thread (its program set).

#include <functional>

namespace vesk::sg {

class primitive;

// What the frame's settings give the study.
struct projection_study_settings {
    int rendering_mode = 1; // 1 without shadows, 2 with shadows
    int task_mode = 0;
    bool projector_output = false;
    int heat_map_mode = 0;
    bool use_blending = true;
    double min_full_brightness = 100.0;
    double max_brightness = 1000.0;
    double opacity = 1.0;
    double aspect_ratio = 16.0 / 9.0;
    bool show_background = false;
    bool show_grid = false;
    bool show_axis = false;
    float default_color[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    float selection_color[4] = {1.0f, 0.6f, 0.0f, 1.0f};
    float highlight_color[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    // Drawn where the study draws the grid and axes (the frame's own drawing), and the manipulator of the
    // selected primitive; empty: nothing.
    std::function<void()> draw_background;
    std::function<void()> draw_manipulator;
    // A projector's or moving light's beam geometry (the primitive drawing's); empty: no beams.
    std::function<void(primitive&)> draw_beam;
};

} // namespace vesk::sg
