#pragma once

// Turns one decoded frame into an RGB or RGBA texture on the GPU: the frame arrives as bytes in memory
// (upload_and_convert), as bytes already in a caller's pixel-buffer ring (upload_and_convert_pbo), or as a
// texture that holds it (convert_texture). Layouts that GL takes as they are go straight into the target;
// the others are drawn into it by one fragment program each (Cg-style GLSL through the Cg prelude),
// compiled on the converter's first use of each and kept with the converter:
//   bgra_2_rgba_fp          RGB, RGBA, ARGB (8-bit) and ARGB64: channel order
//   uyvy_2_rgb_fp           packed 4:2:2 (UYVY, YUYV, YVYU, YUY2, UYVYT, format 15), with field modes
//   uyva_2_rgba_fp          UYVY plus a full-size alpha plane
//   yv12_2_rgb_fp_pack      YV12 in two textures (Y; V then U)
//   ya14_2_rgb_fp_pack      YV12 plus a quarter-size alpha plane
//   ya16_2_rgb_fp_pack      4:2:0 plus alpha packed 8 bytes per 2x2 block
//   p016_2_rgb_fp_pack      16-bit luma plane plus interleaved 16-bit chroma plane
//   yv12_2_rgb_fp_pack_single  YV12 as it lies in a pixel buffer, in one RGBA texture of (w/4) x (3h/2)
// YUV programs use Rec.709 rows, or Rec.601 for primaries 1 and 2 or with menu setting 62 "Convert Rec
// 601" (packed format 15 always Rec.709); components are biased by (0.0625, 0.5, 0.5) and not clamped
// (8-bit targets clamp on write). With menu setting 36 "RGBA 16-bit FP timeline" every target a program
// draws is half-float. Sizes are limited to 16384 a side; a size not above 0 does nothing.
//
// Orientation: YUV layouts are stored top row first and come out upright in GL's orientation (the first
// row in memory at the top); the RGB layouts go in as GL takes them (first row at the bottom), except
// ARGB64, which is turned upright like the YUV layouts.
//
// Failures: an unknown pixel format is reported (assertion "0") and leaves the target as it was.
//
// Threads: the thread whose GL context is current; one converter is used by one thread at a time.

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_pbo.h"
#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <memory>

namespace vesk::video {

class yuv_hw_converter {
public:
    static constexpr int32_t max_side = 16384;
    static constexpr int32_t rec601_setting = 62;
    static constexpr int32_t fp16_timeline_setting = 36;

    yuv_hw_converter();
    ~yuv_hw_converter();
    yuv_hw_converter(const yuv_hw_converter&) = delete;
    yuv_hw_converter& operator=(const yuv_hw_converter&) = delete;

    // data: one whole frame in memory.
    void upload_and_convert(gl::texture_rectangle& target, const void* data, int32_t width, int32_t height,
                            int32_t pixel_format, int32_t field_mode, int32_t primaries, bool rotated);
    // The frame is in the ring's current write buffer (released by the caller); the ring is (re)made to
    // the frame's size when needed.
    void upload_and_convert_pbo(gl::texture_rectangle& target, gl::texture_pbo& pbo, int32_t width, int32_t height,
                                int32_t pixel_format, int32_t field_mode, int32_t primaries, bool rotated);
    void upload_to_pbo(gl::texture_pbo& pbo, int32_t width, int32_t height, int32_t pixel_format, bool rotated);
    // source holds the frame in the pixel-buffer layouts (packed 4:2:2 as (w/2) x h RGBA texels).
    void convert_texture(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width, int32_t height,
                         int32_t pixel_format, int32_t field_mode, int32_t primaries, bool rotated);
    // source's size and internal format, drawn 1:1.
    void copy_texture(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width, int32_t height);
    void copy_whole(gl::texture_rectangle& target, gl::texture_rectangle& source);
    void set_float_output(bool on) { float_output_ = on ? 1 : 0; }

    // Whether a clip of these primaries is converted with the Rec.601 rows.
    static bool use_rec601(int32_t primaries);
    // Buffer bytes the pixel-buffer path needs for a frame (0 for layouts it does not take).
    static int64_t pbo_buffer_bytes(int32_t width, int32_t height, int32_t pixel_format, bool rotated);

private:
    void begin_target(gl::texture_rectangle& target, int32_t width, int32_t height, int32_t internal_format);
    void end_target();
    // Draws a quad over the whole target with texture coordinates (0, 0)..(width, height) in target pixels.
    void draw_target_quad(float width, float height, bool turned);
    void convert_rgb_order(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width, int32_t height,
                           int32_t pixel_format);
    void convert_uyvy(gl::texture_rectangle& target, gl::texture_rectangle& source, int32_t width, int32_t height,
                      int32_t pixel_format, int32_t field_mode, int32_t primaries);
    void convert_planar(int32_t pixel_format, gl::texture_rectangle& target, int32_t width, int32_t height,
                        int32_t primaries);

    struct program_set;
    std::unique_ptr<program_set> programs_; // compiled on first use, one set per converter

    gl::texture_rectangle upload_{true};
    gl::texture_rectangle second_{true};
    gl::framebuffer framebuffer_{0, true};
    int32_t float_output_ = 0;
    bool kept_depth_test_ = false;
    bool kept_blend_ = false;
    bool keeping_ = false;
};

} // namespace vesk::video
