#pragma once

// Stand-in for the NVIDIA hardware video decoder: FFmpeg's software decoders behind the interface the
// decoder pool and the clip players use.
//
// Implements: a decoder made for six creation parameters (coded and display sizes, codec, alpha flag),
// compared by the pool for re-use; the bitstream fed in pieces of any size (the parser finds the
// pictures, as the hardware decoder's parser did); decoded pictures handed out in display order as RGBA
// frames of the display size; the memory the decoder holds; the reset that prepares it for the next clip.
// Codecs are given by the hardware decoder's numbers (cuvid_codec): MPEG-1, MPEG-2, MPEG-4, VC-1, H.264,
// HEVC, VP8, VP9 and AV1 (elementary streams; VC-1 and the VPx/AV1 codecs need a container's framing,
// which the clips of this system do not use).
// Not available: decoding on the GPU. A decoder that cannot be made (unknown codec, sizes not above 0,
// codec missing from FFmpeg) logs why, stays usable as an object and reports is_valid() false.
// Simulated device: none needed; it decodes real streams.
// Speed: the codec decodes on its slice threads, and from 1280x720 on its frame threads too (FFmpeg's
// automatic count), and pictures
// handed back through take_frame lend their buffers to the next pictures, so steady playback allocates
// nothing and zero-fills nothing.
//
// Threads: one user at a time (the clip's decoding thread, or the pool while it holds the decoder);
// memory_bytes and clear_current_frame also from the pool's thread. Every call takes the decoder's lock.

#include "vesk/core/noncopyable.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::nvidia {

// The hardware decoder's codec numbers (cudaVideoCodec).
enum cuvid_codec : int32_t {
    cuvid_codec_mpeg1 = 0,
    cuvid_codec_mpeg2 = 1,
    cuvid_codec_mpeg4 = 2,
    cuvid_codec_vc1 = 3,
    cuvid_codec_h264 = 4,
    cuvid_codec_hevc = 8,
    cuvid_codec_vp8 = 9,
    cuvid_codec_vp9 = 10,
    cuvid_codec_av1 = 11,
};

// What a decoder is made for; two decoders with equal parameters are interchangeable.
struct cuvid_decoder_parameters {
    int32_t coded_width = 0;
    int32_t coded_height = 0;
    int32_t display_width = 0;
    int32_t display_height = 0;
    int32_t codec = cuvid_codec_h264;
    bool has_alpha = false;

    bool operator==(const cuvid_decoder_parameters&) const = default;
};

// The layout of the decoded pictures handed out.
enum class cuvid_output_format : int32_t {
    rgba = 0, // RGBA, 8 bits per channel, 4 × width bytes per row
    nv12 = 1, // the hardware decoder's own: width × height luma bytes, then height/2 rows of width bytes of
              // interleaved Cb, Cr (one pair per 2×2 block); odd sizes round the chroma up
};

// One decoded picture, rows from the top, no padding between rows. `rgba` holds the bytes whatever the
// format (the name stays from when RGBA was the only one).
struct cuvid_frame {
    int32_t width = 0;
    int32_t height = 0;
    int64_t index = -1; // position in display order since the decoder was made or last reset
    cuvid_output_format format = cuvid_output_format::rgba;
    std::vector<uint8_t> rgba;
};

// Bytes of one picture of the given size and format.
size_t cuvid_frame_bytes(int32_t width, int32_t height, cuvid_output_format format);

// What the decoder pool keeps: anything made for one set of parameters that can be parked between clips
// and that says how much memory it holds. The pool hands a parked entry only to a request of the same
// parameters and the same kind.
class cuvid_pool_entry {
public:
    virtual ~cuvid_pool_entry() = default;
    virtual const cuvid_decoder_parameters& pool_key() const = 0;
    // Memory the entry holds while parked, in bytes.
    virtual uint64_t memory_size() const = 0;
    // Called before the entry is parked, on the releasing thread, outside the pool's lock: when it
    // returns, nothing of the previous owner (its stream, its pictures) is used any more.
    virtual void reset_position() = 0;
};

class cuvid_decoder : public cuvid_pool_entry, private vesk::noncopyable {
public:
    // Pictures kept waiting for take_frame. When that many wait the decoder stops and keeps the bytes it
    // has not decoded yet; taking pictures lets it go on. Nothing is dropped.
    static constexpr size_t max_pending_frames = 20;
    // Working memory counted per coded pixel, as the hardware decoder reserved it.
    static constexpr uint64_t working_bytes_per_pixel = 60;
    // Coded pictures of at least this many pixels (1280x720) decode on frame threads as well as slice
    // threads: faster, but up to one picture per thread comes out only after later input or end_stream.
    static constexpr int32_t frame_threads_from_pixels = 1280 * 720;

    // How the codec spreads its work. Frame threads suit streams (decode_stream); a decoder that gets one
    // whole picture at a time (decode_picture) gains nothing from them and pays a pipeline drain per picture.
    enum class threading : int32_t { automatic = 0, slices_only = 1 };

    explicit cuvid_decoder(const cuvid_decoder_parameters& parameters, threading threads = threading::automatic);
    ~cuvid_decoder() override;

    bool is_valid() const;
    const cuvid_decoder_parameters& parameters() const { return parameters_; }
    bool has_parameters(const cuvid_decoder_parameters& parameters) const { return parameters == parameters_; }

    // Feeds bitstream bytes and decodes as far as the waiting room allows; false when the decoder is not
    // valid or the codec refused data (logged; decoding goes on with the next picture).
    bool decode_stream(const uint8_t* data, size_t size);
    // Ends the stream: the pictures the codec still holds come out (as room allows). Feeding again
    // afterwards starts a new stream.
    bool end_stream();
    // One whole picture (an access unit with its parameter sets) in, its picture out, nothing kept: for
    // records that each hold one picture. False, with frame untouched, when the decoder is not valid or
    // the bytes gave no picture (logged). Pictures waiting from decode_stream are dropped.
    bool decode_picture(const uint8_t* data, size_t size, cuvid_frame& frame);
    // Moves the oldest waiting picture into frame, then decodes on; false when none waits. The buffer
    // frame held before is kept for a later picture.
    bool take_frame(cuvid_frame& frame);
    // The layout of the pictures decoded from now on (RGBA until set).
    void set_output_format(cuvid_output_format format);
    cuvid_output_format output_format() const;
    size_t pending_frames() const;
    // Bitstream bytes received and not decoded yet.
    size_t pending_bytes() const;

    // Index of the last picture handed out; -1 when none since the last reset.
    int64_t current_frame() const;
    // Prepares the decoder for another clip: no picture held or waiting, no byte kept, codec and parser
    // state cleared.
    void clear_current_frame();

    // The working memory for the coded size plus the pictures and bytes waiting.
    uint64_t memory_bytes() const;

    const cuvid_decoder_parameters& pool_key() const override { return parameters_; }
    uint64_t memory_size() const override { return memory_bytes(); }
    void reset_position() override { clear_current_frame(); }

private:
    struct codec_state;

    // Decodes until the waiting room is full or more input is needed; false when the codec refused data.
    bool pump();
    bool convert_picture();
    // Converts codec_->picture into frame (its buffer re-used when large enough).
    bool convert_into(cuvid_frame& frame);
    void restart_stream();

    const cuvid_decoder_parameters parameters_;
    mutable std::mutex mutex_;
    std::unique_ptr<codec_state> codec_;
    std::deque<cuvid_frame> pending_;
    std::vector<std::vector<uint8_t>> spare_buffers_; // lent back by take_frame, at most max_pending_frames
    cuvid_output_format output_format_ = cuvid_output_format::rgba;
    int64_t next_index_ = 0;
    int64_t current_frame_ = -1;
};

} // namespace platform::nvidia
