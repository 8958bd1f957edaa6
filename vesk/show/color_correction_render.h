#pragma once

// The colour-correction render pass: draws a texture through "color_correction_fp" (the colour library's
// full correction chain) with the values of one colour-correction record, and the setter that feeds a
// record to any program whose parameters bc .. highlights stand at ten consecutive ids.
//
// The program is compiled on the first draw. A text that does not compile is logged once: the pass does
// not try it again every frame, and a program that compiled before stays in use.
//
// Threads: the thread whose GL context is current (the main thread in the interface's frame update).

#include "vesk/color/color_correction_data.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::show {

// Parameter ids of "color_correction_fp".
namespace cc_parameter {
inline constexpr int32_t texture = 0;
inline constexpr int32_t bc = 1; // bc, hsl, gamma, gain, invert, input_levels, output_levels, shadows, midtones,
                                 // highlights: 1 to 10
inline constexpr int32_t curves_color_map = 11;
inline constexpr int32_t curves_color_map_options = 12;
} // namespace cc_parameter

// Sets the parameters first .. first + 9 (bc to highlights) from the record, as floats; nothing for null.
void set_color_correction_parameters(gl::cg::fragment_program& program,
                                     const std::shared_ptr<color::color_correction_data>& data, int32_t first);

class color_correction_pass {
public:
    // The colour library followed by the program text.
    color_correction_pass();
    // Other texts (the last one declares the entry point "color_correction_fp").
    explicit color_correction_pass(std::vector<std::string> texts);

    // Draws source into the bound framebuffer and viewport, corrected by data. False for a null record
    // (nothing drawn); true otherwise, also when source is not valid or no program ever compiled (nothing
    // drawn). A record whose curves
    // picture is not 256 x 1 gets the identity picture. The caller binds the target, sets the viewport,
    // turns blending off and sets the colour to white.
    bool render(const std::shared_ptr<color::color_correction_data>& data, const gl::texture_rectangle& source);

    // Compiles texts in place of the current ones at the next draw (a program that compiled before stays
    // when they do not compile).
    void set_texts(std::vector<std::string> texts);
    bool is_loaded() const { return program_.is_loaded(); }
    gl::cg::fragment_program& program() { return program_; }

private:
    void load();

    std::vector<std::string> texts_;
    bool load_pending_ = true;
    gl::cg::fragment_program program_;
    gl::texture_rectangle curves_texture_;
};

} // namespace vesk::show
