#include "vesk/gl/shaders/scene_programs.h"

namespace vesk::gl::cg {

std::string with_projector_count(std::string text)
{
    const std::string word = "MAX_NUM_PJ";
    const std::string count = std::to_string(study_projector_count);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + count.size()))
        text.replace(at, word.size(), count);
    return text;
}

const std::string& study_vertex_text()
{
    static const std::string text = R"(
out gl_PerVertex {
    vec4 gl_Position;
    vec4 gl_FrontColor;
    vec4 gl_TexCoord[3];
};
uniform float4x4 mvp;
uniform float4x4 object;
uniform float4 params;
uniform float4x4 modelview;
uniform float4x4 projection;

void depth_gl_vp()
{
    gl_Position = mul(mvp, float4(gl_Vertex.xyz, 1.));
    gl_TexCoord[1] = mul(object, float4(gl_Vertex.xyz, 1.));
}

void shading_common(float sign)
{
    gl_Position = mul(mvp, float4(gl_Vertex.xyz, 1.));
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = mul(object, float4(gl_Vertex.xyz, 1.));
    gl_TexCoord[2] = float4(normalize(mul(object, float4(normalize(gl_Normal) * sign, 0.)).xyz), 0.);
    gl_FrontColor = gl_Color;
}

void shading_gl_vp()
{
    shading_common(1.);
}

void shadow_gl_vp()
{
    shading_common(params.x > 0.5 ? -1. : 1.);
}

// Draws a mesh in its texture space.
void texture_rendering_vp()
{
    float4 position = mul(projection, mul(modelview, float4(gl_MultiTexCoord0.xy, -0.5, 1.)));
    gl_Position = position / position.w;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}
)";
    return text;
}

const std::string& study_fragment_text()
{
    static const std::string text = R"(
uniform float4x4 mvp;
uniform float4 params;
uniform float4 ambient_color;
uniform float4 diffuse_color;
uniform float4 specular_color;
uniform float4 light_params;
uniform float4 light_pos[100];
uniform float4 light_color[100];
uniform float4 camera_center;
uniform float4 object_params;
uniform float4 processor_param;
uniform samplerRECT video_tex;
uniform float4 video_tex_params;
uniform float4 cam_center;
uniform samplerRECT texture;
uniform float2 texture_size;
uniform float alpha;
layout(location = 0) out float4 fragment_color;

void tex_coord_fp()
{
    fragment_color = float4(gl_TexCoord[0].xy, 1., 1.);
}

void depth_gl_fp()
{
    float z = mul(mvp, float4(gl_TexCoord[1].xyz, 1.)).z / 100.;
    fragment_color = float4(z, z, params.x, 1.);
}

void shading_gl_fp()
{
    float3 position = gl_TexCoord[1].xyz;
    float3 n = normalize(gl_TexCoord[2].xyz);
    if (object_params.x > 0.5)
        n = -n;
    float3 e = normalize(camera_center.xyz - position);
    float3 color = ambient_color.rgb;
    int count = int(min(light_params.w, 100.));
    for (int i = 0; i < count; ++i) {
        float3 to_light = light_pos[i].xyz - position;
        float d = length(to_light);
        float3 l = to_light / d;
        float energy = 100. * light_pos[i].w / (d * d);
        float3 h = (l + e) / 2.;
        color += light_color[i].rgb * saturate(dot(n, l)) * diffuse_color.rgb * energy;
        color += light_color[i].rgb * pow(saturate(dot(n, h)), specular_color.w) * specular_color.rgb * energy;
    }
    float facing = abs(dot(e, n));
    color += (diffuse_color.rgb * facing + pow(facing, specular_color.w) * specular_color.rgb) * 0.5;
    fragment_color = float4(color, gl_Color.a);
}

// An LED surface seen from close by: the cells' sub-pixels fade to the plain video with distance.
void led_gl_fp()
{
    float2 uv = gl_TexCoord[0].xy;
    float2 cell = 1. / processor_param.xy;
    float pitch = processor_param.z;
    float4 video = texRECT(video_tex, (floor(uv / cell) * cell + cell / 2. + cell) * video_tex_params.xy);
    float2 m = frac(uv / cell) - 0.5;
    float3 led = video.rgb * (0.8 - length(m));
    float2 mc = m + 0.5;
    led.r *= (1. - abs(mc.x - 0.25)) * (1. - abs(mc.x - 0.25));
    led.g *= (1. - abs(mc.x - 0.5)) * (1. - abs(mc.x - 0.5));
    led.b *= (1. - abs(mc.x - 0.75)) * (1. - abs(mc.x - 0.75));
    led *= float3(0.8, 0.75, 0.9) * 10.;
    float fade = saturate(distance(gl_TexCoord[1].xyz, cam_center.xyz) / (200. * pitch));
    fragment_color = float4(lerp(led, video.rgb, fade), video.a);
}

void color_invert_fp()
{
    fragment_color = float4(1. - texRECT(texture, gl_TexCoord[0].xy * texture_size).rgb, alpha);
}

uniform samplerRECT pj_pov_tex;
uniform samplerRECT pj_params_tex;
uniform sampler3D pj_depth_map_3d;
uniform float4 global_params;
uniform float4 study_params;
uniform float4 blend_params;
uniform float4 uv_resize_params;

float4 projector_parameter(int projector, int texel)
{
    return texRECT(pj_params_tex, float2(float(texel) + 0.5, float(projector) + 0.5));
}

float4 projector_project(int projector, float3 position)
{
    float y = float(projector) + 0.5;
    float4 p = float4(position, 1.);
    return float4(dot(texRECT(pj_pov_tex, float2(0.5, y)), p), dot(texRECT(pj_pov_tex, float2(1.5, y)), p),
                  dot(texRECT(pj_pov_tex, float2(2.5, y)), p), dot(texRECT(pj_pov_tex, float2(3.5, y)), p));
}

uniform float4x4 pj0_mvp;
uniform sampler3D pj0_depth_map;
uniform float4 shadow_params;
uniform float4 PJ_center;
uniform float4 eye_center;
uniform float4 anim_params;

// Value noise on the integer lattice, cosine-interpolated, in 0..1 (GLSL keeps the name noise2 for itself).
float beam_noise(float3 p)
{
    float3 i = floor(p);
    float3 f = (1. - cos(3.14159265 * (p - i))) / 2.;
    float4 n = i.x + 57. * i.y + 21. * i.z + float4(0., 57., 21., 78.);
    float4 near = sin(cos(n) * n);
    float4 far = sin(cos(n + 1.) * (n + 1.));
    float4 x = lerp(near, far, f.x);
    float2 y = lerp(x.xz, x.yw, f.y);
    return lerp(y.x, y.y, f.z) / 2. + 0.5;
}

// The volumetric beam, drawn on the beam geometry.
void light_beam_fp()
{
    float3 position = gl_TexCoord[1].xyz;
    float3 n = normalize(gl_TexCoord[2].xyz);
    float4 p = mul(pj0_mvp, float4(position, 1.));
    if (shadow_params.x > 0.) {
        float2 map = p.xy / p.w * 0.5 + 0.5;
        float depth = tex3D(pj0_depth_map, float3(map, shadow_params.w)).r;
        if (depth > 0. && depth <= p.z / 100. - shadow_params.z)
            discard;
    }
    float d = distance(position, PJ_center.xyz);
    float h = 2. * d * tan(light_params.y / 2.);
    float lux = light_params.x / (light_params.z * h * h);
    float brightness = (lux - 1000.) / (10000. - 1000.);
    float3 e = normalize(eye_center.xyz - position);
    float scattering = saturate(brightness * (0.1 + pow(abs(dot(n, e)), 1.5))) *
                       beam_noise(position * PJ_center.w + float3(0., -anim_params.x, 0.));
    fragment_color = float4(gl_Color.rgb, scattering * light_params.w);
}

// The projection study: what every projector puts on this point, blended per channel, in lux or as colour.
void single_pass_fp()
{
    float3 position = gl_TexCoord[1].xyz;
    float3 n = normalize(gl_TexCoord[2].xyz);
    float2 uv = frac(gl_TexCoord[0].xy);
    float2 video_coordinate = uv * video_tex_params.xy;
    if (uv_resize_params.x != 0. && uv_resize_params.y != 0.)
        video_coordinate = ((uv - 0.5) / uv_resize_params.xy + 0.5 - uv_resize_params.zw) * video_tex_params.xy;
    float3 video = float3(0.);
    if (video_tex_params.z > 0. && video_coordinate.x >= 0. && video_coordinate.y >= 0. &&
        video_coordinate.x < video_tex_params.x && video_coordinate.y < video_tex_params.y)
        video = texRECT(video_tex, video_coordinate).rgb * video_tex_params.z;

    int count = int(clamp(global_params.x, 0., float(MAX_NUM_PJ)));
    bool blending = blend_params.x * global_params.w > 0.5;
    float contribution[MAX_NUM_PJ];
    float channel_sum[16];
    for (int k = 0; k < 16; ++k)
        channel_sum[k] = 0.;
    if (blending) {
        float maximum = 0.;
        for (int i = 0; i < count; ++i) {
            float4 p = projector_project(i, position);
            p.xyz /= p.w;
            float c = 0.;
            if (p.z > 0. && p.z < 1. && abs(p.x) < 1. && abs(p.y) < 1.) {
                c = min(1. - abs(p.x), 1. - abs(p.y));
                if (blend_params.z > 0.5)
                    c *= dot(n, normalize(projector_parameter(i, 0).xyz - position));
                maximum = max(maximum, c);
            }
            contribution[i] = c;
        }
        float threshold = maximum * blend_params.y;
        for (int i = 0; i < count; ++i) {
            contribution[i] = saturate(contribution[i] - threshold) * projector_parameter(i, 2).w;
            int channel = int(clamp(projector_parameter(i, 1).x, 0., 15.));
            channel_sum[channel] += contribution[i];
        }
    }

    float total_lux = 0.;
    float3 result = float3(0.);
    float3 e = normalize(cam_center.xyz - position);
    for (int i = 0; i < count; ++i) {
        if (blending && contribution[i] <= 0.)
            continue;
        float4 p = projector_project(i, position);
        p.xy /= p.w;
        if (!blending && !(abs(p.x) < 1. && abs(p.y) < 1.))
            continue;
        float4 centre = projector_parameter(i, 0);
        float4 params0 = projector_parameter(i, 1);
        float4 lens = projector_parameter(i, 2);
        float4 params2 = projector_parameter(i, 3);
        float4 portal = projector_parameter(i, 4);
        float4 params4 = projector_parameter(i, 5);
        float attenuation = 1.;
        if (params4.w > 0.5) {
            float s = dot(p.xy, p.xy);
            if (s > 1.)
                continue;
            if (s > 0.7)
                attenuation = (1. - s) / (1. - 0.7);
        }
        float2 map = p.xy * 0.5 + 0.5;
        float shadow = 1.;
        if (global_params.z > 0. && centre.w > 0.) {
            float layer = (params0.w + 0.5) / global_params.x;
            float offset = params2.w;
            float sum = 0.;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    float depth = tex3D(pj_depth_map_3d, float3(map + float2(dx, dy) / 512., layer)).r;
                    sum += 1. - saturate((p.z / 100. - (depth + offset)) / offset);
                }
            shadow = sum / 9.;
        }
        if (p.z <= 0. || shadow <= 0.)
            continue;
        float3 color = lerp(params4.rgb, lerp(video, video * params4.rgb, params2.y), params2.z);
        float3 l = normalize(centre.xyz - position);
        float power = lens.z * lens.w;
        if (power > 0.001) {
            float d = distance(centre.xyz, position);
            float height = 2. * d * tan(lens.x * 3.1416 / 360.);
            float lux = power / (height * lens.y * height);
            if (global_params.y > 1.5)
                lux *= dot(n, l);
            if (blending) {
                int channel = int(clamp(params0.x, 0., 15.));
                lux *= saturate(blend_params.w * contribution[i] / channel_sum[channel]);
            }
            color *= saturate(lux / study_params.y);
            total_lux += lux * shadow;
        }
        color = saturate(color * lens.w * shadow);
        if (portal.w > 0.) {
            float d_projector = distance(centre.xyz, position);
            float d_camera = distance(cam_center.xyz, position);
            float2 f = (d_camera / 200.) / (d_projector / portal.xy);
            f.x = max(f.x, f.y);
            if (f.x < 1. && f.y < 1.) {
                float2 wave = cos(p.xy * portal.xy * 2. * 3.1416) / 2. + 0.5;
                float q = 1. - pow(max(wave.x, wave.y), portal.z * 10.);
                color *= lerp(1., q, portal.w * (1. - f.x));
            }
        }
        color *= saturate(abs(dot(n, l))) * diffuse_color.rgb +
                 pow(saturate(abs(dot(n, e))), specular_color.w) * specular_color.rgb;
        result += color * attenuation;
    }
    if (global_params.y > 0.5) {
        float b = min(total_lux / study_params.y, 1.);
        float h = lerp(2. / 3., 0., b);
        result = saturate(float3(abs(6. * h - 3.) - 1., 2. - abs(6. * h - 2.), 2. - abs(6. * h - 4.)));
        if (total_lux < study_params.x)
            result *= total_lux / study_params.x;
    }
    fragment_color = float4(result, 1.);
}
)";
    return text;
}

const std::string& led_processor_text()
{
    static const std::string text = R"(
uniform samplerRECT texture;
uniform float2 tex_size;
uniform float brightness;
uniform float contrast;
layout(location = 0) out float4 fragment_color;

void led_processor_render_fp()
{
    float2 t = gl_TexCoord[0].xy;
    t.x = fmod(t.x + tex_size.x, tex_size.x);
    float4 color = gl_Color * texRECT(texture, t);
    color.rgb = (color.rgb + brightness) * contrast;
    fragment_color = color;
}
)";
    return text;
}

const std::string& float_display_text()
{
    static const std::string text = R"(
uniform samplerRECT texture;
layout(location = 0) out float4 fragment_color;

void display_float_tex_fp()
{
    fragment_color = float4(float3(texRECT(texture, gl_TexCoord[0].xy).r), 1.);
}
)";
    return text;
}

} // namespace vesk::gl::cg
