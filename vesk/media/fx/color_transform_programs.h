#pragma once

// The colour shader library: one Cg-spelled text holding the transfer functions between encoded and
// linear light, the primaries matrix pass and the ASC colour decision list, compiled into fragment
// programs through the Cg prelude; and the table that gives the transfer program of a colour space and
// a direction. The colour maths (the matrices) live in vesk/color; the programs live here, with the
// effects that draw with them, so the colour library stays free of GL.
//
// Entry points and their uniforms, in parameter-id order:
//   color_identity_fp     tex                          the sample unchanged
//   show_out_of_range_fp  in_tex, oor_color (1, 0, 1)  RGB becomes oor_color when any component leaves 0..1
//   linear_to_bt_1886_fp  tex, black (0), white (1), gamma (1/2.4)
//   linear_to_rec_709_fp, rec_709_to_linear_fp, linear_to_sRGB_fp, sRGB_to_linear_fp,
//   linear_to_ACEScct_fp, ACEScct_to_linear_fp       tex
//   matrixing_fp          tex, T (3 x 3, row-major)    T x rgb
//   ASC_CDL_fp            tex, slopes, offsets, powers, saturation
// Every entry point samples its rectangle texture at texture coordinate 0 and passes alpha through.
// Rec-709 decodes with the exponent 2.4, so Rec-709 and sRGB share one decoding curve shape.
//
// Threads: compiled and bound with a GL context current (all contexts share objects); the table is
// built once under a lock and never changed afterwards.

#include "vesk/color/colorspace.h"
#include "vesk/gl/shaders/cg_fragment_program.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::media::fx {

enum class transform_direction : int32_t {
    to_linear = 0,   // decode
    from_linear = 1, // encode
};

// The library text (uniforms at file scope, Cg spelling; the prelude is added by load_cg).
const std::string& color_transforms_source();

// The uniforms of an entry point in parameter-id order; empty for a name the library does not have.
std::vector<std::string> color_transform_parameters(const std::string& entry_point);

// Loads one entry point of the library into `program` with its parameter table.
void load_color_transform_program(gl::cg::fragment_program& program, const std::string& entry_point);

// Builds the table on first use (a GL context must be current) and gives the program of (colour space,
// direction), or the identity program of (-1, direction) for a pair without one: ACES and CIE XYZ are
// linear, and any other value has no transfer function. Programs that did not load are logged once, when
// the table is built: "Transform shader for <space> to linear|from linear is not valid.".
std::shared_ptr<gl::cg::fragment_program> get_transform_program(color::colorspace space, transform_direction direction);

} // namespace vesk::media::fx
