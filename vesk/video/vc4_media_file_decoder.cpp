#include "vesk/video/vc4_media_file_decoder.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/video/playback_clock.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace vesk::video {

namespace {

// The tile programs, one text. An output pixel (x, y) of the window lies in tile (tx, ty) at (px, py); tile t of
// the read buffer starts at texel t x (texels per tile). Rather than forming the whole texel index, which passes
// the 2^24 floats hold exactly on large levels, the tile row's share goes straight into the scratch row:
// params = (source width P, source height Q, tile size B, tile columns C).
constexpr const char* tile_program_text = R"(
uniform samplerRECT source;
uniform float4 params;
layout(location = 0) out float4 fragment_color;

float4 scratch_texel(float row_base, float j)
{
    float row = floor((j + 0.5) / params.x);
    return texRECT(source, float2(j - row * params.x, row_base + row) + 0.5);
}
float3 bt601(float y, float u, float v)
{
    float3 c = float3(y - 16. / 256., u - 0.5, v - 0.5);
    return float3(dot(c, float3(1.164, 0., 1.596)), dot(c, float3(1.164, -0.391, -0.813)),
                  dot(c, float3(1.164, 2.018, 0.)));
}
void rgb_decoder_fp()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float B = params.z;
    float2 t = floor(p / B);
    float2 q = p - t * B;
    float4 c = scratch_texel(t.y * B, t.x * B * B + q.x + q.y * B);
    fragment_color = float4(c.rgb, 1.);
}
void uyvy_decoder_fp()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float B = params.z;
    float2 t = floor(p / B);
    float2 q = p - t * B;
    float flipped = B - 1. - q.y;
    float4 c = scratch_texel(t.y * B, t.x * B * B / 2. + floor((q.x + flipped * B + 0.5) / 2.));
    float y = fmod(q.x, 2.) > 0.5 ? c.a : c.g;
    fragment_color = float4(bt601(y, c.r, c.b), 1.);
}
void ya16_decoder_fp()
{
    float2 p = floor(gl_TexCoord[0].xy);
    float B = params.z;
    float2 t = floor(p / B);
    float2 q = p - t * B;
    float j = t.x * B * B / 2. + floor(q.x / 2.) * 2. + floor(q.y / 2.) * B;
    float4 lumas = scratch_texel(t.y * B / 2., j);
    float4 uva = scratch_texel(t.y * B / 2., j + 1.);
    float which = fmod(q.y, 2.) * 2. + fmod(q.x, 2.);
    float y = which < 0.5 ? lumas.r : which < 1.5 ? lumas.g : which < 2.5 ? lumas.b : lumas.a;
    fragment_color = float4(bt601(y, uva.r, uva.g), uva.b);
}
// One converted tile into its place; params.w set: the converter gave the tile's first row at its top.
void tile_copy_fp()
{
    float2 p = floor(gl_TexCoord[0].xy);
    if (params.w > 0.5)
        p.y = params.z - 1. - p.y;
    fragment_color = texRECT(source, p + 0.5);
}
)";

enum tile_program : size_t { rgb_program, uyvy_program, ya16_program, copy_program, tile_program_count };

// Shared by every VC4 decoder of the process, compiled on first use on a rendering thread (the contexts share
// their objects). A program's uniforms and sampler are state of the program object, so they are shared too: one
// lock covers compiling and every use, held by a render thread from setting them to the end of its draw, so that
// another render thread's settings never land in between.
std::mutex& tile_program_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// Called with tile_program_mutex held.
gl::cg::fragment_program* tile_program_for(tile_program id)
{
    static std::array<gl::cg::fragment_program, tile_program_count> programs;
    static std::array<bool, tile_program_count> tried{};
    static const std::array<const char*, tile_program_count> entries = {"rgb_decoder_fp", "uyvy_decoder_fp",
                                                                        "ya16_decoder_fp", "tile_copy_fp"};
    if (!tried[id]) {
        tried[id] = true;
        programs[id].load_cg({tile_program_text}, entries[id], {"source", "params"});
    }
    return programs[id].is_loaded() ? &programs[id] : nullptr;
}

// The layouts the YUV converter takes as GL does (first row at the bottom); it turns the others upright.
constexpr std::array<uint32_t, 10> converter_rgb_layouts = {1, 8, 9, 12, 13, 30, 32, 34, 37, 38};
// Tile formats the YUV converter takes that have no program here.
constexpr std::array<uint32_t, 15> converter_formats = {1, 2, 4, 5, 8, 10, 11, 12, 13, 30, 31, 32, 33, 37, 38};

bool converter_turns_upright(uint32_t format)
{
    return std::ranges::find(converter_rgb_layouts, format) == converter_rgb_layouts.end();
}

bool converter_takes(uint32_t format)
{
    return std::ranges::find(converter_formats, format) != converter_formats.end();
}

void draw_quad(float x, float y, float w, float h, float s0, float t0)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x, y);
    glTexCoord2f(s0 + w, t0);
    glVertex2f(x + w, y);
    glTexCoord2f(s0 + w, t0 + h);
    glVertex2f(x + w, y + h);
    glTexCoord2f(s0, t0 + h);
    glVertex2f(x, y + h);
    glEnd();
}

} // namespace

vc4_media_file_decoder::vc4_media_file_decoder() = default;

vc4_media_file_decoder::~vc4_media_file_decoder()
{
    close();
}

void vc4_media_file_decoder::close()
{
    file_.close();
    read_buffer_.reset();
    header_ = {};
    requested_frame_ = drawn_frame_ = -1;
    requested_ = drawn_ = {};
    valid_ = false;
    clock_start_ms_ = 0;
    clock_start_frame_ = 0;
    speed_ = 0.0;
}

bool vc4_media_file_decoder::open_file(const std::string& path)
{
    close();
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[vc4_header::file_header_size] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
    std::error_code error;
    const uint64_t file_size = std::filesystem::file_size(path, error);
    if (!in || error || !parse_vc4_file_header(bytes, sizeof(bytes), header_)) {
        close();
        return false;
    }
    // Sizes are checked against each other and against the file before any allocation or read.
    std::string reason;
    if (!validate_vc4_header(header_, file_size, reason)) {
        log_warning << "vc4_media_file_decoder::open_file : \"" << path << "\" is not a VC4 clip this system can read ("
                    << reason << "); convert it again" << log_end{};
        close();
        return false;
    }
    const uint32_t f = header_.video_format;
    if (f != 9 && f != 3 && f != 16 && !converter_takes(f)) {
        log_warning << "vc4_media_file_decoder::open_file : video format " << f << " of \"" << path
                    << "\" is not drawn by this decoder; convert the clip to RGB, UYVY or YA16" << log_end{};
        close();
        return false;
    }
    const uint64_t s = overlapped_file::sector_size;
    const uint64_t t = header_.tile_bytes();
    const bool aligned = header_.data_offset % s == 0 && t % s == 0;
    if (!aligned)
        log_warning << "vc4 decoder performance warning for file \"" << path
                    << "\". Block size are not aligned with hard drive sector size.\n"
                    << "Block size is : " << static_cast<unsigned long long>(t)
                    << ". Hard drive cluster size is : " << static_cast<unsigned long long>(s) << "." << log_end{};
    if (!file_.open(path, aligned)) {
        close();
        return false;
    }
    read_buffer_ = std::make_unique<mem_buffer>(static_cast<int64_t>(header_.level_bytes(0)));
    if (!read_buffer_->allocated()) {
        log_error << "vc4_media_file_decoder::open_file : not enough memory for a frame of \"" << path << "\""
                  << log_end{};
        close();
        return false;
    }
    valid_ = true;
    log_debug << "vc4 params :"
              << "\nmipmap : " << header_.level_count << "\nblock size : " << header_.tile_size
              << "\nvideo format : " << header_.video_format << log_end{};
    return true;
}

// --- Clock ---------------------------------------------------------------------------------------------------

int64_t vc4_media_file_decoder::get_display_frame(int64_t frame, bool) const
{
    const auto c = static_cast<int64_t>(header_.frame_count);
    if (c <= 0)
        return 0;
    if (loop_) {
        const int64_t r = frame % c;
        return r < 0 ? r + c : r;
    }
    return std::clamp<int64_t>(frame, 0, c - 1);
}

int64_t vc4_media_file_decoder::get_frame(bool) const
{
    return get_display_frame(playback_clock_frame(clock_start_frame_, timing::get_time_ms() - clock_start_ms_,
                                                  header_.frame_rate_1000, speed_),
                             false);
}

void vc4_media_file_decoder::set_frame(int64_t frame, bool)
{
    clock_start_ms_ = timing::get_time_ms();
    clock_start_frame_ = get_display_frame(frame, false);
}

void vc4_media_file_decoder::set_speed(double speed)
{
    set_frame(get_frame(false), false);
    speed_ = speed;
}

void vc4_media_file_decoder::stop()
{
    speed_ = 0;
    set_frame(0, false);
}

void vc4_media_file_decoder::seek(double position)
{
    if (!(position >= 0))
        position = 0;
    position = std::min(position, 1.0);
    const auto c = static_cast<int64_t>(header_.frame_count);
    set_frame(c > 0 ? static_cast<int64_t>((c - 1) * position) : 0, false);
}

double vc4_media_file_decoder::get_position() const
{
    const auto c = static_cast<int64_t>(header_.frame_count);
    return c < 2 ? 0.0 : static_cast<double>(get_frame(false)) / static_cast<double>(c - 1);
}

void vc4_media_file_decoder::seek_time(double seconds)
{
    const double d = get_duration();
    seek(d > 0 ? seconds / d : 0.0);
}

void vc4_media_file_decoder::set_frame_rate(double rate)
{
    if (std::isfinite(rate) && rate > 0 && rate < 4e6)
        header_.frame_rate_1000 = static_cast<uint32_t>(rate * 1000);
}

double vc4_media_file_decoder::get_duration() const
{
    return header_.frame_rate_1000 == 0 ? 0.0
                                        : static_cast<double>(header_.frame_count) / (header_.frame_rate_1000 / 1000.0);
}

// --- Window ----------------------------------------------------------------------------------------------------

void vc4_media_file_decoder::set_visible_area(double x0, double y0, double x1, double y1)
{
    area_[0] = std::min(x0, x1);
    area_[1] = std::min(y0, y1);
    area_[2] = std::max(x0, x1);
    area_[3] = std::max(y0, y1);
}

media::stream_window vc4_media_file_decoder::get_stream_window() const
{
    if (!valid_)
        return {};
    const uint32_t b = header_.tile_size;
    return {static_cast<int32_t>(header_.widths[drawn_.level]),
            static_cast<int32_t>(header_.heights[drawn_.level]),
            drawn_.output_width,
            drawn_.output_height,
            static_cast<int32_t>(b * drawn_.first_column),
            static_cast<int32_t>(b * drawn_.first_row)};
}

uint32_t vc4_media_file_decoder::chosen_level() const
{
    // A negative setting selects the last level, as an unsigned comparison always has.
    const double setting = config_singleton::instance()->get_mipmap_level();
    const uint32_t wanted = setting < 0 || !std::isfinite(setting) ? UINT32_MAX : static_cast<uint32_t>(setting);
    return std::min(header_.level_count - 1, wanted);
}

// --- Frames ----------------------------------------------------------------------------------------------------

void vc4_media_file_decoder::request(int32_t frame)
{
    requested_frame_ = frame;
    requested_ = plan_vc4_window(header_, chosen_level(), area_[0], area_[1], area_[2], area_[3]);
    std::vector<vc4_tile_read> reads(std::max<uint32_t>(requested_.rows, 1));
    const uint32_t count = plan_vc4_reads(header_, requested_, static_cast<uint64_t>(frame), reads.data(),
                                          static_cast<uint32_t>(reads.size()));
    std::vector<overlapped_file::piece> pieces(count);
    for (uint32_t i = 0; i < count; ++i)
        pieces[i] = {read_buffer_->storage() + reads[i].buffer_offset, reads[i].position, reads[i].length};
    if (count > 0 && !file_.issue_pieces(pieces.data(), count))
        log_warning << "vc4_media_file_decoder : reading frame " << frame << " failed (error " << file_.last_error()
                    << ")" << log_end{};
}

void vc4_media_file_decoder::draw(gl::texture_rectangle& target)
{
    const vc4_read_window& w = drawn_;
    const int32_t b = static_cast<int32_t>(header_.tile_size);
    const int32_t out_w = w.output_width;
    const int32_t out_h = w.output_height;
    const auto columns = static_cast<int32_t>(w.columns);
    const auto rows = static_cast<int32_t>(w.rows);
    if (out_w <= 0 || out_h <= 0 || columns <= 0 || rows <= 0)
        return;
    const uint32_t f = header_.video_format;
    const bool own_program = f == 9 || f == 3 || f == 16;
    gl::cg::fragment_program* program = nullptr;
    {
        const std::lock_guard lock(tile_program_mutex());
        program = tile_program_for(f == 9    ? rgb_program
                                   : f == 3  ? uyvy_program
                                   : f == 16 ? ya16_program
                                             : copy_program);
    }
    if (program == nullptr)
        return;

    target.ensure_size(out_w, out_h, GL_RGBA8);
    target.set_flipped(false);
    const auto begin = [&] {
        framebuffer_.bind();
        framebuffer_.attach(target, 0);
        framebuffer_.push_viewport(0, 0, out_w, out_h);
    };
    const auto end = [&] {
        framebuffer_.pop_viewport();
        framebuffer_.unbind();
    };
    begin();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, out_w, 0.0, out_h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const bool depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    GLfloat clear_colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    if (own_program) {
        // The whole read buffer in one texture, its texels as the tiles store them, and one draw.
        int32_t source_w = b * columns;
        int32_t source_h = b * rows;
        if (f == 3)
            source_w /= 2;
        if (f == 16)
            source_h /= 2;
        scratch_.put_data(source_w, source_h, read_buffer_->storage(), f == 9 ? GL_RGB : GL_RGBA,
                          f == 9 ? GL_RGB8 : GL_RGBA8, GL_UNSIGNED_BYTE);
        const std::lock_guard lock(tile_program_mutex());
        program->set_texture_parameter(0, scratch_.get_id());
        program->set_parameter4f(1, static_cast<float>(source_w), static_cast<float>(source_h), static_cast<float>(b),
                                 static_cast<float>(columns));
        program->bind();
        draw_quad(0, 0, static_cast<float>(out_w), static_cast<float>(out_h), 0, 0);
        program->disable();
    } else {
        // Tile by tile through the YUV converter, each converted tile then drawn into its place.
        const uint64_t t = header_.tile_bytes();
        const uint8_t* tile = read_buffer_->storage();
        const bool upright = converter_turns_upright(f);
        for (int32_t j = 0; j < rows; ++j) {
            for (int32_t k = 0; k < columns; ++k, tile += t) {
                converter_.upload_and_convert(scratch_, tile, b, b, static_cast<int32_t>(f), 0, 0, false);
                // The converter draws into a framebuffer of its own: ours goes back on before the copy.
                begin();
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                const std::lock_guard lock(tile_program_mutex());
                program->set_texture_parameter(0, scratch_.get_id());
                program->set_parameter4f(1, static_cast<float>(b), static_cast<float>(b), static_cast<float>(b),
                                         upright ? 1.0f : 0.0f);
                program->bind();
                draw_quad(static_cast<float>(k * b), static_cast<float>(j * b), static_cast<float>(b),
                          static_cast<float>(b), 0, 0);
                program->disable();
                end();
            }
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (!blend)
        glDisable(GL_BLEND);
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    end();
}

bool vc4_media_file_decoder::get_frame_texture(gl::texture_rectangle& target, int frame, bool)
{
    if (!valid_)
        return false;
    // Draw what the previous call requested.
    if (file_.pending() && requested_frame_ != drawn_frame_) {
        drawn_frame_ = requested_frame_;
        drawn_ = requested_;
        const int64_t got = file_.wait();
        const uint64_t expected = static_cast<uint64_t>(drawn_.rows) * drawn_.columns * header_.tile_bytes();
        // A short read leaves the texture as it was.
        if (got >= 0 && static_cast<uint64_t>(got) == expected)
            draw(target);
    }
    const auto c = static_cast<int64_t>(header_.frame_count);
    const int64_t wrapped = ((static_cast<int64_t>(frame) % c) + c) % c;
    if (wrapped != requested_frame_)
        request(static_cast<int32_t>(wrapped));
    return target.is_valid();
}

bool vc4_media_file_decoder::get_frame_texture_at(gl::texture_rectangle& target, double seconds)
{
    seek_time(seconds);
    return get_frame_texture(target, static_cast<int>(get_frame(false)), false);
}

bool vc4_media_file_decoder::get_current_frame_texture(gl::texture_rectangle& target)
{
    return get_frame_texture(target, static_cast<int>(get_frame(false)), false);
}

} // namespace vesk::video
