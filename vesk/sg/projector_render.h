#pragma once

// Projector and camera drawing: `virtual_camera::render` and `projector::render` (projector_render.cpp), the
// view-volume drawing both share, the light beams of the renderer's "pj beams" pass and the logo stamps on a
// primitive's grid pattern texture.
//
//   draw_frustum ............ translucent faces (additive), up indicator, outlines, eye/target points and the
//                             highlight points; a sphere, cylinder or cube for modes 3, 2, 4 and 5
//   draw_projector_beam ..... kind 4: four triangles from the eye to the base corners pushed to length L
//   draw_moving_light_beam .. kind 10: a cone of 20 triangles
//   beam_length ............. L = 0.5 sqrt(power x 1000 / (aspect x 500)) / tan(fovy / 2)
//   beam_alpha .............. opacity x (0.5 + 0.5 cos(t / 1000)), times the light level of a moving light
//   logo_stamps ............. the skin's "logo.png" drawn four times at 0.2 / 0.8 of the texture
//
// A view with enough calibration points (4 active) but no computed calibration is inconsistent: no body, no
// volume, no beam. A missing body model, a non-perspective view or a field of view outside (0, 180) skip
// their drawing without a message.
//
// Threads: the thread whose GL context is current; the pulse depends only on the time passed in, so every
// output shows the same phase.

#include "vesk/sg/primitive_data.h"

#include <cstdint>
#include <string>

namespace vesk::sg {

class projector;
class virtual_camera;

// True when the view is in the inconsistent calibration state (enough points, nothing computed).
bool is_calibration_inconsistent(const virtual_camera& camera);

// The view volume in the colour (r, g, b, a); the camera's own projection colour draws the outlines.
void draw_frustum(virtual_camera& camera, const double color[4]);

double beam_length(const virtual_camera& display);
// light_level: the smallest progress of a moving light's three light ramps (1 for a projector).
double beam_alpha(double opacity, int64_t now_ms, double light_level);
void draw_projector_beam(projector& display, int64_t now_ms);
void draw_moving_light_beam(projector& display, int64_t now_ms, double light_level);

// The logo of the grid pattern textures, read from the skins folder on first use (tried again while it
// fails) and kept in the GL context that drew it. One per drawing thread.
class logo_stamps {
public:
    logo_stamps();
    ~logo_stamps();
    logo_stamps(const logo_stamps&) = delete;
    logo_stamps& operator=(const logo_stamps&) = delete;

    // White at the alpha given; blending and an orthographic projection of the texture's pixels are the
    // caller's.
    void draw(int width, int height, double alpha);
    // A file other than the skins folder's "logo.png" (tests).
    void set_path(const std::string& path) { path_ = path; }
    bool is_valid() const { return texture_ != 0; }

private:
    std::string path_;
    bool load_tried_ = false; // a missing or broken file is read (and reported) once, not every frame
    uint32_t texture_ = 0;
    int logo_width_ = 0;
    int logo_height_ = 0;
};

} // namespace vesk::sg
