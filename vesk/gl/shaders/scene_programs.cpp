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
