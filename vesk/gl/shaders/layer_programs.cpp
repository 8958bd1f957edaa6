#include "vesk/gl/shaders/layer_programs.h"

#include <GL/glew.h>

#include <array>

namespace vesk::gl::cg {

const std::vector<std::string>& transform_parameter_names()
{
    static const std::vector<std::string> names = {
        "texture",
        "alpha_texture",
        "texture_size",
        "alpha_texture_size",
        "crop_params",
        "crop_params_2",
        "texture_back",
        "texture_back_params",
        "alpha_bcg_params",
        "alpha_options",
        "bc",
        "hsl",
        "gamma",
        "gain",
        "invert",
        "input_levels",
        "output_levels",
        "shadows",
        "midtones",
        "highlights",
        "curves_color_map",
        "curves_color_map_options",
    };
    return names;
}

const std::string& hsl_functions_text()
{
    static const std::string text = R"(
float3 hsv_2_rgb(float3 hsv)
{
    float v = hsv.z;
    if (hsv.y < 0.001)
        return float3(v);
    float h = fmod(hsv.x, 360.);
    if (h < 0.)
        h += 360.;
    h /= 60.;
    float i = floor(h);
    float f = h - i;
    float p = v * (1. - hsv.y);
    float q = v * (1. - hsv.y * f);
    float t = v * (1. - hsv.y * (1. - f));
    if (i < 1.) return float3(v, t, p);
    if (i < 2.) return float3(q, v, p);
    if (i < 3.) return float3(p, v, t);
    if (i < 4.) return float3(p, q, v);
    if (i < 5.) return float3(t, p, v);
    return float3(v, p, q);
}

// Hue -1 for a grey; the maximum channel is decided on the channels rounded to 8 bits.
float3 rgb_2_hsv(float3 rgb)
{
    float mx = max(rgb.r, max(rgb.g, rgb.b));
    float mn = min(rgb.r, min(rgb.g, rgb.b));
    float d = mx - mn;
    float s = mx > 0. ? d / mx : 0.;
    if (s < 0.001)
        return float3(-1., 0., mx);
    float3 r8 = floor(saturate(rgb) * 255. + 0.5);
    float m8 = max(r8.r, max(r8.g, r8.b));
    float h;
    if (r8.r == m8)
        h = (rgb.g - rgb.b) / d;
    else if (r8.g == m8)
        h = 2. + (rgb.b - rgb.r) / d;
    else
        h = 4. + (rgb.r - rgb.g) / d;
    h *= 60.;
    if (h < 0.)
        h += 360.;
    return float3(h, s, mx);
}

float3 hue_2_rgb_x(float h)
{
    return saturate(float3(abs(6. * h - 3.) - 1., 2. - abs(6. * h - 2.), 2. - abs(6. * h - 4.)));
}

float3 hsl_2_rgb_x(float3 hsl)
{
    float c = (1. - abs(2. * hsl.z - 1.)) * hsl.y;
    return (hue_2_rgb_x(hsl.x / 360.) - 0.5) * c + hsl.z;
}

// Saturation 2 d L (not d / (1 - |2L - 1|)): the HSL blend modes are defined with this value.
float3 rgb_2_hsl_x(float3 c)
{
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float l = (mx + mn) * 0.5;
    if (d < 0.01)
        return float3(0., 0., l);
    float3 delta = ((mx - c) / 6. + d / 2.) / d;
    float h;
    if (c.r == mx)
        h = delta.b - delta.g;
    else if (c.g == mx)
        h = 1. / 3. + delta.r - delta.b;
    else
        h = 2. / 3. + delta.g - delta.r;
    if (h < 0.)
        h += 1.;
    if (h > 1.)
        h -= 1.;
    return float3(h * 360., d * l * 2., l);
}
)";
    return text;
}

const std::string& color_library_text()
{
    static const std::string text = R"(
float3 hue_2_rgb(float h)
{
    return saturate(float3(abs(6. * h - 3.) - 1., 2. - abs(6. * h - 2.), 2. - abs(6. * h - 4.)));
}

// 0..1; where channels tie for the maximum the largest candidate wins.
float rgbcv_2_hue(float3 rgb, float c, float v)
{
    float3 delta = (v - rgb) / c;
    delta.rgb -= delta.brg;
    delta.rgb += float3(2., 4., 6.);
    delta.brg = step(v, rgb) * delta.brg;
    return frac(max(delta.r, max(delta.g, delta.b)) / 6.);
}

float3 hsl_2_rgb(float3 hsl)
{
    float c = (1. - abs(2. * hsl.z - 1.)) * hsl.y;
    return (hue_2_rgb(hsl.x / 360.) - 0.5) * c + hsl.z;
}

float3 rgb_2_hsl(float3 rgb)
{
    float v = max(rgb.r, max(rgb.g, rgb.b));
    float m = min(rgb.r, min(rgb.g, rgb.b));
    float c = v - m;
    float l = (v + m) * 0.5;
    if (c == 0.)
        return float3(0., 0., l);
    return float3(rgbcv_2_hue(rgb, c, v) * 360., c / (1. - abs(2. * l - 1.)), l);
}

float3 color_tint(float hue)
{
    return hue_2_rgb(hue / 360.) - hue_2_rgb(fmod(hue + 180., 360.) / 360.);
}

float3 color_correction(float3 color, float2 bc, float3 hsl, float3 gamma, float3 gain, float3 invert,
                        float2 input_levels, float2 output_levels, float2 shadows, float2 midtones,
                        float2 highlights, samplerRECT curves_color_map, float3 curves_color_map_options)
{
    bool clamped = curves_color_map_options.z > 0.5;
    if (abs(hsl.z) > 0.001 || hsl.x > 0.001 || hsl.y < 0.99 || hsl.y > 1.01) {
        float3 c = rgb_2_hsl(color);
        c.x = fmod(c.x + hsl.x, 360.);
        c.y *= hsl.y;
        c.z *= 1. + hsl.z;
        if (clamped)
            c.yz = saturate(c.yz);
        color = hsl_2_rgb(c);
    }
    if (abs(bc.x) > 0.001 || abs(bc.y) > 0.001) {
        color += bc.x;
        color = (color - 0.5) * max(bc.y + 1., 0.) + 0.5;
    }
    color *= gain;
    if (curves_color_map_options.x > 0.5) {
        if (clamped)
            color = saturate(color);
        float3 x = clamp(color * 255. + 0.5, 0., 255.);
        color = float3(texRECT(curves_color_map, float2(x.r, 0.)).r, texRECT(curves_color_map, float2(x.g, 0.)).g,
                       texRECT(curves_color_map, float2(x.b, 0.)).b);
        if (curves_color_map_options.y > 3.) {
            x = clamp(color * 255. + 0.5, 0., 255.);
            color = float3(texRECT(curves_color_map, float2(x.r, 0.)).a, texRECT(curves_color_map, float2(x.g, 0.)).a,
                           texRECT(curves_color_map, float2(x.b, 0.)).a);
        }
    }
    if (clamped)
        color = saturate(color);
    if (invert.x > 0.5) color.r = 1. - color.r;
    if (invert.y > 0.5) color.g = 1. - color.g;
    if (invert.z > 0.5) color.b = 1. - color.b;
    float gray = dot(color, float3(0.3, 0.59, 0.11));
    if (abs(shadows.y) > 0.001)
        color += color_tint(shadows.x) * (cos(1.5708 * gray + 1.5708) + 1.) * shadows.y / 4.;
    if (clamped)
        color = saturate(color);
    if (abs(midtones.y) > 0.001)
        color += color_tint(midtones.x) * ((cos(-3.14159 + 6.2832 * gray) + 1.) / 2.) * midtones.y / 4.;
    if (clamped)
        color = saturate(color);
    if (abs(highlights.y) > 0.001)
        color += color_tint(highlights.x) * (cos(1.5708 * gray + 3.14159) + 1.) * highlights.y / 4.;
    if (clamped)
        color = saturate(color);
    if (input_levels.x > 0. || input_levels.y < 1.)
        color = (color - input_levels.x) / (input_levels.y - input_levels.x);
    // A value below the input black level is negative here, and pow of a negative base is undefined (NaN on
    // some drivers): such a value is black before its gamma.
    if (gamma.x < 0.999 || gamma.x > 1.001) color.r = pow(max(color.r, 0.), gamma.x);
    if (gamma.y < 0.999 || gamma.y > 1.001) color.g = pow(max(color.g, 0.), gamma.y);
    if (gamma.z < 0.999 || gamma.z > 1.001) color.b = pow(max(color.b, 0.), gamma.z);
    if (clamped)
        color = saturate(color);
    if (output_levels.x > 0. || output_levels.y < 1.)
        color = color * (output_levels.y - output_levels.x) + output_levels.x;
    return color;
}

// p = (offset, gain, gamma).
float3 color_correction(float3 color, float3 p)
{
    return min(pow(color, float3(p.z)) * p.y + p.x, 1.);
}

// The blend-mask curve, p = (exponent, gain, gamma).
float color_correction(float value, float3 p)
{
    float v = value * p.y;
    v = v > 0.5 ? 1. - 0.5 * pow(2. * (1. - v), p.x) : 0.5 * pow(2. * v, p.x);
    return min(pow(v, p.z), 1.);
}
)";
    return text;
}

const std::string& blend_formula_text(blend_formula formula)
{
    // Cg's component-wise conditionals as cg_select; the dodge, burn and divide denominators clamped to the
    // epsilon of the header (0.000244140625 = 1 / 4096).
    static const std::array<std::string, blend_formula_count> texts = {
        "float3 blend_func_custom(float3 a, float3 b) { return b; }",
        "float3 blend_func_custom(float3 a, float3 b) { return cg_select(lessThan(a, float3(0.5)), 2. * a * b, "
        "1. - 2. * (1. - a) * (1. - b)); }",
        "float3 blend_func_custom(float3 a, float3 b) { return cg_select(lessThan(b, float3(0.5)), 2. * a * b + a * a "
        "* (1. - 2. * b), 2. * a * (1. - b) + sqrt(max(a, 0.)) * (2. * b - 1.)); }",
        "float3 blend_func_custom(float3 a, float3 b) { return cg_select(lessThan(b, float3(0.5)), 2. * a * b, "
        "1. - 2. * (1. - a) * (1. - b)); }",
        "float3 blend_func_custom(float3 a, float3 b) { return a * b; }",
        "float3 blend_func_custom(float3 a, float3 b) { a = rgb_2_hsl_x(a); b = rgb_2_hsl_x(b); return "
        "hsl_2_rgb_x(float3(b.x, b.y, a.z)); }",
        "float3 blend_func_custom(float3 a, float3 b) { return a / max(1. - b, float3(0.000244140625)); }",
        "float3 blend_func_custom(float3 a, float3 b) { return 1. - (1. - a) / max(b, float3(0.000244140625)); }",
        "float3 blend_func_custom(float3 a, float3 b) { return a + b - 1.; }",
        "float3 blend_func_custom(float3 a, float3 b) { return a / max(b, float3(0.000244140625)); }",
        "float3 blend_func_custom(float3 a, float3 b) { return abs(a - b); }",
        "float3 blend_func_custom(float3 a, float3 b) { return 1. - (1. - b) * (1. - a); }",
        "float3 blend_func_custom(float3 a, float3 b) { return 0.5 - 2. * (b - 0.5) * (a - 0.5); }",
        "float3 blend_func_custom(float3 a, float3 b) { a = rgb_2_hsl_x(a); b = rgb_2_hsl_x(b); return "
        "hsl_2_rgb_x(float3(b.x, a.y, a.z)); }",
        "float3 blend_func_custom(float3 a, float3 b) { a = rgb_2_hsl_x(a); b = rgb_2_hsl_x(b); return "
        "hsl_2_rgb_x(float3(a.x, b.y, a.z)); }",
        "float3 blend_func_custom(float3 a, float3 b) { a = rgb_2_hsl_x(a); b = rgb_2_hsl_x(b); return "
        "hsl_2_rgb_x(float3(a.x, a.y, b.z)); }",
    };
    const auto index = static_cast<size_t>(formula);
    return texts[index < texts.size() ? index : 0];
}

namespace layer_programs_detail {

// The uniforms both layer entry points declare, in their parameter order.
constexpr const char* layer_uniforms = R"(
uniform samplerRECT texture;
uniform samplerRECT alpha_texture;
uniform float4 texture_size;
uniform float2 alpha_texture_size;
uniform float4 crop_params;
uniform float4 crop_params_2;
uniform samplerRECT texture_back;
uniform float3 texture_back_params;
uniform float4 alpha_bcg_params;
uniform float4 alpha_options;
uniform float2 bc;
uniform float3 hsl;
uniform float3 gamma;
uniform float3 gain;
uniform float3 invert;
uniform float2 input_levels;
uniform float2 output_levels;
uniform float2 shadows;
uniform float2 midtones;
uniform float2 highlights;
uniform samplerRECT curves_color_map;
uniform float3 curves_color_map_options;
layout(location = 0) out float4 fragment_color;
)";

} // namespace layer_programs_detail

const std::string& straight_fp_text()
{
    static const std::string text = std::string(layer_programs_detail::layer_uniforms) + R"(
void straight_fp()
{
    fragment_color = gl_Color * texRECT(texture, gl_TexCoord[0].xy);
}
)";
    return text;
}

const std::string& transform_fp_text()
{
    static const std::string text = std::string(layer_programs_detail::layer_uniforms) + R"(
// One texel, or a box of downscale factor texels with the last partial row and column weighted.
float4 transform_sample(float2 t)
{
    float2 f = texture_size.zw;
    if (f.x <= 1. && f.y <= 1.)
        return texRECT(texture, t);
    float4 sum = float4(0.);
    for (float j = 0.; j < f.y; j += 1.)
        for (float i = 0.; i < f.x; i += 1.)
            sum += saturate(f.x - i) * saturate(f.y - j) * texRECT(texture, t + float2(i, j));
    return sum * (1. / (f.x * f.y));
}

void transform_fp()
{
    float2 size = texture_size.xy;
    float2 coordinate = gl_TexCoord[0].xy;
    float2 mask_coordinate = coordinate / size;
    float left = crop_params.x;
    float right = crop_params.y;
    float top = crop_params.z;
    float bottom = crop_params.w;
    float4 sampled = float4(0.);
    float2 edge = float2(0.);
    if (crop_params_2.z > 0.5) {
        float2 u = coordinate / size;
        u.x = u.x * (right - left) + left;
        u.y = u.y * (top - bottom) + bottom;
        edge = float2(min(abs(right - u.x), abs(left - u.x)), min(abs(bottom - u.y), abs(top - u.y)));
        float2 t = (u - crop_params_2.xy) * size;
        if (t.x >= 0. && t.y >= 0. && t.x < size.x && t.y < size.y) {
            sampled = transform_sample(t);
            edge /= float2(right - left, top - bottom);
        }
    } else {
        float2 t = coordinate + crop_params_2.xy * size;
        float2 u = t / size;
        if (left < u.x && u.x < right && bottom < u.y && u.y < top) {
            sampled = transform_sample(t);
            edge = float2(min(abs(right - u.x), abs(left - u.x)), min(abs(bottom - u.y), abs(top - u.y)));
        }
    }
    float3 rgb = color_correction(sampled.rgb, bc, hsl, gamma, gain, invert, input_levels, output_levels, shadows,
                                  midtones, highlights, curves_color_map, curves_color_map_options);
    float alpha = sampled.a;
    if (texture_back_params.x > 0.)
        rgb = blend_func_custom(texRECT(texture_back, WPOS.xy).rgb, rgb);
    if (alpha_options.x < 0.5) {
        float4 source = alpha_options.w > 0.5 ? texRECT(alpha_texture, mask_coordinate * alpha_texture_size) : sampled;
        alpha = alpha_options.y > 0.5 ? dot(source.rgb, float3(0.333)) : source.a;
        alpha = pow(max(alpha * alpha_bcg_params.y, 0.), alpha_bcg_params.z) + alpha_bcg_params.x;
        if (alpha_bcg_params.w >= 0.5)
            alpha = 1. - alpha;
        if (alpha_options.z > 0.5) {
            rgb = float3(alpha);
            alpha = 1.;
        }
    }
    float soft = crop_params_2.w;
    if (soft > 0.) {
        if (edge.x < soft)
            alpha *= edge.x / soft;
        if (edge.y < soft)
            alpha *= edge.y / soft;
    }
    fragment_color = gl_Color * float4(rgb, alpha);
}
)";
    return text;
}

const std::string& color_correction_fp_text()
{
    static const std::string text = R"(
uniform samplerRECT texture;
uniform float2 bc;
uniform float3 hsl;
uniform float3 gamma;
uniform float3 gain;
uniform float3 invert;
uniform float2 input_levels;
uniform float2 output_levels;
uniform float2 shadows;
uniform float2 midtones;
uniform float2 highlights;
uniform samplerRECT curves_color_map;
uniform float3 curves_color_map_options;
layout(location = 0) out float4 fragment_color;

void color_correction_fp()
{
    float4 color = gl_Color * texRECT(texture, gl_TexCoord[0].xy);
    color.rgb = color_correction(color.rgb, bc, hsl, gamma, gain, invert, input_levels, output_levels, shadows,
                                 midtones, highlights, curves_color_map, curves_color_map_options);
    fragment_color = color;
}
)";
    return text;
}

const std::string& smooth_fp_text()
{
    static const std::string text = R"(
uniform float smoothness;
uniform float2 bc;
uniform float alpha;
uniform float brightness;
layout(location = 0) out float4 fragment_color;

void smooth_fp()
{
    float attenuation = 1.;
    if (smoothness > 0.)
        attenuation = pow(saturate(1. - 2. * distance(gl_TexCoord[0].xy, float2(0.5))), smoothness);
    float4 color = gl_Color * attenuation;
    color.rgb = color_correction(color.rgb, float3(bc.x, bc.y, 1.)) * brightness;
    color.a *= alpha;
    fragment_color = color;
}
)";
    return text;
}

const std::string& intensity_fp_text()
{
    static const std::string text = R"(
uniform float2 bc;
uniform float alpha;
uniform float brightness;
layout(location = 0) out float4 fragment_color;

void intensity_fp()
{
    fragment_color = float4(color_correction(gl_Color.rgb, float3(bc.x, bc.y, 1.)) * brightness, gl_Color.a * alpha);
}
)";
    return text;
}

const blend_mode_state& blend_mode_state_of(int32_t mode)
{
    using rule = blend_colour_rule;
    using f = blend_formula;
    static const auto make = [](uint32_t rgb, uint32_t source, uint32_t destination, rule colour, f formula,
                                bool copy) {
        return blend_mode_state{rgb, GL_MAX, true, source, destination, colour, formula, copy};
    };
    static const auto custom = [](f formula) {
        return blend_mode_state{GL_FUNC_ADD, GL_MAX, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha,
                                formula,     true};
    };
    static const std::array<blend_mode_state, 26> states = {
        blend_mode_state{GL_FUNC_ADD, GL_MAX, false, 0, 0, rule::opacity_in_alpha, f::normal, false}, // none
        make(GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, f::normal, false),
        make(GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_alpha, f::normal, false),
        make(GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_alpha, f::normal, false),
        make(GL_FUNC_SUBTRACT, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_alpha, f::normal, false),
        make(GL_MAX, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_colour, f::normal, false),
        make(GL_MIN, GL_SRC_ALPHA, GL_ONE, rule::opacity_in_colour, f::normal, false),
        make(GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, rule::premultiplied, f::normal, false),
        make(GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, rule::opacity_in_alpha, f::normal, false),
        make(GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_COLOR, rule::premultiplied, f::normal, false),
        custom(f::overlay),
        custom(f::soft_light),
        custom(f::hard_light),
        custom(f::multiply),
        // No background: the GL state alone blends, the program multiplies nothing.
        make(GL_FUNC_ADD, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, rule::opacity_in_alpha, f::multiply, false),
        custom(f::color),
        custom(f::color_dodge),
        custom(f::color_burn),
        custom(f::linear_burn),
        custom(f::divide),
        custom(f::difference),
        custom(f::screen),
        custom(f::exclusion),
        custom(f::hue),
        custom(f::saturation),
        custom(f::luminosity),
    };
    return states[mode >= 1 && mode <= 25 ? static_cast<size_t>(mode) : 0];
}

void blend_colour(const blend_mode_state& state, double m, double g, float colour[4])
{
    const auto gm = static_cast<float>(g * m);
    switch (state.colour_rule) {
    case blend_colour_rule::opacity_in_alpha:
        colour[0] = colour[1] = colour[2] = static_cast<float>(m);
        colour[3] = static_cast<float>(g);
        break;
    case blend_colour_rule::opacity_in_colour:
        colour[0] = colour[1] = colour[2] = gm;
        colour[3] = 1.0f;
        break;
    case blend_colour_rule::premultiplied:
        colour[0] = colour[1] = colour[2] = gm;
        colour[3] = static_cast<float>(g);
        break;
    }
}

} // namespace vesk::gl::cg
