#pragma once

// The H.264 clip decoder: frames of the clip's data file, one record per picture (the record and the
// clip's format block are laid out in h264_hw_decoder_record.h), decoded one frame ahead on a thread of
// its own and delivered into the caller's texture as RGB, or RGBA for clips with an alpha plane.
//
// The decoding itself is the decoder pool's FFmpeg decoder (platform/nvidia/cuvid_decoder.h), driven one
// record at a time, NV12 out; the NV12 picture goes to a one-channel picture texture (the luma plane on
// top of the interleaved chroma plane, as the hardware decoder hands it over) and the program
// "shader_alpha_fp" turns it into the caller's texture, cropping the coded padding and stretching the
// alpha plane over the picture. Without a CUDA device the picture reaches its texture by upload.
//
// Pooling: decoders are made and parked by cuvid_decoder_manager (get_decoder<h264_hw_decoder> with the
// six key values, release_decoder). Parking waits for the request in flight, so a parked decoder never
// reads its previous owner's stream after release_decoder returns; the next owner starts afresh.
//
// Failures: a record that cannot be read or decoded is logged once per 5 seconds with the file offset
// and why; get_texture then answers false and leaves the caller's texture as it was (the previous frame
// stays on screen), and the next request is not affected.
//
// Threads: the owner's thread (with a current GL context sharing objects with the main context) calls
// construction, get_texture, reset_position, memory_size and destruction; the decoder's own thread only
// reads records and decodes. The stream is the owner's: it must stay open, and be read by no one else,
// from a get_texture until the next get_texture, reset_position or destruction (the request in flight
// reads it). Lock order: the owner's stream lock, then this decoder's mutex.

#include "platform/nvidia/cuvid_decoder.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/video/h264_hw_decoder_record.h"

#include <atomic>
#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

namespace vesk::video {

class h264_hw_decoder : public platform::nvidia::cuvid_pool_entry {
public:
    using parameters = platform::nvidia::cuvid_decoder_parameters;
    static constexpr uint64_t no_position = UINT64_MAX;

    // The pool's key: coded and display sizes, codec, alpha flag. Starts the decoding thread; the FFmpeg
    // decoder is made at once (it is cheap next to the hardware one it stands for).
    explicit h264_hw_decoder(const parameters& key);
    h264_hw_decoder(int32_t coded_width, int32_t coded_height, int32_t display_width, int32_t display_height,
                    int32_t codec, bool has_alpha);
    ~h264_hw_decoder() override;
    h264_hw_decoder(const h264_hw_decoder&) = delete;
    h264_hw_decoder& operator=(const h264_hw_decoder&) = delete;

    // The frame whose record starts at position into out; then the record at next_position is decoded
    // ahead. True when out received the frame.
    bool get_texture(gl::texture_rectangle& out, std::istream* stream, uint64_t position, uint64_t next_position);
    // The data file's name, for the log lines of records that fail; forgotten when the decoder is parked.
    void set_source_name(const std::string& name);

    const parameters& pool_key() const override { return key_; }
    // The two slots' textures and pictures plus the FFmpeg decoder's memory.
    uint64_t memory_size() const override;
    // Finishes the request in flight and forgets the stream (parking).
    void reset_position() override;

    bool is_valid() const;
    // Byte offset of the request in flight; no_position when none.
    uint64_t position_in_flight() const;

private:
    struct slot {
        platform::nvidia::cuvid_frame picture; // NV12
        h264_frame_record record;              // the alpha plane and the buffers of the last read
        bool ok = false;
        gl::texture_rectangle picture_texture{false};
        gl::texture_rectangle alpha_texture{false};
        int32_t alpha_width = 0;
        int32_t alpha_height = 0;
    };

    void run();
    // Reads and decodes the record at position into the slot; false (logged) when it failed.
    bool decode_record(slot& into, std::istream& stream, uint64_t position);
    void submit(std::istream* stream, uint64_t position);
    // Waits for the request in flight, when there is one.
    void collect();
    void convert_to_rgb(slot& from, gl::texture_rectangle& out);

    const parameters key_;
    std::unique_ptr<platform::nvidia::cuvid_decoder> decoder_;

    mutable std::mutex mutex_; // slots' host data, stream, position, current slot
    slot slots_[2];
    std::istream* stream_ = nullptr;
    std::string source_name_ = "the clip";
    uint64_t position_in_flight_ = no_position;
    size_t current_slot_ = 0;
    size_t submitted_slot_ = 0;
    std::atomic<bool> in_flight_{false}; // owner-side: a request was submitted and not yet collected

    std::atomic<bool> running_{true};
    std::counting_semaphore<1024> start_{0};
    std::counting_semaphore<1024> done_{0};

    gl::framebuffer framebuffer_{0, true};
    gl::cg::fragment_program converter_;
    bool converter_tried_ = false;

    std::thread thread_; // last: started when everything it uses exists
};

} // namespace vesk::video
