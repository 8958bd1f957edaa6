#pragma once

// "color_transform_fx": converts input 0 from one colour space to another — optionally decoding the
// source's transfer function to linear light, then the 3 x 3 primaries matrix of
// color::get_colorspace_matrix, then optionally encoding with the destination's transfer function. Each
// step is a pass through the effect's own framebuffer into one of two work textures of the input's size
// and format; the last result is drawn over the caller's viewport. The effect is saved in the base XML
// form.
//
//   linearise  encode  passes                                   drawn
//   off        off     matrix: input -> A                        A
//   off        on      matrix: input -> A, encode: A -> B        B
//   on         on      decode: input -> A, matrix: A -> B, encode: B -> A   A
//   on         off     decode: input -> A, matrix: A -> B        B
//
// Threads: edited on the main thread, rendered with a GL context current, possibly on another thread:
// apply_parameters publishes the values under a lock and each frame renders from one snapshot of them.
// The framebuffer, the work textures and the matrix program are made on the first render.

#include "vesk/color/colorspace.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace vesk::media::fx {

// The values one frame of "color_transform_fx" draws with.
struct color_transform_settings {
    color::colorspace source = color::colorspace{};
    color::colorspace destination = color::colorspace{};
    bool linearize = true;
    bool gamma_correct = true;
};

class color_transform_fx : public light_fx {
public:
    static constexpr const char* registered_fx_name = "color_transform_fx";

    static constexpr int32_t source_space_id = 1;      // list of the seven colour spaces
    static constexpr int32_t destination_space_id = 2; // list of the seven colour spaces
    static constexpr int32_t linearize_id = 3;         // toggle, on
    static constexpr int32_t gamma_correct_id = 4;     // toggle, on

    color_transform_fx();
    ~color_transform_fx() override;

    // Registers "color_transform_fx" with the factory (category 1, Color Correction).
    static void register_fx();

    void apply_parameters() override;
    // The values the next frame draws with: those of the last apply.
    color_transform_settings published_settings() const;

    // The passes the last render ran (0 when it drew nothing), for tests and statistics.
    int32_t last_pass_count() const { return last_pass_count_; }

protected:
    void create_resources() override {}
    void release_resources() override;
    void render(int32_t width, int32_t height) override;

private:
    // source -> destination through the own framebuffer with `program` (the matrix program when
    // `matrix` is given). A pass whose textures or program are not valid is reported and skipped.
    void run_pass(gl::texture_rectangle& source, gl::texture_rectangle& destination, gl::cg::fragment_program* program,
                  const float* matrix);

    std::unique_ptr<gl::framebuffer> framebuffer_;
    gl::texture_rectangle work_a_;
    gl::texture_rectangle work_b_;
    std::shared_ptr<gl::cg::fragment_program> matrix_program_;
    int32_t last_pass_count_ = 0;
    mutable std::mutex published_mutex_;
    color_transform_settings published_;
};

} // namespace vesk::media::fx
