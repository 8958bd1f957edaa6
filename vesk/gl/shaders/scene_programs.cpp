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

// A blend mask as the editor inspects it: weight in red, projector count (scaled by 1/4) in green.
void mask_debug_fp()
{
    float4 mask = texRECT(texture, gl_TexCoord[0].xy);
    fragment_color = float4(saturate(mask.r), saturate(mask.g / 4.), 0., 1.);
}

// Soft edges of a depth map: alpha (radius - d) / radius towards the nearest texel within params.x whose
// object index (blue) differs by more than 0.1 from this one's.
void depth_edge_fp()
{
    float2 t = gl_TexCoord[0].xy;
    float radius = max(params.x, 1.);
    float index = texRECT(texture, t).b;
    float nearest = radius;
    int r = int(min(radius, 32.));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            float d = length(float2(dx, dy));
            if (d < nearest && abs(texRECT(texture, t + float2(dx, dy)).b - index) > 0.1)
                nearest = d;
        }
    fragment_color = float4(1., 1., 1., (radius - nearest) / radius);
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

namespace scene_programs_detail {

// The projector lens: radial distortion, or the fisheye's angle law.
constexpr const char* lens_model = R"(
float2 lens_model(float3 v, bool fisheye, float2 k)
{
    float2 xy = v.xy / v.z;
    float r2 = dot(xy, xy);
    float factor = 1. + k.x * r2 + k.y * r2 * r2;
    if (fisheye) {
        float r = sqrt(r2);
        float theta = atan(r);
        factor = theta * (1. + k.x * theta * theta + k.y * theta * theta * theta * theta) / max(r, 0.0001);
    }
    return xy * v.z * factor;
}
)";

} // namespace scene_programs_detail

const std::string& projector_vertex_text()
{
    static const std::string text = std::string(R"(
out gl_PerVertex {
    vec4 gl_Position;
    vec4 gl_FrontColor;
    vec4 gl_TexCoord[4];
};
uniform float4x4 projection;
uniform float4x4 modelview;
uniform float4x4 obj_transform;
uniform float lens_type;
uniform float2 radial_params;
)") + scene_programs_detail::lens_model +
                                    R"(
void projector_render_vp()
{
    float4 view = mul(modelview, mul(obj_transform, float4(gl_Vertex.xyz, 1.)));
    view.xy = lens_model(view.xyz, lens_type == 2., radial_params);
    gl_Position = mul(projection, view);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = float4(gl_Vertex.xyz, 1.);
    gl_TexCoord[2] = float4(normalize(gl_Normal), 0.);
    gl_TexCoord[3] = gl_Position;
    gl_FrontColor = gl_Color;
}
)";
    return text;
}

const std::string& projector_fragment_text()
{
    static const std::string text = std::string(R"(
uniform float4 projection_params;
uniform float4 projection_params_2;
uniform samplerRECT video_tex;
uniform float2 video_tex_ratio;
uniform float4 split_params;
uniform float4 video_color_correction;
uniform float4 mask_color_correction;
uniform samplerRECT alpha_tex;
uniform float2 alpha_tex_ratio;
uniform float4 blend_params;
uniform float4 blend_params_2;
uniform float4 blend_params_3;
uniform float4x4 object_transform;
uniform float4x4 povs[32];
uniform float4x4 povs_modelview[32];
uniform float4x4 povs_projection[32];
uniform float4 povs_radial_params[32];
uniform float4 pov_center[32];
uniform float4 bbox_shadows_params;
uniform float4 bbox_shadows[32];
layout(location = 0) out float4 fragment_color;
)") + scene_programs_detail::lens_model +
                                    R"(
// A variant of this program defines PJ_VARIANT and the switches below to what its draws use; without it the
// text is the general program, every switch left to the uniforms. llvmpipe runs the code of both sides of a
// branch on its masked lanes, so code a draw never takes still costs per fragment: the variants leave it out.
//   PJ_BLEND  0 unblended, 1 blended with weights from the mask (alpha_tex), 2 as projection_params.x says,
//             from the mask or per fragment (blend_params_3.y)
//   PJ_SPLIT  -1 the mode of projection_params.w, else that mode (0 whole, 1 canvas tiles, 2 custom box)
//   PJ_VIDEO  -1 content when video_tex_ratio is positive, 0 none (gl_Color), 1 content
//   PJ_LINEAR_CONTENT  1 when video_color_correction.z is 1 (no power curve on the content)
//   PJ_LINEAR_CURVE  1 when mask_color_correction.x is 1 (the mask curve's S-shape is a straight line)
// and the tests below, each -1 (the uniform decides), 0 (never) or 1 (always):
//   PJ_BLOCKER  projection_params.y > 0.5 (the object only hides: opaque black)
//   PJ_REPEAT  projection_params.z > 0.5 (the content repeats)
//   PJ_CLIP  projection_params.z < 0.5 (nothing outside the texture coordinates' unit square)
//   PJ_VIDEO_ALPHA  blend_params_2.z > 0.5 (the content's alpha multiplies the alpha)
//   PJ_INSPECT  mask_color_correction.z < 0 (the weights themselves are shown)
#ifndef PJ_VARIANT
#define PJ_BLEND 2
#define PJ_SPLIT -1
#define PJ_VIDEO -1
#define PJ_LINEAR_CONTENT 0
#define PJ_LINEAR_CURVE 0
#define PJ_BLOCKER -1
#define PJ_REPEAT -1
#define PJ_CLIP -1
#define PJ_VIDEO_ALPHA -1
#define PJ_INSPECT -1
#endif
#define PJ_TEST(which, test) ((which) < 0 ? (test) : (which) == 1)

#if PJ_BLEND == 2
// 0 where a box hides the point from the view, else its distance to the box's projected rectangle (at most 1).
float box_shadow(int view, float3 p)
{
    float factor = 1.;
    int boxes = int(clamp(bbox_shadows_params.x, 0., 4.));
    for (int b = 0; b < boxes; ++b) {
        float2 low = float2(1e30);
        float2 high = float2(-1e30);
        float depth = -1e30;
        for (int k = 0; k < 8; ++k) {
            float4 corner = mul(povs[view], float4(bbox_shadows[b * 8 + k].xyz, 1.));
            corner.xyz /= corner.w;
            low = min(low, corner.xy);
            high = max(high, corner.xy);
            depth = max(depth, corner.z);
        }
        if (p.z < depth)
            continue;
        float2 outside = max(max(low - p.xy, p.xy - high), float2(0.));
        factor = min(factor, max(outside.x, outside.y));
    }
    return factor;
}

// The blend weight of view blend_params_3.x on this point among the views that see it; count: those views.
float compute_blend(float3 object_position, float3 object_normal, out float count)
{
    float3 position = mul(object_transform, float4(object_position, 1.)).xyz;
    float3 n = normalize(mul(object_transform, float4(object_normal, 0.)).xyz);
    if (blend_params_2.y > 0.5)
        n = -n;
    int views = int(clamp(blend_params_3.z, 0., 32.));
    float value[32];
    float maximum = 0.;
    count = 0.;
    for (int i = 0; i < views; ++i) {
        float4 p;
        if (projection_params_2.x > 0.5 && povs_radial_params[i].x > 0.5) {
            float4 v = mul(transpose(povs_modelview[i]), float4(position, 1.));
            v.xy = lens_model(v.xyz, povs_radial_params[i].y > 0.5, povs_radial_params[i].zw);
            p = mul(transpose(povs_projection[i]), v);
        } else {
            p = mul(povs[i], float4(position, 1.));
        }
        p.xyz /= p.w;
        float c = 0.;
        if (pov_center[i].w > 0. && abs(p.x) < 1. && abs(p.y) < 1. &&
            (blend_params_3.w < 0.5 || (p.z > 0. && p.z < 1.))) {
            c = min(1. - abs(p.x), 1. - abs(p.y)) * pov_center[i].w;
            if (blend_params.z > 0.5)
                c *= dot(n, normalize(pov_center[i].xyz - position));
            float4 q = mul(povs[i], float4(position, 1.));
            c *= box_shadow(i, q.xyz / q.w);
        }
        value[i] = c;
        maximum = max(maximum, c);
        if (c > 0.)
            count += 1.;
    }
    float threshold = maximum * blend_params.w;
    float sum = 0.;
    float own = 0.;
    for (int i = 0; i < views; ++i)
        if (value[i] > 0. && value[i] > threshold) {
            float contribution = (value[i] - threshold) * pov_center[i].w;
            sum += contribution;
            if (i == int(blend_params_3.x))
                own = contribution;
        }
    return sum <= 0. || sum < own ? 0. : own / sum;
}
#endif

void projector_render_fp()
{
    if (PJ_TEST(PJ_BLOCKER, projection_params.y > 0.5)) {
        fragment_color = float4(0., 0., 0., 1.);
        return;
    }
    float2 uv = gl_TexCoord[0].xy;
#if PJ_VIDEO < 0
    bool have_video = video_tex_ratio.x > 0. && video_tex_ratio.y > 0.;
#else
    const bool have_video = PJ_VIDEO == 1;
#endif
    float4 video = gl_Color;
#if PJ_VIDEO != 0
    if (have_video) {
        float2 coordinate;
#if PJ_SPLIT < 0
        if (projection_params.w > 1.5)
            coordinate = fmod((uv - 0.5) / split_params.xy + 0.5 - split_params.zw, float2(1.0001)) * video_tex_ratio;
        else if (projection_params.w > 0.5)
            coordinate = fmod(uv * split_params.xy - split_params.zw + split_params.xy, split_params.xy);
        else {
            coordinate = uv * video_tex_ratio;
            if (PJ_TEST(PJ_REPEAT, projection_params.z > 0.5))
                coordinate = fmod(coordinate, video_tex_ratio);
        }
#elif PJ_SPLIT == 2
        coordinate = fmod((uv - 0.5) / split_params.xy + 0.5 - split_params.zw, float2(1.0001)) * video_tex_ratio;
#elif PJ_SPLIT == 1
        coordinate = fmod(uv * split_params.xy - split_params.zw + split_params.xy, split_params.xy);
#else
        coordinate = uv * video_tex_ratio;
        if (PJ_TEST(PJ_REPEAT, projection_params.z > 0.5))
            coordinate = fmod(coordinate, video_tex_ratio);
#endif
        bool inside = coordinate.x >= 0. && coordinate.y >= 0. && coordinate.x < video_tex_ratio.x &&
                      coordinate.y < video_tex_ratio.y;
        video = inside ? texRECT(video_tex, coordinate) : float4(0.);
    }
#endif
    // A power of 1 is the straight line, computed as one: the curve's power is not exact at 1.
#if PJ_LINEAR_CONTENT
    float3 color = gl_Color.rgb * min(video.rgb * video_color_correction.y + video_color_correction.x, 1.);
#else
    float3 color = gl_Color.rgb * (video_color_correction.z == 1.
                                       ? min(video.rgb * video_color_correction.y + video_color_correction.x, 1.)
                                       : color_correction(video.rgb, video_color_correction.xyz));
#endif
    float alpha = gl_Color.a;
    if (PJ_TEST(PJ_VIDEO_ALPHA, blend_params_2.z > 0.5))
        alpha *= video.a;
#if PJ_BLEND != 0
    // A variant blends from the mask only when blending is on: no branch on the uniform (llvmpipe would run
    // the block under an execution mask).
    if (PJ_BLEND == 1 || projection_params.x > 0.5) {
        float weight;
        float count;
#if PJ_BLEND == 2
        if (blend_params_3.y > 0.) {
            weight = compute_blend(gl_TexCoord[1].xyz, gl_TexCoord[2].xyz, count);
        } else
#endif
        {
            float2 screen = gl_TexCoord[3].xy / gl_TexCoord[3].w * 0.5 + 0.5;
            float4 mask = texRECT(alpha_tex, screen * alpha_tex_ratio);
            weight = mask.r;
            count = mask.g;
        }
        if (PJ_TEST(PJ_INSPECT, mask_color_correction.z < 0.)) {
            fragment_color = float4(saturate(weight), count, 0., 1.);
            return;
        }
#if PJ_LINEAR_CURVE
        alpha = min(pow(weight * mask_color_correction.y, mask_color_correction.z), 1.) * blend_params.y;
#else
        alpha = (mask_color_correction.x == 1. ? min(pow(weight * mask_color_correction.y, mask_color_correction.z), 1.)
                                               : color_correction(weight, mask_color_correction.xyz)) *
                blend_params.y;
#endif
        color *= saturate(alpha);
        color = count > 0. && count < video_color_correction.w ? max(color, float3(mask_color_correction.w / count))
                                                                : color;
    }
#endif
    if (PJ_TEST(PJ_CLIP, projection_params.z < 0.5))
        color = uv.x < 0. || uv.y < 0. || uv.x > 1. || uv.y > 1. ? float3(0.) : color;
    fragment_color = float4(color, alpha);
}
)";
    return text;
}

const std::string& vertex_tracking_text()
{
    static const std::string text = R"(
out gl_PerVertex {
    vec4 gl_Position;
    vec4 gl_FrontColor;
    vec4 gl_TexCoord[3];
};
uniform float4x4 modelview;
uniform float4x4 projection;
uniform float4x4 object2world;
uniform float4 params;
uniform float4 ori_trackers_pos[100];
uniform float4 trans_trackers_pos[100];

// The model deformed by tracked points: each tracker pulls the vertices within params.z of its rest
// position by its displacement, weighted by a Gaussian of sigma params.y and its time weight.
void vertex_tracking_vp()
{
    float4 world = mul(object2world, float4(gl_Vertex.xyz, 1.));
    float sigma = params.y;
    float3 displacement = float3(0.);
    float weights = 0.;
    int count = int(clamp(params.x, 0., 100.));
    for (int i = 0; i < count; ++i) {
        if (ori_trackers_pos[i].w < 0.)
            continue;
        float3 rest = ori_trackers_pos[i].xyz;
        float d = distance(rest, world.xyz);
        if (d < params.z) {
            float weight = pow(2.71, -d * d / (2. * sigma * sigma));
            weights += weight;
            displacement += (trans_trackers_pos[i].xyz - rest) * weight * ori_trackers_pos[i].w;
        }
    }
    if (params.w >= 0.5 && weights > 0.)
        displacement /= weights;
    world.xyz += displacement;
    gl_Position = mul(projection, mul(modelview, world));
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = world;
    gl_FrontColor = gl_Color;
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
