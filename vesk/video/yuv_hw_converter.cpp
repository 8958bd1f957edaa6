#include "vesk/video/yuv_hw_converter.h"

#include <GL/glew.h>

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/monitoring/profile_scope.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

enum pixel_format_id : int32_t {
    pf_bgr = 1,
    pf_yv12 = 2,
    pf_uyvy = 3,
    pf_yuyv = 4,
    pf_yvyu = 5,
    pf_yuy2 = 6,
    pf_bgra = 8,
    pf_rgb = 9,
    pf_ya14 = 10,
    pf_uyvyt = 11,
    pf_rgba = 12,
    pf_argb = 13,
    pf_uyvy_709 = 15,
    pf_ya16 = 16,
    pf_uyva = 17,
    pf_bgra64 = 30,
    pf_argb64 = 31,
    pf_bgr48 = 32,
    pf_p016 = 33,
    pf_bgr32 = 34,
    pf_rgba64f = 37,
    pf_rgb48f = 38,
};

// Shared by the YUV programs: the bias and the two matrices.
constexpr const char* yuv_library = R"(
float3 yuv_to_rgb(float3 yuv, float rec601)
{
    float3 c = yuv - float3(0.0625, 0.5, 0.5);
    if (rec601 > 0.5)
        return float3(dot(c, float3(1.164, 0., 1.5958)), dot(c, float3(1.164, -0.39173, -0.81290)),
                      dot(c, float3(1.164, 2.018, 0.)));
    return float3(dot(c, float3(1.164, 0., 1.793)), dot(c, float3(1.164, -0.213, -0.534)),
                  dot(c, float3(1.164, 2.115, 0.)));
}
// Bytes 0..3 of a texel uploaded as GL_BGRA.
float4 texel_bytes(float4 t)
{
    return float4(t.b, t.g, t.r, t.a);
}
layout(location = 0) out float4 fragment_color;
)";

struct program_text {
    const char* entry;
    const char* text;
    std::vector<std::string> parameters;
};

enum program_id : size_t {
    prog_bgra,
    prog_uyvy,
    prog_uyva,
    prog_yv12,
    prog_ya14,
    prog_ya16,
    prog_p016,
    prog_yv12_single,
    program_count,
};

// Texture coordinates arrive in target pixels (x right, y up). `frame` holds the frame's width and
// height in memory; a memory row m counts from the first row in memory.
const std::array<program_text, program_count>& program_texts()
{
    static const std::array<program_text, program_count> texts = {{
        {"bgra_2_rgba_fp",
         R"(
uniform samplerRECT source;
uniform float4 options; // is_argb, is_bgr, flip, frame height
void bgra_2_rgba_fp()
{
    float2 p = floor(gl_TexCoord[0].xy);
    if (options.z > 0.5)
        p.y = options.w - 1. - p.y;
    float4 c = texRECT(source, p + 0.5);
    if (options.y > 0.5)
        c = c.bgra;
    if (options.x > 0.5)
        c = c.gbar;
    fragment_color = c;
}
)",
         {"source", "options"}},
        {"uyvy_2_rgb_fp",
         R"(
uniform samplerRECT source;
uniform float4 options; // pixel format, field mode, use_rec601, frame height
uniform float4 target;  // target width, target height, frame width, turned
void uyvy_2_rgb_fp()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float k = target.y - 1. - p.y; // target row from the top
    float x = p.x;
    float mode = options.y;
    float h = options.w;
    float m = k;
    if (target.w > 0.5) { // stored a quarter turn away: the target's rows are the frame's columns
        x = k;
        m = h - 1. - p.x;
    } else if (mode > 3.5) {
        m = floor(k / 2.) + fmod(k, 2.) * floor(h / 2.);
    } else if (mode > 2.5) {
        m = 2. * k;
    } else if (mode > 1.5) {
        m = 2. * k + 1.;
    }
    float4 b = texel_bytes(texRECT(source, float2(floor(x / 2.), m) + 0.5));
    if (mode > 0.5 && mode < 1.5)
        b = (b + texel_bytes(texRECT(source, float2(floor(x / 2.), min(m + 1., h - 1.)) + 0.5))) * 0.5;
    float f = options.x;
    float y0; float y1; float u; float v;
    if (f > 3.5 && f < 4.5 || f > 5.5 && f < 6.5) { y0 = b.x; u = b.y; y1 = b.z; v = b.w; }
    else if (f > 4.5 && f < 5.5) { y0 = b.x; v = b.y; y1 = b.z; u = b.w; }
    else { u = b.x; y0 = b.y; v = b.z; y1 = b.w; }
    float luma = fmod(x, 2.) > 0.5 ? y1 : y0;
    fragment_color = float4(yuv_to_rgb(float3(luma, u, v), options.z), 1.);
}
)",
         {"source", "options", "target"}},
        {"uyva_2_rgba_fp",
         R"(
uniform samplerRECT source;
uniform samplerRECT alpha;
uniform float4 options; // use_rec601, frame height
void uyva_2_rgba_fp()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float m = options.y - 1. - p.y;
    float4 b = texel_bytes(texRECT(source, float2(floor(p.x / 2.), m) + 0.5));
    float luma = fmod(p.x, 2.) > 0.5 ? b.w : b.y;
    float a = texRECT(alpha, float2(p.x, m) + 0.5).r;
    fragment_color = float4(yuv_to_rgb(float3(luma, b.x, b.z), options.x), a);
}
)",
         {"source", "alpha", "options"}},
        {"yv12_2_rgb_fp_pack",
         R"(
uniform samplerRECT luma;
uniform samplerRECT chroma;
uniform float4 options; // use_rec601, frame height
void yv12_2_rgb_fp_pack()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float m = options.y - 1. - p.y;
    float y = texRECT(luma, float2(p.x, m) + 0.5).r;
    float2 c = floor(float2(p.x, m) / 2.) + 0.5;
    float v = texRECT(chroma, c).r;
    float u = texRECT(chroma, c + float2(0., floor(options.y / 2.))).r;
    fragment_color = float4(yuv_to_rgb(float3(y, u, v), options.x), 1.);
}
)",
         {"luma", "chroma", "options"}},
        {"ya14_2_rgb_fp_pack",
         R"(
uniform samplerRECT luma;
uniform samplerRECT chroma;
uniform float4 options; // use_rec601, frame height
void ya14_2_rgb_fp_pack()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float m = options.y - 1. - p.y;
    float half_h = floor(options.y / 2.);
    float y = texRECT(luma, float2(p.x, m) + 0.5).r;
    float2 c = (float2(p.x, m) + 0.5) / 2.;
    c.y = clamp(c.y, min(1., half_h - 0.5), half_h - 0.5);
    float v = texRECT(chroma, c).r;
    float u = texRECT(chroma, c + float2(0., half_h)).r;
    float a = texRECT(chroma, c + float2(0., 2. * half_h)).r;
    fragment_color = float4(yuv_to_rgb(float3(y, u, v), options.x), a);
}
)",
         {"luma", "chroma", "options"}},
        {"ya16_2_rgb_fp_pack",
         R"(
uniform samplerRECT source;
uniform float4 options; // use_rec601, target height, turned, frame height
void ya16_2_rgb_fp_pack()
{
    float2 p = floor(gl_TexCoord[0].xy);
    if (options.z > 0.5) // stored a quarter turn away
        p = float2(options.y - 1. - p.y, p.x);
    float2 block = floor(p / 2.);
    float4 l = texel_bytes(texRECT(source, float2(2. * block.x, block.y) + 0.5));
    float4 c = texel_bytes(texRECT(source, float2(2. * block.x + 1., block.y) + 0.5));
    float odd_x = fmod(p.x, 2.);
    float odd_y = fmod(p.y, 2.);
    float y = odd_y > 0.5 ? (odd_x > 0.5 ? l.w : l.z) : (odd_x > 0.5 ? l.y : l.x);
    fragment_color = float4(yuv_to_rgb(float3(y, c.x, c.y), options.x), c.z);
}
)",
         {"source", "options"}},
        {"p016_2_rgb_fp_pack",
         R"(
uniform samplerRECT source;
uniform float4 options; // use_rec601, frame height
void p016_2_rgb_fp_pack()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float m = options.y - 1. - p.y;
    float y = texRECT(source, float2(p.x, m) + 0.5).r;
    float2 c = float2(2. * floor(p.x / 2.), options.y + floor(m / 2.)) + 0.5;
    float u = texRECT(source, c).r;
    float v = texRECT(source, c + float2(1., 0.)).r;
    fragment_color = float4(yuv_to_rgb(float3(y, u, v), options.x), 1.);
}
)",
         {"source", "options"}},
        {"yv12_2_rgb_fp_pack_single",
         R"(
uniform samplerRECT source;
uniform float4 options; // use_rec601, frame height, frame width
// Byte index i of the frame, the texture holding w bytes (w/4 texels) a row.
float frame_byte(float i)
{
    float w = options.z;
    float row = floor(i / w);
    float column = i - row * w;
    float4 b = texel_bytes(texRECT(source, float2(floor(column / 4.), row) + 0.5));
    float4 pick = float4(equal(float4(fmod(column, 4.)), float4(0., 1., 2., 3.)));
    return dot(b, pick);
}
void yv12_2_rgb_fp_pack_single()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float w = options.z;
    float h = options.y;
    float m = h - 1. - p.y;
    float y = frame_byte(m * w + p.x);
    float chroma = floor(m / 2.) * floor(w / 2.) + floor(p.x / 2.);
    float v = frame_byte(w * h + chroma);
    float u = frame_byte(w * h + floor(w / 2.) * floor(h / 2.) + chroma);
    fragment_color = float4(yuv_to_rgb(float3(y, u, v), options.x), 1.);
}
)",
         {"source", "options"}},
    }};
    return texts;
}

float f(int32_t v)
{
    return static_cast<float>(v);
}

} // namespace

struct yuv_hw_converter::program_set {
    std::array<gl::cg::fragment_program, program_count> loaded;
    std::array<bool, program_count> tried{};

    gl::cg::fragment_program* get(program_id id)
    {
        if (!tried[id]) {
            tried[id] = true;
            const program_text& t = program_texts()[id];
            loaded[id].load_cg({yuv_library, t.text}, t.entry, t.parameters);
        }
        return loaded[id].is_loaded() ? &loaded[id] : nullptr;
    }
};

yuv_hw_converter::yuv_hw_converter() : programs_(std::make_unique<program_set>()) {}

yuv_hw_converter::~yuv_hw_converter()
{
    if (keeping_)
        end_target();
}

bool yuv_hw_converter::use_rec601(int32_t primaries)
{
    return config_singleton::get_menu_setting(rec601_setting) || primaries == 1 || primaries == 2;
}

void yuv_hw_converter::begin_target(gl::texture_rectangle& target, int32_t width, int32_t height,
                                    int32_t internal_format)
{
    if (config_singleton::get_menu_setting(fp16_timeline_setting)) {
        const bool alpha = internal_format == GL_RGBA || internal_format == GL_RGBA32F || internal_format == GL_RGBA16F;
        internal_format = alpha ? GL_RGBA16F : GL_RGB16F;
    }
    target.ensure_size(width, height, internal_format);
    target.set_flipped(false);
    framebuffer_.bind();
    framebuffer_.attach(target, 0);
    framebuffer_.push_viewport(0, 0, width, height);
    if (keeping_)
        end_target();
    kept_depth_test_ = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    kept_blend_ = glIsEnabled(GL_BLEND) == GL_TRUE;
    keeping_ = true;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void yuv_hw_converter::end_target()
{
    if (!keeping_)
        return;
    keeping_ = false;
    if (kept_blend_)
        glEnable(GL_BLEND);
    if (kept_depth_test_)
        glEnable(GL_DEPTH_TEST);
    framebuffer_.pop_viewport();
    framebuffer_.unbind();
}

void yuv_hw_converter::draw_target_quad(float width, float height, bool turned)
{
    (void)turned;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(width, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glTexCoord2f(width, height);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, height);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void yuv_hw_converter::convert_rgb_order(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width,
                                         int32_t height, int32_t pixel_format)
{
    gl::cg::fragment_program* program = programs_->get(prog_bgra);
    if (program == nullptr || !source.is_valid())
        return;
    const bool argb64 = pixel_format == pf_argb64;
    const bool is_argb = pixel_format == pf_argb || argb64;
    const bool is_bgr = pixel_format == pf_rgb || pixel_format == pf_rgba || pixel_format == pf_argb;
    begin_target(target, width, height, argb64 && float_output_ != 0 ? GL_RGBA16F : GL_RGBA);
    program->set_texture_parameter(0, source.get_id());
    program->set_parameter4f(1, is_argb ? 1.0f : 0.0f, is_bgr ? 1.0f : 0.0f, argb64 ? 1.0f : 0.0f, f(height));
    program->bind();
    draw_target_quad(f(width), f(height), false);
    program->disable();
    glActiveTexture(GL_TEXTURE0);
    end_target();
}

void yuv_hw_converter::convert_uyvy(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width,
                                    int32_t height, int32_t pixel_format, int32_t field_mode, int32_t primaries)
{
    gl::cg::fragment_program* program = programs_->get(prog_uyvy);
    if (program == nullptr || !source.is_valid())
        return;
    const bool turned = pixel_format == pf_uyvyt;
    int32_t target_width = turned ? height : width;
    int32_t target_height = turned ? width : height;
    if (!turned && (field_mode == 2 || field_mode == 3))
        target_height = height / 2;
    const bool rec601 = pixel_format != pf_uyvy_709 && use_rec601(primaries);
    begin_target(target, target_width, target_height, GL_RGB);
    program->set_texture_parameter(0, source.get_id());
    program->set_parameter4f(1, f(pixel_format), f(field_mode), rec601 ? 1.0f : 0.0f, f(height));
    program->set_parameter4f(2, f(target_width), f(target_height), f(width), turned ? 1.0f : 0.0f);
    program->bind();
    draw_target_quad(f(target_width), f(target_height), false);
    program->disable();
    glActiveTexture(GL_TEXTURE0);
    end_target();
}

// The programs whose sources are upload_ and second_ (YV12, YA14, UYVA, YA16, P016).
void yuv_hw_converter::convert_planar(int32_t pixel_format, gl::texture_rectangle& target, int32_t width,
                                      int32_t height, int32_t primaries)
{
    const float rec601 = use_rec601(primaries) ? 1.0f : 0.0f;
    program_id id = prog_yv12;
    int32_t internal_format = GL_RGBA;
    switch (pixel_format) {
    case pf_yv12:
        id = prog_yv12;
        internal_format = GL_RGB;
        break;
    case pf_ya14: id = prog_ya14; break;
    case pf_uyva: id = prog_uyva; break;
    case pf_p016: id = prog_p016; break;
    default: return;
    }
    gl::cg::fragment_program* program = programs_->get(id);
    if (program == nullptr || !upload_.is_valid())
        return;
    begin_target(target, width, height, internal_format);
    program->set_texture_parameter(0, upload_.get_id());
    int32_t options = 1;
    if (id != prog_p016) {
        if (!second_.is_valid()) {
            end_target();
            return;
        }
        program->set_texture_parameter(1, second_.get_id());
        options = 2;
    }
    program->set_parameter4f(options, rec601, f(height), 0.0f, 0.0f);
    program->bind();
    draw_target_quad(f(width), f(height), false);
    program->disable();
    glActiveTexture(GL_TEXTURE0);
    end_target();
}

void yuv_hw_converter::upload_and_convert(gl::texture_rectangle& target, const void* data, int32_t width,
                                          int32_t height, int32_t pixel_format, int32_t field_mode, int32_t primaries,
                                          bool rotated)
{
    monitoring::profile_scope scope("YUV HW converter - tex upload/convert");
    if (width <= 0 || height <= 0 || data == nullptr)
        return;
    const int32_t w = std::min(width, max_side);
    const int32_t h = std::min(height, max_side);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t wh = static_cast<size_t>(w) * static_cast<size_t>(h);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto straight = [&](uint32_t format, int32_t internal_format, uint32_t type) {
        target.put_data(w, h, data, format, internal_format, type);
        target.set_flipped(false);
    };
    switch (pixel_format) {
    case pf_bgr: straight(GL_BGR, GL_RGB, GL_UNSIGNED_BYTE); break;
    case pf_bgra:
    case pf_bgr32: straight(GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case pf_bgra64: straight(GL_RGBA, GL_RGBA16, GL_UNSIGNED_SHORT); break;
    case pf_bgr48: straight(GL_RGB, GL_RGB16, GL_UNSIGNED_SHORT); break;
    case pf_rgba64f: straight(GL_RGBA, GL_RGBA16F, GL_HALF_FLOAT); break;
    case pf_rgb48f: straight(GL_RGB, GL_RGB16F, GL_HALF_FLOAT); break;
    case pf_rgb:
        upload_.put_data(w, h, data, GL_BGR, GL_RGB, GL_UNSIGNED_BYTE);
        convert_rgb_order(target, upload_, w, h, pixel_format);
        break;
    case pf_rgba:
    case pf_argb:
        upload_.put_data(w, h, data, GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE);
        convert_rgb_order(target, upload_, w, h, pixel_format);
        break;
    case pf_argb64:
        upload_.put_data(w, h, data, GL_RGBA, GL_RGBA16, GL_UNSIGNED_SHORT);
        convert_rgb_order(target, upload_, w, h, pixel_format);
        break;
    case pf_uyvy:
    case pf_yuyv:
    case pf_yvyu:
    case pf_yuy2:
    case pf_uyvyt:
    case pf_uyvy_709:
        upload_.put_data(w / 2, h, data, GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE);
        convert_uyvy(target, upload_, w, h, pixel_format, field_mode, primaries);
        break;
    case pf_uyva:
        if (field_mode != 0)
            break;
        upload_.put_data(w / 2, h, data, GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE);
        second_.put_data(w, h, bytes + 2 * wh, GL_RED, GL_R8, GL_UNSIGNED_BYTE);
        convert_planar(pixel_format, target, w, h, primaries);
        break;
    case pf_yv12:
    case pf_ya14:
        upload_.put_data(w, h, data, GL_RED, GL_R8, GL_UNSIGNED_BYTE);
        second_.put_data(w / 2, (pixel_format == pf_yv12 ? 2 : 3) * (h / 2), bytes + wh, GL_RED, GL_R8,
                         GL_UNSIGNED_BYTE);
        convert_planar(pixel_format, target, w, h, primaries);
        break;
    case pf_p016:
        upload_.put_data(w, h + h / 2, data, GL_RED, GL_R16, GL_UNSIGNED_SHORT);
        convert_planar(pixel_format, target, w, h, primaries);
        break;
    case pf_ya16: {
        const int32_t fw = rotated ? h : w;
        const int32_t fh = rotated ? w : h;
        upload_.put_data(fw, fh / 2, data, GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE);
        gl::cg::fragment_program* program = programs_->get(prog_ya16);
        if (program == nullptr)
            break;
        begin_target(target, w, h, GL_RGBA);
        program->set_texture_parameter(0, upload_.get_id());
        program->set_parameter4f(1, use_rec601(primaries) ? 1.0f : 0.0f, f(h), rotated ? 1.0f : 0.0f, f(fh));
        program->bind();
        draw_target_quad(f(w), f(h), rotated);
        program->disable();
        glActiveTexture(GL_TEXTURE0);
        end_target();
        break;
    }
    default: VESK_ASSERT(false, "0"); break;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

int64_t yuv_hw_converter::pbo_buffer_bytes(int32_t width, int32_t height, int32_t pixel_format, bool rotated)
{
    (void)rotated;
    const int64_t wh = int64_t{width} * int64_t{height};
    constexpr int64_t margin = 8192;
    switch (pixel_format) {
    case pf_bgr: return 3 * wh + margin;
    case pf_bgra: return 4 * wh + margin;
    case pf_uyvy:
    case pf_yuyv:
    case pf_yvyu:
    case pf_yuy2:
    case pf_uyvyt:
    case pf_uyvy_709: return 4 * wh + margin;
    case pf_yv12: return 3 * wh / 2 + margin;
    case pf_ya16: return 4 * wh + margin;
    case pf_bgra64:
    case pf_argb64:
    case pf_rgba64f: return 8 * wh + margin;
    case pf_bgr48:
    case pf_rgb48f: return 6 * wh + margin;
    default: return 0;
    }
}

void yuv_hw_converter::upload_to_pbo(gl::texture_pbo& pbo, int32_t width, int32_t height, int32_t pixel_format,
                                     bool rotated)
{
    if (!VESK_ASSERT(width > 0 && height > 0, "width > 0 && height > 0"))
        return;
    monitoring::profile_scope scope("YUV HW converter - pbo init/upload");
    int32_t w = std::min(width, max_side);
    int32_t h = std::min(height, max_side);
    if (rotated && (pixel_format == pf_yv12 || pixel_format == pf_ya16))
        std::swap(w, h);
    int32_t tex_w = w;
    int32_t tex_h = h;
    int32_t storage = GL_RGBA;
    uint32_t format = GL_BGRA;
    uint32_t type = GL_UNSIGNED_BYTE;
    int32_t internal_format = GL_RGBA;
    switch (pixel_format) {
    case pf_bgr:
        storage = GL_RGB;
        format = GL_BGR;
        internal_format = GL_RGB;
        break;
    case pf_bgra: break;
    case pf_uyvy:
    case pf_yuyv:
    case pf_yvyu:
    case pf_yuy2:
    case pf_uyvyt:
    case pf_uyvy_709: tex_w = w / 2; break;
    case pf_yv12:
        tex_w = w / 4;
        tex_h = 3 * h / 2;
        break;
    case pf_ya16: tex_h = h / 2; break;
    case pf_bgra64:
    case pf_argb64:
        storage = GL_RGBA16;
        format = GL_RGBA;
        internal_format = GL_RGBA16;
        type = GL_UNSIGNED_SHORT;
        break;
    case pf_bgr48:
        storage = GL_RGBA16;
        format = GL_RGB;
        internal_format = GL_RGB16;
        type = GL_UNSIGNED_SHORT;
        break;
    case pf_rgba64f:
        storage = GL_RGBA16F;
        format = GL_RGBA;
        internal_format = GL_RGBA16F;
        type = GL_HALF_FLOAT;
        break;
    case pf_rgb48f:
        storage = GL_RGBA16F;
        format = GL_RGB;
        internal_format = GL_RGB16F;
        type = GL_HALF_FLOAT;
        break;
    default: VESK_ASSERT(false, "0"); return;
    }
    const int64_t buffer = pbo_buffer_bytes(w, h, pixel_format, false);
    gl::texture_rectangle* current = pbo.current_texture();
    if (!pbo.is_ready() || current == nullptr || current->width() != tex_w || current->height() != tex_h) {
        if (buffer <= 0 || buffer > INT32_MAX)
            return;
        pbo.init(tex_w, tex_h, static_cast<int32_t>(buffer), storage);
    }
    pbo.put_data(tex_w, tex_h, nullptr, format, internal_format, type);
}

void yuv_hw_converter::upload_and_convert_pbo(gl::texture_rectangle& target, gl::texture_pbo& pbo, int32_t width,
                                              int32_t height, int32_t pixel_format, int32_t field_mode,
                                              int32_t primaries, bool rotated)
{
    monitoring::profile_scope scope("YUV HW converter - upload/convert");
    if (width <= 0 || height <= 0)
        return;
    upload_to_pbo(pbo, width, height, pixel_format, rotated);
    gl::texture_rectangle* current = pbo.current_texture();
    if (current != nullptr)
        convert_texture(target, *current, width, height, pixel_format, field_mode, primaries, rotated);
}

void yuv_hw_converter::convert_texture(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width,
                                       int32_t height, int32_t pixel_format, int32_t field_mode, int32_t primaries,
                                       bool rotated)
{
    if (!VESK_ASSERT(width > 0 && height > 0, "width > 0 && height > 0"))
        return;
    monitoring::profile_scope scope("YUV HW converter - tex convert");
    const int32_t w = std::min(width, max_side);
    const int32_t h = std::min(height, max_side);
    switch (pixel_format) {
    case pf_bgr:
    case pf_bgra:
    case pf_bgra64:
    case pf_bgr48:
    case pf_rgba64f:
    case pf_rgb48f: copy_texture(target, source, w, h); break;
    case pf_argb64: convert_rgb_order(target, source, w, h, pixel_format); break;
    case pf_yv12: {
        gl::cg::fragment_program* program = programs_->get(prog_yv12_single);
        if (program == nullptr || !source.is_valid())
            break;
        const int32_t fw = rotated ? h : w;
        const int32_t fh = rotated ? w : h;
        begin_target(target, fw, fh, GL_RGBA);
        program->set_texture_parameter(0, source.get_id());
        program->set_parameter4f(1, use_rec601(primaries) ? 1.0f : 0.0f, f(fh), f(fw), 0.0f);
        program->bind();
        draw_target_quad(f(fw), f(fh), false);
        program->disable();
        glActiveTexture(GL_TEXTURE0);
        end_target();
        break;
    }
    case pf_uyvy:
    case pf_yuyv:
    case pf_yvyu:
    case pf_yuy2:
    case pf_uyvyt:
    case pf_uyvy_709: convert_uyvy(target, source, w, h, pixel_format, field_mode, primaries); break;
    case pf_ya16: {
        gl::cg::fragment_program* program = programs_->get(prog_ya16);
        if (program == nullptr || !source.is_valid())
            break;
        const int32_t fh = rotated ? w : h;
        begin_target(target, w, h, GL_RGBA);
        program->set_texture_parameter(0, source.get_id());
        program->set_parameter4f(1, use_rec601(primaries) ? 1.0f : 0.0f, f(h), rotated ? 1.0f : 0.0f, f(fh));
        program->bind();
        draw_target_quad(f(w), f(h), rotated);
        program->disable();
        glActiveTexture(GL_TEXTURE0);
        end_target();
        break;
    }
    default: VESK_ASSERT(false, "0"); break;
    }
}

void yuv_hw_converter::copy_texture(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width,
                                    int32_t height)
{
    if (!source.is_valid() || width <= 0 || height <= 0)
        return;
    begin_target(target, width, height, source.get_internal_format());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    source.draw(0.0f, 0.0f, f(width), f(height), false, false, false);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    end_target();
}

void yuv_hw_converter::copy_whole(gl::texture_rectangle& target, gl::texture_rectangle& source)
{
    copy_texture(target, source, source.width(), source.height());
}

} // namespace vesk::video
