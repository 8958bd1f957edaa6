#include "vesk/gl/shaders/cg_prelude.h"

namespace vesk::gl::cg {

const std::string& prelude()
{
    static const std::string text = R"(#version 450 compatibility
#define float2 vec2
#define float3 vec3
#define float4 vec4
#define float2x2 mat2
#define float3x3 mat3
#define float4x4 mat4
#define half float
#define half2 vec2
#define half3 vec3
#define half4 vec4
#define samplerRECT sampler2DRect
#define WPOS gl_FragCoord
#define COLOR0 gl_Color
#define TEXCOORD0 gl_TexCoord[0]
float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec2 saturate(vec2 x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }
vec4 saturate(vec4 x) { return clamp(x, 0.0, 1.0); }
float frac(float x) { return fract(x); }
vec2 frac(vec2 x) { return fract(x); }
vec3 frac(vec3 x) { return fract(x); }
vec4 frac(vec4 x) { return fract(x); }
float lerp(float a, float b, float t) { return mix(a, b, t); }
vec2 lerp(vec2 a, vec2 b, float t) { return mix(a, b, t); }
vec3 lerp(vec3 a, vec3 b, float t) { return mix(a, b, t); }
vec4 lerp(vec4 a, vec4 b, float t) { return mix(a, b, t); }
vec2 lerp(vec2 a, vec2 b, vec2 t) { return mix(a, b, t); }
vec3 lerp(vec3 a, vec3 b, vec3 t) { return mix(a, b, t); }
vec4 lerp(vec4 a, vec4 b, vec4 t) { return mix(a, b, t); }
float rsqrt(float x) { return inversesqrt(x); }
// Cg's fmod keeps the sign of x: fmod(-1, 360) is -1 where GLSL's mod gives 359.
float fmod(float x, float y) { return x - y * trunc(x / y); }
vec2 fmod(vec2 x, vec2 y) { return x - y * trunc(x / y); }
vec3 fmod(vec3 x, vec3 y) { return x - y * trunc(x / y); }
vec4 fmod(vec4 x, vec4 y) { return x - y * trunc(x / y); }
vec2 mul(mat2 m, vec2 v) { return m * v; }
vec3 mul(mat3 m, vec3 v) { return m * v; }
vec4 mul(mat4 m, vec4 v) { return m * v; }
mat4 mul(mat4 a, mat4 b) { return a * b; }
vec4 texRECT(sampler2DRect s, vec2 t) { return texture(s, t); }
vec4 tex2D(sampler2D s, vec2 t) { return texture(s, t); }
vec4 tex3D(sampler3D s, vec3 t) { return texture(s, t); }
// Cg's component-wise `c ? x : y` on vectors.
vec3 cg_select(bvec3 c, vec3 x, vec3 y) { return mix(y, x, c); }
vec4 cg_select(bvec4 c, vec4 x, vec4 y) { return mix(y, x, c); }
)";
    return text;
}

std::string with_prelude(const std::vector<std::string>& texts)
{
    std::string joined = prelude();
    for (const std::string& text : texts) {
        joined += text;
        joined += '\n';
    }
    return joined;
}

} // namespace vesk::gl::cg
