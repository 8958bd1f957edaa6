#include "vesk/audio/wmf_audio_reader_module.h"

#include "vesk/audio/aci_media_file_decoder.h"
#include "vesk/core/log_stream.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vesk::audio {
namespace {

constexpr const char* extract_name = "wmf_audio_reader_module::extract_audio_tracks_uncompressed : ";

std::string av_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

struct frame_deleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_deleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct swr_deleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

} // namespace

wmf_audio_reader_module::wmf_audio_reader_module(std::string path) : path_(std::move(path)) {}

wmf_audio_reader_module::~wmf_audio_reader_module()
{
    close_stream();
}

void wmf_audio_reader_module::close_stream()
{
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    stream_index_ = -1;
    sample_rate_ = channels_ = bytes_per_sample_ = 0;
    frame_count_ = duration_ = 0;
}

bool wmf_audio_reader_module::open_file()
{
    std::lock_guard lock(mutex_);
    close_stream();
    int result = avformat_open_input(&format_, path_.c_str(), nullptr, nullptr);
    if (result >= 0)
        result = avformat_find_stream_info(format_, nullptr);
    const AVCodec* decoder = nullptr;
    if (result >= 0)
        result = stream_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (result >= 0) {
        codec_ = avcodec_alloc_context3(decoder);
        result = codec_ == nullptr ? AVERROR(ENOMEM)
                                   : avcodec_parameters_to_context(codec_, format_->streams[stream_index_]->codecpar);
    }
    if (result >= 0)
        result = avcodec_open2(codec_, decoder, nullptr);
    if (result < 0 || codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) {
        log_warning << log_module("audio.player")
                    << "wmf_audio_reader_module::open_file : Failed to configure audio stream (" << path_ << ": "
                    << (result < 0 ? av_text(result) : std::string("no sample rate or channels")) << ")" << log_end();
        close_stream();
        return false;
    }
    sample_rate_ = static_cast<uint32_t>(codec_->sample_rate);
    channels_ = static_cast<uint32_t>(codec_->ch_layout.nb_channels);
    bytes_per_sample_ = sizeof(float);
    const AVStream* stream = format_->streams[stream_index_];
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        duration_ = format_->duration * 10; // microseconds to 100 ns
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        duration_ = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 10'000'000});
    frame_count_ = (duration_ / 10'000'000 + 1) * sample_rate_;
    read_before_ = false;
    return true;
}

bool wmf_audio_reader_module::rewind()
{
    if (!read_before_)
        return true;
    if (av_seek_frame(format_, stream_index_, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(codec_);
    return true;
}

bool wmf_audio_reader_module::extract_audio_tracks_uncompressed(const std::string& info_path,
                                                                const std::string& data_path,
                                                                media::extraction_progress& progress)
{
    std::lock_guard lock(mutex_);
    std::FILE* data = format_ != nullptr ? std::fopen(data_path.c_str(), "wb") : nullptr;
    bool ok = data != nullptr;
    std::string why = data == nullptr ? "cannot write the data file" : "";
    int64_t total = 0;
    progress.total = frame_count_;
    progress.done = 0;

    std::unique_ptr<SwrContext, swr_deleter> resampler;
    if (ok) {
        SwrContext* s = nullptr;
        ok = swr_alloc_set_opts2(&s, &codec_->ch_layout, AV_SAMPLE_FMT_FLT, codec_->sample_rate, &codec_->ch_layout,
                                 codec_->sample_fmt, codec_->sample_rate, 0, nullptr) >= 0 &&
             swr_init(s) >= 0;
        resampler.reset(s);
        if (!ok)
            why = "Unable to convert sample to contiguous buffer.";
    }
    if (ok && !rewind()) {
        ok = false;
        why = "cannot return to the start of the file";
    }
    read_before_ = true;

    std::unique_ptr<AVPacket, packet_deleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, frame_deleter> frame(av_frame_alloc());
    std::vector<float> samples;
    bool draining = false;
    while (ok) {
        if (!draining) {
            const int read = av_read_frame(format_, packet.get());
            if (read == AVERROR_EOF) {
                draining = true;
                avcodec_send_packet(codec_, nullptr);
            } else if (read < 0) {
                ok = false;
                why = "Error reading sample (" + av_text(read) + ")";
                break;
            } else {
                const bool ours = packet->stream_index == stream_index_;
                const int sent = ours ? avcodec_send_packet(codec_, packet.get()) : 0;
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    // A damaged packet: FFmpeg's decoders resynchronise on the next one.
                    continue;
                }
                if (!ours)
                    continue;
            }
        }
        int received = 0;
        while ((received = avcodec_receive_frame(codec_, frame.get())) >= 0) {
            if (frame->sample_rate != codec_->sample_rate ||
                frame->ch_layout.nb_channels != static_cast<int>(channels_)) {
                ok = false;
                why = "Type change - not supported by WAVE file format.";
                break;
            }
            samples.resize(static_cast<size_t>(frame->nb_samples) * channels_);
            uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
            const int converted = swr_convert(resampler.get(), &out, frame->nb_samples,
                                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
            if (converted < 0) {
                ok = false;
                why = "Unable to extract sample data.";
                break;
            }
            const size_t count = static_cast<size_t>(converted) * channels_;
            if (std::fwrite(samples.data(), sizeof(float), count, data) != count) {
                ok = false;
                why = "Unable to close reading sample data. (the disk refused the write)";
                break;
            }
            total += converted;
            progress.done = total;
            // A paused extraction keeps the reader (and so the file) and only looks for a new state.
            while (progress.state.load() == media::extraction_progress::pause)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (progress.state.load() == media::extraction_progress::cancel) {
                ok = false;
                why = "cancelled";
                break;
            }
        }
        if (!ok)
            break;
        if (received == AVERROR_EOF) {
            log_info << log_module("audio.player") << extract_name << "Finished reading\n" << log_end();
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            ok = false;
            why = "Error reading sample (" + av_text(received) + ")";
        }
    }
    if (data != nullptr && std::fclose(data) != 0 && ok) {
        ok = false;
        why = "the data file could not be completed";
    }
    if (ok) {
        ok = write_aci_file(info_path, aci_format{sample_rate_, channels_, total, bytes_per_sample_, true});
        if (!ok)
            why = "cannot write the info file";
    }
    if (ok)
        return true;
    std::error_code ignored;
    std::filesystem::remove(info_path, ignored);
    std::filesystem::remove(data_path, ignored);
    log_warning << log_module("audio.player") << extract_name << "Unable to convert audio file: " << info_path << " ("
                << why << ")" << log_end();
    return false;
}

} // namespace vesk::audio
