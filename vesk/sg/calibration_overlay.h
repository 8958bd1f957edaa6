#pragma once

// What the scene frame draws of a display's calibration over the view of that display (the frame's last
// editor step): the calibration points of the display's current view, and the calibration overlay.
//
// The points of a view's calibration are held in the frame of the view's reference object (its model's
// vertices), so both drawings place them with that object's world transformation and draw nothing when the
// reference object is not in the frame's primitive list.
//
// Calibration points: every point as a point of the current size, the current one white, active ones blue,
// inactive ones green, all with alpha 0.7; then the active points again (the current one white, the others
// blue) at twice the size with the depth test off, so they stay visible behind the surface. The model-view
// (with the reference object's transformation), projection and viewport of that drawing go into the
// calibration context when one is given, for picking the points later.
//
// Calibration overlay (drawn in window pixels, depth test off): at each active point a cross `marker_size`
// pixels wide with lines `marker_width` pixels thick, in `color_a` (the current point in `color_b`) with
// alpha `opacity`; when the view's calibration has been computed, a line of the same colour from the cross to
// where the calibration reprojects the point (through its pose, lens and distortion), so the line's length
// is the point's reprojection error as seen in this view. Points behind the view are skipped.
//
// Both keep the GL state they change (matrices, depth test, blending, colour, point size, line width).
//
// Threads: the thread that holds the GL context.

#include "vesk/math/matrix.h"

#include <array>
#include <vector>

namespace vesk::sg {

class primitive;

// Kept between frames by the caller of the scene frame.
struct calibration_context {
    // Stored by draw_calibration_points (column-major, GL order).
    std::array<double, 16> model_view{};
    std::array<double, 16> projection{};
    std::array<int, 4> viewport{0, 0, 0, 0};
    bool stored = false;
    // Asks for the reference object to be drawn again in red over the points (depth cleared first, additive
    // blending), to show which surface the points belong to.
    bool show_reference = false;
};

struct calibration_overlay_style {
    double marker_size = 5.0;
    double marker_width = 1.0;
    std::array<double, 4> color_a{0.0, 1.0, 0.0, 1.0};
    std::array<double, 4> color_b{1.0, 1.0, 1.0, 1.0};
    double opacity = 1.0;
    // The frame's adjustment in front of the lens (zoom, output rotation and mirror), row-major; the
    // reprojected positions go through it as the drawn scene does.
    math::matrix<4, 4, double> adjustment = math::matrix<4, 4, double>::identity();
};

// The reference object of the display's current view in `primitives`, or null (a display that is not of the
// virtual-camera family has none).
primitive* calibration_reference(const primitive& display, const std::vector<primitive*>& primitives);

// Draws the calibration points of the display's current view in the current view; `context` may be null.
void draw_calibration_points(calibration_context* context, const primitive& display,
                             const std::vector<primitive*>& primitives, double point_size);

// Draws the calibration overlay of the display's current view in the current view.
void draw_calibration_overlay(const primitive& display, const std::vector<primitive*>& primitives,
                              const calibration_overlay_style& style);

} // namespace vesk::sg
