#pragma once

// gradient_core_fx: the common base of the gradient generators ("linear_gradient", "circular_gradient").
// It holds the gradient's geometry (a start and a final point in frame coordinates 0..1), its two colours,
// the softness of the transition and whether the two positions are marked; maps them to and from the
// parameters; and renders by drawing the derived class's draw_gradient in the unit square (orthographic
// projection 0..1 on both axes, identity modelview, both matrices restored afterwards).
//
// Parameters, in panel order (sliders with precision 2 and edit precision -1):
//   14 "show_markers" toggle (on above 0.5) | 13 "fuzzyness" 0..10 | 15 "Gradient geometry" label |
//   1 "start_pos_x", 2 "start_pos_y", 3 "final_pos_x", 4 "final_pos_y" | 16 "initial_color" label |
//   5..8 "initial_r", "initial_g", "initial_b", "initial_a" | 17 "final_color" label |
//   9..12 "final_r", "final_g", "final_b", "final_a"
// The circular gradient names parameters 3 and 4 "radius" and "eccentricity"; final_pos then holds them.
//
// Threads: parameters and setters on the main thread; render on the thread that draws the owner, with a GL
// context current.

#include "vesk/media/fx/light_fx.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk::media::fx {

class gradient_core_fx : public light_fx {
public:
    static constexpr int32_t start_pos_x_id = 1;
    static constexpr int32_t start_pos_y_id = 2;
    static constexpr int32_t final_pos_x_id = 3;
    static constexpr int32_t final_pos_y_id = 4;
    static constexpr int32_t initial_color_id = 5; // 5..8 r, g, b, a
    static constexpr int32_t final_color_id = 9;   // 9..12 r, g, b, a
    static constexpr int32_t fuzzyness_id = 13;
    static constexpr int32_t show_markers_id = 14;

    gradient_core_fx(const std::string& name, const std::string& class_id, int32_t num_inputs);

    // Parameters 1-4 into the positions, 5-8 and 9-12 into the colours, 13 into fuzzyness, 14 (above 0.5)
    // into show_markers.
    void apply_parameters() override;
    // The fields into parameters 1, 2, 5, 6, 7, 8, 3, 4, 9, 10, 11, 12, 13, 14, without applying.
    void store_parameters() override;

    // Direct setters (the per-output test patterns): the fields only, the parameters follow at
    // store_parameters.
    void set_start_pos(double x, double y) { start_pos = {x, y}; }
    void set_final_pos(double x, double y) { final_pos = {x, y}; }
    void set_initial_color(double r, double g, double b, double a) { initial_color = {r, g, b, a}; }
    void set_final_color(double r, double g, double b, double a) { final_color = {r, g, b, a}; }
    void set_fuzzyness(float value) { fuzzyness = value; }
    void set_show_markers(bool on) { show_markers = on; }

    std::array<double, 2> start_pos{0.0, 0.5};
    std::array<double, 2> final_pos{1.0, 0.5};
    std::array<double, 4> initial_color{1, 1, 1, 1};
    std::array<double, 4> final_color{0, 0, 0, 1};
    float fuzzyness = 1.0f;
    bool show_markers = false;

protected:
    void create_resources() override {}
    void release_resources() override {}
    // The unit square set up around draw_gradient.
    void render(int32_t width, int32_t height) override;
    // The shape, drawn by the derived gradient in the unit square; nothing here.
    virtual void draw_gradient(int32_t /*width*/, int32_t /*height*/) {}
};

} // namespace vesk::media::fx
