#pragma once

// wmf_mp4_encoder: writes H.264 (High profile, level 5.1) into an MP4 file, one frame from system memory at
// a time. The name is kept from the system's first platform; on Linux libx264 encodes and FFmpeg's mp4 muxer
// writes the file.
//
// Every step answers a result record (a signed code, negative on failure, and a message) instead of throwing;
// the encoder keeps the last one as its status, and a failed status refuses begin. Rate control is
// quality-based: the quality 0..100 becomes x264's constant rate factor crf = 51 - 0.33 x quality (quality 100
// gives 18, visually lossless; the default 80 gives 24.6; 0 gives 51, x264's coarsest), so the scale runs the
// same way as the system's quality control. The GOP size becomes x264's keyframe interval (1: intra only). The average bitrate
// does not steer quality-based rate control; it is kept with the parameters only.
//
// A frame must have the configured input size: another size is refused with a failure result (nothing is
// written). Destroying an encoder that is still writing finishes the file (trailer written), so the frames
// written so far play; a finished file is never left half-written by an early exit.
//
// Threads: one thread drives an encoder from construction to destruction; x264 uses its own threads.

#include "vesk/video/mp4_encoding_parameters.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::video {

class wmf_mp4_encoder {
public:
    struct result {
        int32_t hresult = 0; // negative: failure (an FFmpeg error code where FFmpeg failed)
        std::string message; // empty on success
        bool failed() const { return hresult < 0; }
    };

    explicit wmf_mp4_encoder(std::string file_name);
    ~wmf_mp4_encoder();
    wmf_mp4_encoder(const wmf_mp4_encoder&) = delete;
    wmf_mp4_encoder& operator=(const wmf_mp4_encoder&) = delete;

    bool valid() const { return !status_.failed(); }
    const result& status() const { return status_; }

    result configure(const mp4_encoding_parameters& parameters);
    // Opens the file and the encoder; refused with the status when that is a failure.
    result begin();
    // One frame of the input size in the input format, rows top to bottom, tightly packed.
    result encode_frame(const uint8_t* pixels, uint32_t width, uint32_t height);
    // Flushes the encoder, writes the trailer and closes the file; nothing to do when not writing.
    result finalize();
    bool is_writing() const;

    int64_t sample_time() const { return sample_time_; } // next sample's time in 100 ns units
    uint32_t rate_control_mode() const { return rate_control_mode_; }
    uint32_t quality() const { return quality_; }
    uint32_t gop_size() const { return gop_size_; }

    // The x264 constant rate factor of a quality 0..100 (values above 100 count as 100).
    static double quality_to_crf(uint32_t quality);
    // Duration of one sample in 100 ns units for a rate numerator / denominator, as the sink computes it.
    static int64_t sample_duration(uint32_t numerator, uint32_t denominator);
    // Bytes per pixel of an input format: RGB32 and ARGB32 4, YV12 and NV12 1.5.
    static float source_bytes_per_pixel(mp4_input_format format);

private:
    struct state;

    result status_;
    std::unique_ptr<state> state_;
    mp4_encoding_parameters parameters_;
    bool configured_ = false;
    int64_t sample_time_ = 0;
    uint32_t rate_control_mode_ = 3; // quality-based
    uint32_t quality_ = 80;
    uint32_t gop_size_ = 1;
    std::string file_name_;
};

} // namespace vesk::video
