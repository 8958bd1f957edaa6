#include "vesk/media/fx/color_transform_programs.h"

#include "vesk/core/log_stream.h"

#include <GL/glew.h>

#include <map>
#include <mutex>
#include <utility>

namespace vesk::media::fx {

namespace color_transform_programs_detail {

// Per-channel forms: a conditional on vectors has no GLSL spelling, and pow of a negative base is
// undefined, so the curves are written for one component and applied to r, g and b.
constexpr const char* library_text = R"(
layout(location = 0) out float4 fragment_color;

uniform samplerRECT tex;
uniform samplerRECT in_tex;
uniform float3 oor_color = float3(1., 0., 1.);
uniform float black = 0.;
uniform float white = 1.;
uniform float gamma = 1. / 2.4;
uniform float3x3 T;
uniform float3 slopes;
uniform float3 offsets;
uniform float3 powers;
uniform float saturation;

float gamma_correct1(float c, float threshold, float linear_slope, float slope, float offset, float power)
{
    return c < threshold ? linear_slope * c : slope * pow(c, power) + offset;
}

float3 gamma_correct(float3 c, float threshold, float linear_slope, float slope, float offset, float power)
{
    return float3(gamma_correct1(c.r, threshold, linear_slope, slope, offset, power),
                  gamma_correct1(c.g, threshold, linear_slope, slope, offset, power),
                  gamma_correct1(c.b, threshold, linear_slope, slope, offset, power));
}

float inverse_gamma_correct1(float c, float threshold, float linear_slope, float slope, float offset, float power)
{
    return c < threshold ? linear_slope * c : pow(slope * (c + offset), power);
}

float3 inverse_gamma_correct(float3 c, float threshold, float linear_slope, float slope, float offset, float power)
{
    return float3(inverse_gamma_correct1(c.r, threshold, linear_slope, slope, offset, power),
                  inverse_gamma_correct1(c.g, threshold, linear_slope, slope, offset, power),
                  inverse_gamma_correct1(c.b, threshold, linear_slope, slope, offset, power));
}

float3 gamma_correct_bt_1886(float3 c, float black_level, float white_level, float g)
{
    float b = pow(black_level, 1. / g);
    float w = pow(white_level, 1. / g);
    float contrast = pow(w - b, g);
    float brightness = b / (w - b);
    return contrast * pow(max(c + brightness, float3(0.)), float3(g));
}

float apply_ACEScct1(float c)
{
    return c <= 0.0078125 ? 10.5402377416545 * c + 0.0729055341958355 : (log2(c) + 9.72) / 17.52;
}

float3 apply_ACEScct(float3 c)
{
    return float3(apply_ACEScct1(c.r), apply_ACEScct1(c.g), apply_ACEScct1(c.b));
}

float apply_ACEScct_inverse1(float c)
{
    if (c <= 0.155251141552511)
        return (c - 0.0729055341958355) / 10.5402377416545;
    if (c >= (log2(65504.) + 9.72) / 17.52)
        return 65504.;
    return exp2(c * 17.52 - 9.72);
}

float3 apply_ACEScct_inverse(float3 c)
{
    return float3(apply_ACEScct_inverse1(c.r), apply_ACEScct_inverse1(c.g), apply_ACEScct_inverse1(c.b));
}

float4 tex_sample()
{
    return texRECT(tex, gl_TexCoord[0].xy);
}

void color_identity_fp()
{
    fragment_color = tex_sample();
}

void show_out_of_range_fp()
{
    float4 c = texRECT(in_tex, gl_TexCoord[0].xy);
    bool outside = any(greaterThan(c, float4(1.))) || any(lessThan(c, float4(0.)));
    fragment_color = outside ? float4(oor_color, c.a) : c;
}

void linear_to_bt_1886_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(gamma_correct_bt_1886(c.rgb, black, white, gamma), c.a);
}

void linear_to_rec_709_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(gamma_correct(c.rgb, 0.018, 4.5, 1.099, -0.099, 0.45), c.a);
}

void rec_709_to_linear_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(inverse_gamma_correct(c.rgb, 0.081, 1. / 4.5, 1. / 1.099, 0.099, 2.4), c.a);
}

void linear_to_sRGB_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(gamma_correct(c.rgb, 0.0031308, 12.92, 1.055, -0.055, 1. / 2.4), c.a);
}

void sRGB_to_linear_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(inverse_gamma_correct(c.rgb, 0.04045, 1. / 12.92, 1. / 1.055, 0.055, 2.4), c.a);
}

void linear_to_ACEScct_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(apply_ACEScct(c.rgb), c.a);
}

void ACEScct_to_linear_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(apply_ACEScct_inverse(c.rgb), c.a);
}

void matrixing_fp()
{
    float4 c = tex_sample();
    fragment_color = float4(mul(T, c.rgb), c.a);
}

// Slope, offset and power per channel (a negative slope-offset result is held at 0 before the power,
// where pow has no value), then saturation around the Rec. 709 luma.
void ASC_CDL_fp()
{
    float4 c = tex_sample();
    float3 sop = pow(max(c.rgb * slopes + offsets, float3(0.)), powers);
    float luma = dot(sop, float3(0.2126, 0.7152, 0.0722));
    fragment_color = float4(luma + saturation * (sop - luma), c.a);
}
)";

struct entry {
    const char* name;
    std::vector<std::string> parameters;
};

const std::vector<entry>& entries()
{
    static const std::vector<entry> all = {
        {"color_identity_fp", {"tex"}},
        {"show_out_of_range_fp", {"in_tex", "oor_color"}},
        {"linear_to_bt_1886_fp", {"tex", "black", "white", "gamma"}},
        {"linear_to_rec_709_fp", {"tex"}},
        {"rec_709_to_linear_fp", {"tex"}},
        {"linear_to_sRGB_fp", {"tex"}},
        {"sRGB_to_linear_fp", {"tex"}},
        {"linear_to_ACEScct_fp", {"tex"}},
        {"ACEScct_to_linear_fp", {"tex"}},
        {"matrixing_fp", {"tex", "T"}},
        {"ASC_CDL_fp", {"tex", "slopes", "offsets", "powers", "saturation"}},
    };
    return all;
}

using program_key = std::pair<int32_t, int32_t>; // (colour space, direction)
using program_table = std::map<program_key, std::shared_ptr<gl::cg::fragment_program>>;

std::mutex table_mutex;

program_table build_transform_programs()
{
    const auto make = [](const char* entry_point) {
        auto program = std::make_shared<gl::cg::fragment_program>();
        load_color_transform_program(*program, entry_point);
        return program;
    };
    const int32_t to = static_cast<int32_t>(transform_direction::to_linear);
    const int32_t from = static_cast<int32_t>(transform_direction::from_linear);
    const auto space = [](color::colorspace value) { return static_cast<int32_t>(value); };
    program_table table;
    table[{space(color::colorspace::rec_709), from}] = make("linear_to_rec_709_fp");
    const auto rec_709_decode = make("rec_709_to_linear_fp");
    for (auto s : {color::colorspace::rec_709, color::colorspace::rec_601_pal, color::colorspace::rec_601_ntsc})
        table[{space(s), to}] = rec_709_decode;
    const auto bt_1886 = make("linear_to_bt_1886_fp");
    for (auto s : {color::colorspace::rec_601_pal, color::colorspace::rec_601_ntsc})
        table[{space(s), from}] = bt_1886;
    table[{space(color::colorspace::srgb), from}] = make("linear_to_sRGB_fp");
    table[{space(color::colorspace::srgb), to}] = make("sRGB_to_linear_fp");
    table[{space(color::colorspace::acescct), from}] = make("linear_to_ACEScct_fp");
    table[{space(color::colorspace::acescct), to}] = make("ACEScct_to_linear_fp");
    const auto identity = make("color_identity_fp");
    table[{-1, from}] = identity;
    table[{-1, to}] = identity;

    for (const auto& [key, program] : table)
        if (!program || !program->is_loaded())
            log_error << "Transform shader for "
                      << color::colorspace_to_string(static_cast<color::colorspace>(key.first)) << " "
                      << (key.second == to ? "to linear" : "from linear") << " is not valid." << log_end();
    return table;
}

} // namespace color_transform_programs_detail

const std::string& color_transforms_source()
{
    static const std::string text = color_transform_programs_detail::library_text;
    return text;
}

std::vector<std::string> color_transform_parameters(const std::string& entry_point)
{
    for (const auto& entry : color_transform_programs_detail::entries())
        if (entry_point == entry.name)
            return entry.parameters;
    return {};
}

void load_color_transform_program(gl::cg::fragment_program& program, const std::string& entry_point)
{
    program.load_cg({color_transforms_source()}, entry_point, color_transform_parameters(entry_point));
}

std::shared_ptr<gl::cg::fragment_program> get_transform_program(color::colorspace space, transform_direction direction)
{
    using namespace color_transform_programs_detail;
    std::lock_guard lock(table_mutex);
    static program_table table;
    if (table.empty())
        table = build_transform_programs();
    const int32_t d = static_cast<int32_t>(direction);
    if (auto found = table.find({static_cast<int32_t>(space), d}); found != table.end())
        return found->second;
    const auto identity = table.find({-1, d});
    return identity != table.end() ? identity->second : nullptr;
}

} // namespace vesk::media::fx
