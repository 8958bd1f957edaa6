#include "vesk/gl/voxel_box_programs.h"

namespace vesk::gl::voxel_box_programs {

const char* const fill_vertex = R"(#version 450 compatibility
uniform vec3 voxel_params;
uniform vec3 box_min;
uniform vec3 box_max;
uniform mat4 mvp;
out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };
layout(location = 0) out vec4 v_colour;
void voxel_fill_vp()
{
    vec4 world = mvp * gl_Vertex;
    vec3 position = world.xyz / world.w;
    v_colour = gl_Color;
    gl_PointSize = 1.0;
    if (any(lessThan(position, box_min)) || any(greaterThan(position, box_max))) {
        gl_Position = vec4(100000.0, 100000.0, 100000.0, 1.0);
        return;
    }
    float resolution = voxel_params.x;
    vec3 p = (position - box_min) / (box_max - box_min);
    vec3 voxel = min(floor(p * resolution), vec3(resolution - 1.0));
    vec2 tile = vec2(mod(voxel.z, voxel_params.y), floor(voxel.z / voxel_params.y));
    vec2 texel = tile * resolution + voxel.xy + 0.5;
    vec2 unit = texel / (resolution * voxel_params.yz);
    gl_Position = vec4(unit * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* const fill_fragment = R"(#version 450 compatibility
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 colour;
void voxel_fill_fp()
{
    colour = vec4(v_colour.rgb, 1.0);
}
)";

const char* const processing_vertex = R"(#version 450 compatibility
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 v_texel;
void voxel_processing_vp()
{
    v_texel = gl_MultiTexCoord0.xy;
    gl_Position = vec4(gl_Vertex.xy * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const processing_fragment = R"(#version 450 compatibility
uniform sampler2DRect voxel_tex;
uniform sampler2DRect feedback_tex;
uniform vec2 voxel_tex_size;
uniform vec3 voxel_params;
uniform vec4 processing_params;
uniform vec4 blur_axis;
layout(location = 0) in vec2 v_texel;
layout(location = 0) out vec4 colour;

vec2 voxel_to_tex_coord(vec3 voxel)
{
    float resolution = voxel_params.x;
    vec2 tile = vec2(mod(voxel.z, voxel_params.y), floor(voxel.z / voxel_params.y));
    return tile * resolution + voxel.xy + 0.5;
}

// The voxel at integer coordinates; empty outside the grid.
vec4 voxel_at(vec3 voxel)
{
    float resolution = voxel_params.x;
    if (any(lessThan(voxel, vec3(0.0))) || any(greaterThanEqual(voxel, vec3(resolution))))
        return vec4(0.0);
    return texture(voxel_tex, voxel_to_tex_coord(voxel));
}

void voxel_processing_fp()
{
    vec2 texel = floor(gl_FragCoord.xy);
    vec4 result = texture(voxel_tex, texel + 0.5);
    float resolution = voxel_params.x;
    float feedback = processing_params.z;
    float erosion = processing_params.w;
    float k = floor(processing_params.x);
    float sigma = max(processing_params.y, 0.001);
    vec3 voxel = vec3(mod(texel, vec2(resolution)),
                      floor(texel.y / resolution) * voxel_params.y + floor(texel.x / resolution));
    if (feedback > 0.0) {
        result += texture(feedback_tex, texel + 0.5) * feedback;
    } else if (erosion > 0.0) {
        float sum = 0.0;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += voxel_at(voxel + vec3(dx, dy, dz)).a;
        if (sum / (erosion * 27.0) < result.a)
            result = vec4(0.0);
    } else if (k > 0.0) {
        vec4 sum = vec4(0.0);
        float weights = 0.0;
        for (float x = -k; x <= k; x += 1.0) {
            float g = pow(2.71, -(x * x) / (2.0 * sigma * sigma)) / sqrt(2.0 * 3.14 * sigma * sigma);
            sum += voxel_at(voxel + blur_axis.xyz * x) * g;
            weights += g;
        }
        result = sum / weights;
    }
    colour = result;
}
)";

const char* const raymarch_vertex = R"(#version 450 compatibility
uniform mat4 modelViewProj;
uniform mat4 modelViewInv;
uniform mat4 voxel_matrix;
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec3 v_position;
layout(location = 1) out vec3 v_eye;
void raymarch_vp()
{
    vec4 eye = modelViewInv * vec4(0.0, 0.0, 0.0, 1.0);
    vec4 position = voxel_matrix * vec4(gl_Vertex.xyz, 1.0);
    position /= position.w;
    v_eye = eye.xyz / eye.w;
    v_position = position.xyz;
    gl_Position = modelViewProj * position;
}
)";

const char* const raymarch_fragment = R"(#version 450 compatibility
uniform sampler2DRect voxel_tex;
uniform vec2 voxel_tex_size;
uniform vec3 voxel_params;
uniform float steps;
uniform float threshold;
uniform vec3 box_min;
uniform vec3 box_max;
uniform float normal_sampling;
uniform float filtering;
uniform mat4 proj_matrix;
uniform sampler2DRect proj_tex;
uniform vec2 proj_tex_size;
layout(location = 0) in vec3 v_position;
layout(location = 1) in vec3 v_eye;
layout(location = 0) out vec4 colour;

vec2 voxel_to_tex_coord(vec3 voxel)
{
    float resolution = voxel_params.x;
    vec2 tile = vec2(mod(voxel.z, voxel_params.y), floor(voxel.z / voxel_params.y));
    return tile * resolution + voxel.xy + 0.5;
}

vec4 voxel_at(vec3 voxel)
{
    float resolution = voxel_params.x;
    if (any(lessThan(voxel, vec3(0.0))) || any(greaterThanEqual(voxel, vec3(resolution))))
        return vec4(0.0);
    return texture(voxel_tex, voxel_to_tex_coord(voxel));
}

// The voxel at a position in [0, 1]^3: the nearest, or between the two nearest slices when filtering.
vec4 sample_voxel(vec3 p)
{
    float resolution = voxel_params.x;
    vec3 voxel = floor(p * resolution);
    if (filtering <= 0.5)
        return voxel_at(voxel);
    float slice = p.z * resolution - 0.5;
    float below = floor(slice);
    return mix(voxel_at(vec3(voxel.xy, below)), voxel_at(vec3(voxel.xy, below + 1.0)), slice - below);
}

void raymarch_fp()
{
    vec3 direction = v_position - v_eye;
    vec3 origin = v_eye;
    vec3 inverse = 1.0 / direction;
    vec3 t0 = (box_min - origin) * inverse;
    vec3 t1 = (box_max - origin) * inverse;
    vec3 near_t = min(t0, t1);
    vec3 far_t = max(t0, t1);
    float tnear = max(max(near_t.x, near_t.y), near_t.z);
    float tfar = min(min(far_t.x, far_t.y), far_t.z);
    if (tnear > tfar || tfar < 0.0)
        discard;
    tnear = max(tnear, 0.0);

    float resolution = voxel_params.x;
    vec3 size = box_max - box_min;
    vec3 p = (origin + direction * tnear - box_min) / size;
    vec3 d = normalize(direction / size);
    p += d / steps;
    float density = threshold * 10.0;
    vec4 accumulated = vec4(0.0);
    vec3 projected = vec3(0.0);
    vec3 normal = vec3(0.0);
    for (float i = 0.0; i < steps; i += 1.0) {
        if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0))))
            break;
        vec4 sample_value = sample_voxel(p);
        if (sample_value.a >= threshold) {
            accumulated += sample_value;
            if (proj_tex_size.x > 0.0) {
                vec4 clip = proj_matrix * vec4(box_min + p * size, 1.0);
                vec2 uv = (clip.xy / clip.w) * 0.5 + 0.5;
                projected += texture(proj_tex, uv * proj_tex_size).rgb * sample_value.a;
            }
        }
        if (accumulated.a > density) {
            if (normal_sampling >= 1.0) {
                vec3 voxel = floor(p * resolution);
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            normal += vec3(dx, dy, dz) * voxel_at(voxel + vec3(dx, dy, dz)).a;
                normal *= sample_value.a;
            }
            break;
        }
        vec3 to_boundary = (step(vec3(0.0), d) - fract(p * resolution)) / d + 0.01;
        float distance = max(min(min(to_boundary.x, to_boundary.y), to_boundary.z), 0.01) / resolution;
        p += d * distance;
    }
    if (length(normal) > 0.0)
        normal = normalize(normal);
    if (accumulated.a > 0.0) {
        accumulated.rgb /= accumulated.a;
        projected /= accumulated.a;
    }
    float attenuation = normal_sampling >= 1.0 ? abs(dot(normal, d)) : 1.0;
    accumulated.rgb *= attenuation;
    if (proj_tex_size.x > 0.0)
        colour = vec4(abs(projected * attenuation), clamp(accumulated.a / density, 0.0, 1.0));
    else if (accumulated.a > 0.0)
        colour = vec4(abs(accumulated.rgb), clamp(accumulated.a / density, 0.0, 1.0));
    else
        colour = vec4(0.0, 0.0, 1.0, 0.0);
}
)";

} // namespace vesk::gl::voxel_box_programs
