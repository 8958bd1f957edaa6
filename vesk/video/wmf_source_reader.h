#pragma once

// The movie decoder's source reader: a movie file's first video stream, delivered one sample at a time.
// It stands where the platform's media source reader stands; on Linux it is FFmpeg (linux/wmf_source_reader.cpp):
// libavformat demuxes, libavcodec decodes with the codec's own frame threads, libswscale converts (with its
// slice threads) straight into the caller's sample buffer, which is reused from sample to sample.
//
// Outputs, chosen by the decoder after opening:
//   compressed   the packet bytes as stored (QuickTime "raw " and "rle " frames, unpacked by the caller)
//   p010         10-bit 4:2:0, luma plane then interleaved chroma, 16-bit little-endian samples, rows packed
//                (width x height x 3 bytes); refused for odd sizes, which P010 cannot hold packed
//   rgb32        B, G, R, A bytes per pixel, rows packed
//   argb64_be    A, R, G, B as 16-bit big-endian samples ("b64a"), rows packed: the ProRes and CineForm output
// Decoded pictures larger than max_picture_size on a side are resampled down to it, side by side.
//
// Threads: no lock; one caller at a time (the movie decoder's owner serialises its calls). The codec and the
// scaler run threads of their own inside each read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::video {

enum class wmf_output { compressed, p010, rgb32, argb64_be };

// The YUV rows a decoded picture was coded with, as the picture or its stream says (BT.709; BT.470BG and
// SMPTE 170M, which share the BT.601 rows); unknown when neither says, or for rows the converter lacks.
enum class wmf_matrix { unknown, rec_601, rec_709 };

struct wmf_stream_info {
    std::string fourcc;     // the sample entry's four characters ("apch", "avc1", "raw ", "rle ", "CFHD")
    std::string codec_name; // FFmpeg's codec name ("prores", "cfhd", "h264", "rawvideo", "qtrle")
    uint32_t width = 0;     // coded frame size of the stream
    uint32_t height = 0;
    double duration_seconds = -1.0; // -1 when the file does not say
    double frame_rate = 0.0;        // frames per second from the stream, 0 when it has none
    int32_t bits_per_sample = 0;    // the sample entry's depth (24, 32 ...), 0 when unknown
    bool rgb_source = false;        // the codec decodes to an RGB (or alpha-carrying) layout
    bool has_audio = false;
    bool can_seek = false;
};

// One delivered sample. bytes keeps its storage between reads; size is the sample's length. A decoded
// picture goes straight to destination instead when the caller set one of exactly the picture's size (the
// decoder's own picture, sparing a copy of every frame); delivered_to_destination says where it went.
struct wmf_sample {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    uint8_t* destination = nullptr;
    size_t destination_size = 0;
    bool delivered_to_destination = false;
    int64_t timestamp = 0; // 100-ns units
    uint32_t width = 0;    // size of a decoded picture (0 for compressed samples)
    uint32_t height = 0;
    wmf_matrix matrix = wmf_matrix::unknown; // of a decoded picture
};

class wmf_source_reader {
public:
    static constexpr uint32_t max_picture_size = 16384;

    wmf_source_reader();
    ~wmf_source_reader();
    wmf_source_reader(const wmf_source_reader&) = delete;
    wmf_source_reader& operator=(const wmf_source_reader&) = delete;

    // Opens the file and finds its first video stream; false with error set when it cannot.
    bool open(const std::string& path, std::string& error);
    void close();
    bool is_open() const;
    const wmf_stream_info& info() const;

    // Chooses what read_sample delivers; a decoded output opens the codec. False with error set when the
    // codec cannot be opened or the output does not suit the stream.
    bool set_output(wmf_output output, std::string& error);

    enum class read_result { sample, end_of_stream, failed };
    // Reads the next sample of the video stream. failed leaves sample as it was and sets error; the next call
    // goes on with the following sample.
    read_result read_sample(wmf_sample& sample, std::string& error);

    // Moves to the key frame at or before the position (100-ns units); the next sample is read from there.
    bool seek(int64_t position, std::string& error);

private:
    struct state;
    std::unique_ptr<state> state_;
};

// Resamples packed 8-bit pixels (3 or 4 bytes per pixel) to another size with a bilinear filter.
bool resample_packed(const uint8_t* source, int32_t width, int32_t height, int32_t bytes_per_pixel,
                     std::vector<uint8_t>& target, int32_t target_width, int32_t target_height);

} // namespace vesk::video
