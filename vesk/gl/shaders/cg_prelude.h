#pragma once

// The one translation of the design's Cg texts to GLSL, decided once for the engine: a prelude that gives
// GLSL the Cg names the texts use, so that a text keeps its Cg spelling and only its entry point and its
// uniforms take GLSL form (uniforms at file scope, the entry point writes `cg_color_out` or its own output).
//
// The prelude provides: float2..float4, float2x2..float4x4 (Cg's row-major matrices are set transposed by
// the setters, so `mul(m, v)` is `m * v`), samplerRECT, saturate, frac, lerp, rsqrt, texRECT, tex2D, tex3D,
// WPOS (gl_FragCoord), COLOR0 (the vertex colour), TEXCOORD0 (texture coordinate 0), and fmod with Cg's sign
// (the sign of x, unlike GLSL's mod, which follows y).
//
// Component-wise conditionals (`a < 0.5 ? x : y` on vectors) and `pow(float3, 0.5)` have no GLSL form;
// texts write them per channel or through `cg_select`.
//
// Threads: any (constant texts).

#include <string>
#include <vector>

namespace vesk::gl::cg {

// "#version 450 compatibility" and the definitions above; nothing in it is a uniform.
const std::string& prelude();

// The prelude followed by the texts, joined in order with a line break between them.
std::string with_prelude(const std::vector<std::string>& texts);

} // namespace vesk::gl::cg
