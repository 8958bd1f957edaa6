#pragma once

// wmf_audio_reader_module: reads the first audio stream of a media file (".mp3", ".m4a", ".wav", or the
// sound of a movie) as 32-bit float samples, reports its format and duration, and writes it as an
// audio clip pair (.aci + .acd, see aci_media_file_decoder.h). The class keeps the name the movie and
// audio decoders know it by; the reading is FFmpeg's (libavformat, libavcodec, libswresample), with
// the decoded samples converted to interleaved floats at the stream's own rate and channel count.
//
// Threads: one extraction or open at a time, guarded by the module's own mutex; the getters read
// values fixed at open. A decoder that owns a module takes its own mutex first, never the other way.

#include "vesk/media/media_file_decoder.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct AVFormatContext;
struct AVCodecContext;

namespace vesk::audio {

class wmf_audio_reader_module {
public:
    explicit wmf_audio_reader_module(std::string path);
    ~wmf_audio_reader_module();
    wmf_audio_reader_module(const wmf_audio_reader_module&) = delete;
    wmf_audio_reader_module& operator=(const wmf_audio_reader_module&) = delete;

    // Opens the file and its first audio stream; false (every field 0) when there is none.
    bool open_file();

    uint32_t get_sample_rate() const { return sample_rate_; }
    uint32_t get_channels() const { return channels_; }
    // An estimate: (whole seconds of the duration + 1) x sample rate.
    int64_t get_frame_count() const { return frame_count_; }
    // In 100-nanosecond units.
    int64_t get_duration() const { return duration_; }
    uint32_t get_bytes_per_sample() const { return bytes_per_sample_; }

    // Writes every sample of the stream to data_path and, when all went well, the .aci text to
    // info_path with the frames actually written. progress.total is the frame estimate and
    // progress.done the frames written so far; a pause state holds it after the block it is writing, a
    // cancel state stops it. A failed or cancelled extraction
    // deletes both files and logs why.
    bool extract_audio_tracks_uncompressed(const std::string& info_path, const std::string& data_path,
                                           media::extraction_progress& progress);

private:
    void close_stream();
    bool rewind();

    const std::string path_;
    std::mutex mutex_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    int stream_index_ = -1;
    // True once packets were read past those open_file read ahead, so a new extraction seeks back.
    bool read_before_ = false;
    uint32_t sample_rate_ = 0;
    uint32_t channels_ = 0;
    int64_t frame_count_ = 0;
    int64_t duration_ = 0;
    uint32_t bytes_per_sample_ = 0;
};

} // namespace vesk::audio
