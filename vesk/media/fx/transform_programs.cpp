#include "vesk/media/fx/transform_programs.h"

#include <array>
#include <mutex>

namespace vesk::media::fx {
namespace {

// The uniforms (ids 0..21 in this order), the fragment output and the HSL conversions of the blend
// functions. The fixed-function vertex stage feeds gl_TexCoord[0] (texels of the picture, through the
// texture matrix) and gl_Color (which carries the caller's opacity).
const char* const header_text = R"(#version 450 compatibility
uniform sampler2DRect texture_map;
uniform sampler2DRect alpha_texture;
uniform vec4 texture_size;
uniform vec2 alpha_texture_size;
uniform vec4 crop_params;
uniform vec4 crop_params_2;
uniform sampler2DRect texture_back;
uniform vec3 texture_back_params;
uniform vec4 alpha_bcg_params;
uniform vec4 alpha_options;
uniform vec2 bc;
uniform vec3 hsl;
uniform vec3 gamma;
uniform vec3 gain;
uniform vec3 invert;
uniform vec2 input_levels;
uniform vec2 output_levels;
uniform vec2 shadows;
uniform vec2 midtones;
uniform vec2 highlights;
uniform sampler2DRect curves_color_map;
uniform vec3 curves_color_map_options;
layout(location = 0) out vec4 fragment_colour;

// Cg's fmod keeps the sign of x, unlike GLSL's mod.
float cg_fmod(float x, float y) { return x - y * trunc(x / y); }

vec3 hue_2_rgb_x(float h)
{
    return clamp(vec3(abs(6.0 * h - 3.0) - 1.0, 2.0 - abs(6.0 * h - 2.0), 2.0 - abs(6.0 * h - 4.0)), 0.0, 1.0);
}
vec3 hsl_2_rgb_x(vec3 c)
{
    vec3 rgb = hue_2_rgb_x(c.x / 360.0);
    float chroma = (1.0 - abs(2.0 * c.z - 1.0)) * c.y;
    return (rgb - 0.5) * chroma + c.z;
}
vec3 rgb_2_hsl_x(vec3 c)
{
    float hi = max(c.r, max(c.g, c.b));
    float lo = min(c.r, min(c.g, c.b));
    float l = (hi + lo) / 2.0;
    float d = hi - lo;
    if (d < 0.01)
        return vec3(0.0, 0.0, l);
    float s = d * l * 2.0;
    vec3 delta = ((hi - c) / 6.0 + d / 2.0) / d;
    float h;
    if (c.r == hi)
        h = delta.b - delta.g;
    else if (c.g == hi)
        h = 1.0 / 3.0 + delta.r - delta.b;
    else
        h = 2.0 / 3.0 + delta.g - delta.r;
    if (h < 0.0)
        h += 1.0;
    if (h > 1.0)
        h -= 1.0;
    return vec3(h * 360.0, s, l);
}
)";

const char* const colour_library_text = R"(
vec3 hue_2_rgb(float h)
{
    return clamp(vec3(abs(6.0 * h - 3.0) - 1.0, 2.0 - abs(6.0 * h - 2.0), 2.0 - abs(6.0 * h - 4.0)), 0.0, 1.0);
}
vec3 hsl_2_rgb(vec3 c)
{
    vec3 rgb = hue_2_rgb(c.x / 360.0);
    float chroma = (1.0 - abs(2.0 * c.z - 1.0)) * c.y;
    return (rgb - 0.5) * chroma + c.z;
}
vec3 rgb_2_hsl(vec3 c)
{
    float hi = max(c.r, max(c.g, c.b));
    float lo = min(c.r, min(c.g, c.b));
    float l = (hi + lo) / 2.0;
    float chroma = hi - lo;
    if (chroma == 0.0)
        return vec3(0.0, 0.0, l);
    float s = chroma / (1.0 - abs(2.0 * l - 1.0));
    // The hexcone hue; where channels tie for the maximum the largest candidate wins.
    float h = -1.0e30;
    if (c.r == hi)
        h = max(h, (c.g - c.b) / chroma + 6.0);
    if (c.g == hi)
        h = max(h, (c.b - c.r) / chroma + 2.0);
    if (c.b == hi)
        h = max(h, (c.r - c.g) / chroma + 4.0);
    return vec3(fract(h / 6.0) * 360.0, s, l);
}
vec3 tint_of(float hue_degrees)
{
    return hue_2_rgb(hue_degrees / 360.0) - hue_2_rgb(cg_fmod(hue_degrees + 180.0, 360.0) / 360.0);
}
vec3 color_correction(vec3 c)
{
    bool k = curves_color_map_options.z > 0.5;
    if (hsl.z > 0.001 || hsl.z < -0.001 || hsl.x > 0.001 || hsl.y < 0.99 || hsl.y > 1.01) {
        vec3 h = rgb_2_hsl(c);
        h.x = cg_fmod(h.x + hsl.x, 360.0);
        h.y *= hsl.y;
        h.z *= 1.0 + hsl.z;
        if (k)
            h.yz = clamp(h.yz, 0.0, 1.0);
        c = hsl_2_rgb(h);
    }
    if (bc.x > 0.001 || bc.x < -0.001 || bc.y > 0.001 || bc.y < -0.001) {
        c += bc.x;
        c = (c - 0.5) * max(bc.y + 1.0, 0.0) + 0.5;
    }
    c *= gain;
    if (curves_color_map_options.x > 0.5) {
        if (k)
            c = clamp(c, 0.0, 1.0);
        vec3 x = clamp(c * 255.0 + 0.5, 0.0, 255.0);
        c = vec3(texture(curves_color_map, vec2(x.r, 0.0)).r, texture(curves_color_map, vec2(x.g, 0.0)).g,
                 texture(curves_color_map, vec2(x.b, 0.0)).b);
        if (curves_color_map_options.y > 3.0) {
            x = clamp(c * 255.0 + 0.5, 0.0, 255.0);
            c = vec3(texture(curves_color_map, vec2(x.r, 0.0)).a, texture(curves_color_map, vec2(x.g, 0.0)).a,
                     texture(curves_color_map, vec2(x.b, 0.0)).a);
        }
    }
    if (k)
        c = clamp(c, 0.0, 1.0);
    if (invert.r > 0.5)
        c.r = 1.0 - c.r;
    if (invert.g > 0.5)
        c.g = 1.0 - c.g;
    if (invert.b > 0.5)
        c.b = 1.0 - c.b;
    float grey = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    if (shadows.y > 0.001 || shadows.y < -0.001) {
        c += tint_of(shadows.x) * ((cos(1.5708 * grey + 1.5708) + 1.0) * shadows.y) / 4.0;
        if (k)
            c = clamp(c, 0.0, 1.0);
    }
    if (midtones.y > 0.001 || midtones.y < -0.001) {
        c += tint_of(midtones.x) * (((cos(-3.14159 + 6.2832 * grey) + 1.0) / 2.0) * midtones.y) / 4.0;
        if (k)
            c = clamp(c, 0.0, 1.0);
    }
    if (highlights.y > 0.001 || highlights.y < -0.001) {
        c += tint_of(highlights.x) * ((cos(1.5708 * grey + 3.14159) + 1.0) * highlights.y) / 4.0;
        if (k)
            c = clamp(c, 0.0, 1.0);
    }
    if (input_levels.x > 0.0 || input_levels.y < 1.0)
        c = (c - input_levels.x) / (input_levels.y - input_levels.x);
    if (gamma.r < 0.999 || gamma.r > 1.001)
        c.r = pow(c.r, gamma.r);
    if (gamma.g < 0.999 || gamma.g > 1.001)
        c.g = pow(c.g, gamma.g);
    if (gamma.b < 0.999 || gamma.b > 1.001)
        c.b = pow(c.b, gamma.b);
    if (k)
        c = clamp(c, 0.0, 1.0);
    if (output_levels.x > 0.0 || output_levels.y < 1.0)
        c = c * (output_levels.y - output_levels.x) + output_levels.x;
    return c;
}
)";

// Dodge, burn and divide keep their denominators away from zero, so the poles stay finite.
const std::array<const char*, transform_program_count> blend_texts = {
    "",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return b; }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return mix(1.0 - 2.0 * (1.0 - a) * (1.0 - b), 2.0 * a * b, "
    "lessThan(a, vec3(0.5))); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return mix(2.0 * a * (1.0 - b) + sqrt(a) * (2.0 * b - 1.0), "
    "2.0 * a * b + a * a * (1.0 - 2.0 * b), lessThan(b, vec3(0.5))); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return mix(1.0 - 2.0 * (1.0 - a) * (1.0 - b), 2.0 * a * b, "
    "lessThan(b, vec3(0.5))); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return a * b; }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { vec3 ha = rgb_2_hsl_x(a); vec3 hb = rgb_2_hsl_x(b); "
    "return hsl_2_rgb_x(vec3(hb.x, hb.y, ha.z)); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return a / max(1.0 - b, vec3(1.0e-4)); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return 1.0 - (1.0 - a) / max(b, vec3(1.0e-4)); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return a + b - 1.0; }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return a / max(b, vec3(1.0e-4)); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return abs(a - b); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return 1.0 - (1.0 - b) * (1.0 - a); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { return 0.5 - 2.0 * (b - 0.5) * (a - 0.5); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { vec3 ha = rgb_2_hsl_x(a); vec3 hb = rgb_2_hsl_x(b); "
    "return hsl_2_rgb_x(vec3(hb.x, ha.y, ha.z)); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { vec3 ha = rgb_2_hsl_x(a); vec3 hb = rgb_2_hsl_x(b); "
    "return hsl_2_rgb_x(vec3(ha.x, hb.y, ha.z)); }\n",
    "vec3 blend_func_custom(vec3 a, vec3 b) { vec3 ha = rgb_2_hsl_x(a); vec3 hb = rgb_2_hsl_x(b); "
    "return hsl_2_rgb_x(vec3(ha.x, ha.y, hb.z)); }\n",
};

const char* const main_text = R"(
vec4 fetch(vec2 t)
{
    vec2 f = texture_size.zw;
    if (f.x <= 1.0 && f.y <= 1.0)
        return texture(texture_map, t);
    // Box filter over the texels one output pixel covers (at most 16 x 16).
    vec4 sum = vec4(0.0);
    for (float j = 0.0; j < f.y; j += 1.0)
        for (float i = 0.0; i < f.x; i += 1.0)
            sum += clamp(f.x - i, 0.0, 1.0) * clamp(f.y - j, 0.0, 1.0) * texture(texture_map, t + vec2(i, j));
    return sum * (1.0 / (f.x * f.y));
}
void transform_fp()
{
    vec2 size = texture_size.xy;
    vec2 tex_coord_0 = gl_TexCoord[0].xy;
    float left = crop_params.x;
    float right = crop_params.y;
    float top = crop_params.z;
    float bottom = crop_params.w;
    vec2 pan = crop_params_2.xy;
    vec2 alpha_coord = tex_coord_0 / size;
    vec4 sampled = vec4(0.0);
    // Outside the crop window the soft edge has nothing to ramp: such fragments keep no alpha.
    vec2 edge = vec2(0.0);
    if (crop_params_2.z > 0.5) {
        vec2 u = tex_coord_0 / size;
        u.x = u.x * (right - left) + left;
        u.y = u.y * (top - bottom) + bottom;
        edge = vec2(min(abs(right - u.x), abs(left - u.x)), min(abs(bottom - u.y), abs(top - u.y)));
        u -= pan;
        vec2 t = u * size;
        if (t.x >= 0.0 && t.x < size.x && t.y >= 0.0 && t.y < size.y) {
            sampled = fetch(t);
            edge /= vec2(right - left, top - bottom);
        }
    } else {
        vec2 t = tex_coord_0 + pan * size;
        vec2 u = t / size;
        if (left < u.x && u.x < right && bottom < u.y && u.y < top) {
            sampled = fetch(t);
            edge = vec2(min(abs(right - u.x), abs(left - u.x)), min(abs(bottom - u.y), abs(top - u.y)));
        }
    }
    vec4 result = vec4(color_correction(sampled.rgb), sampled.a);
    if (texture_back_params.x > 0.0) {
        vec3 a = texture(texture_back, gl_FragCoord.xy).rgb;
        result.rgb = blend_func_custom(a, result.rgb);
    }
    if (alpha_options.x < 0.5) {
        vec4 source = alpha_options.w > 0.5 ? texture(alpha_texture, alpha_coord * alpha_texture_size) : sampled;
        float alpha = alpha_options.y > 0.5 ? dot(source.rgb, vec3(0.333)) : source.a;
        alpha = pow(alpha * alpha_bcg_params.y, alpha_bcg_params.z) + alpha_bcg_params.x;
        if (alpha_bcg_params.w >= 0.5)
            alpha = 1.0 - alpha;
        result.a = alpha;
        if (alpha_options.z > 0.5)
            result = vec4(vec3(alpha), 1.0);
    }
    float soft = crop_params_2.w;
    if (soft > 0.0) {
        if (edge.x < soft)
            result.a *= edge.x / soft;
        if (edge.y < soft)
            result.a *= edge.y / soft;
    }
    fragment_colour = result * gl_Color;
}
)";

const char* const straight_main_text = R"(
void straight_fp()
{
    fragment_colour = texture(texture_map, gl_TexCoord[0].xy) * gl_Color;
}
)";

std::array<gl::cg::fragment_program, transform_program_count>& programs()
{
    static std::array<gl::cg::fragment_program, transform_program_count> all;
    return all;
}

std::mutex build_mutex;

} // namespace

std::string transform_program_source(transform_program which)
{
    if (which == transform_program::straight)
        return std::string(header_text) + straight_main_text;
    return std::string(header_text) + colour_library_text + blend_texts[static_cast<size_t>(which)] + main_text;
}

void build_transform_programs()
{
    std::lock_guard lock(build_mutex);
    if (programs()[static_cast<size_t>(transform_program::normal)].is_loaded())
        return;
    for (int32_t i = 0; i < transform_program_count; ++i) {
        const auto which = static_cast<transform_program>(i);
        programs()[static_cast<size_t>(i)].load(transform_program_source(which),
                                                which == transform_program::straight ? "straight_fp" : "transform_fp");
    }
}

gl::cg::fragment_program& get_transform_program(transform_program which)
{
    return programs()[static_cast<size_t>(which)];
}

transform_program transform_program_for_blend_mode(int32_t blend_mode)
{
    switch (blend_mode) {
    case 10: return transform_program::overlay;
    case 11: return transform_program::soft_light;
    case 12: return transform_program::hard_light;
    case 13:
    case 14: return transform_program::multiply;
    case 15: return transform_program::colour;
    case 16: return transform_program::colour_dodge;
    case 17: return transform_program::colour_burn;
    case 18: return transform_program::linear_burn;
    case 19: return transform_program::divide;
    case 20: return transform_program::difference;
    case 21: return transform_program::screen;
    case 22: return transform_program::exclusion;
    case 23: return transform_program::hue;
    case 24: return transform_program::saturation;
    case 25: return transform_program::luminosity;
    default: return transform_program::normal;
    }
}

} // namespace vesk::media::fx
