#include "vesk/video/wmf_mp4_encoder.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace vesk::video {

namespace {

constexpr int32_t generic_failure = -1;

wmf_mp4_encoder::result failure(int32_t code, std::string message)
{
    return {code < 0 ? code : generic_failure, std::move(message)};
}

std::string error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

AVPixelFormat input_pixel_format(mp4_input_format format)
{
    switch (format) {
    case mp4_input_format::yv12: return AV_PIX_FMT_YUV420P; // planes swapped by hand: V comes before U
    case mp4_input_format::nv12: return AV_PIX_FMT_NV12;
    case mp4_input_format::rgb32: return AV_PIX_FMT_BGR0;
    case mp4_input_format::argb32: return AV_PIX_FMT_BGRA;
    }
    return AV_PIX_FMT_NONE;
}

} // namespace

struct wmf_mp4_encoder::state {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    int64_t next_pts = 0;
    bool header_written = false;

    ~state()
    {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a frame (null: flush) and writes every packet the encoder has ready.
    int drain(AVFrame* input)
    {
        int code = avcodec_send_frame(codec, input);
        if (code < 0)
            return code;
        while (true) {
            code = avcodec_receive_packet(codec, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return 0;
            if (code < 0)
                return code;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            code = av_interleaved_write_frame(format, packet);
            if (code < 0)
                return code;
        }
    }
};

wmf_mp4_encoder::wmf_mp4_encoder(std::string file_name) : file_name_(std::move(file_name))
{
    if (!avcodec_find_encoder_by_name("libx264")) {
        status_ = failure(generic_failure, "Failed to find a suitable encoder");
        VESK_ASSERT(valid(), status_.message.c_str());
    }
}

wmf_mp4_encoder::~wmf_mp4_encoder()
{
    // A file still being written is finished so that the frames written so far play.
    if (is_writing()) {
        const result finished = finalize();
        if (finished.failed())
            log_error << "MP4 encode : finishing " << file_name_ << " on close failed: " << finished.message
                      << log_end();
    }
}

bool wmf_mp4_encoder::is_writing() const
{
    return state_ && state_->header_written;
}

double wmf_mp4_encoder::quality_to_crf(uint32_t quality)
{
    return 51.0 - 0.33 * static_cast<double>(std::min<uint32_t>(quality, 100));
}

int64_t wmf_mp4_encoder::sample_duration(uint32_t numerator, uint32_t denominator)
{
    if (numerator == 0)
        return 0;
    const float quotient = static_cast<float>(denominator) / static_cast<float>(numerator);
    return static_cast<int64_t>(static_cast<double>(quotient) * 10000000.0);
}

float wmf_mp4_encoder::source_bytes_per_pixel(mp4_input_format format)
{
    switch (format) {
    case mp4_input_format::rgb32:
    case mp4_input_format::argb32: return 4.0f;
    case mp4_input_format::yv12:
    case mp4_input_format::nv12: return 1.5f;
    }
    VESK_LOG_EVERY(1000, 0, "global", "MP4 encode : Unknown source video format");
    return 1.0f;
}

wmf_mp4_encoder::result wmf_mp4_encoder::configure(const mp4_encoding_parameters& parameters)
{
    rate_control_mode_ = 3;
    quality_ = parameters.quality;
    gop_size_ = parameters.gop_size;
    if (status_.failed())
        return status_;
    if (parameters.frame_rate_numerator == 0 || parameters.frame_rate_denominator == 0) {
        std::ostringstream text;
        text << "Failed to set frame rate attribute (" << parameters.frame_rate_numerator << "/"
             << parameters.frame_rate_denominator;
        return status_ = failure(generic_failure, text.str());
    }
    if (parameters.output_width == 0 || parameters.output_height == 0 || parameters.output_width % 2 != 0 ||
        parameters.output_height % 2 != 0) {
        std::ostringstream text;
        text << "Failed to set attribute size (" << parameters.output_width << "x" << parameters.output_height
             << ") for media type.";
        return status_ = failure(generic_failure, text.str());
    }
    if (parameters.input_width == 0 || parameters.input_height == 0 ||
        input_pixel_format(parameters.input_subtype) == AV_PIX_FMT_NONE)
        return status_ = failure(generic_failure, "Failed to set input frame size");
    parameters_ = parameters;
    configured_ = true;
    return status_ = {};
}

wmf_mp4_encoder::result wmf_mp4_encoder::begin()
{
    if (status_.failed())
        return status_;
    if (!configured_)
        return status_ = failure(generic_failure, "Failed to create an output media type.");
    if (state_) {
        // A second begin starts the file again; the earlier one is finished first.
        finalize();
    }
    auto s = std::make_unique<state>();
    const mp4_encoding_parameters& p = parameters_;

    int code = avformat_alloc_output_context2(&s->format, nullptr, "mp4", file_name_.c_str());
    if (code < 0 || !s->format)
        return status_ = failure(code, "Failed to create MP4 Media sink - error: " + std::to_string(code) +
                                           "\nFailed to initialize the sink writer");
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return status_ = failure(generic_failure, "Failed to find a suitable encoder");
    s->codec = avcodec_alloc_context3(codec);
    s->stream = avformat_new_stream(s->format, nullptr);
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->codec || !s->stream || !s->frame || !s->packet)
        return status_ = failure(AVERROR(ENOMEM),
                                 "Failed to create a SinkWriter - error: " + std::to_string(AVERROR(ENOMEM)));

    AVCodecContext* c = s->codec;
    c->width = static_cast<int>(p.output_width);
    c->height = static_cast<int>(p.output_height);
    c->time_base = AVRational{static_cast<int>(p.frame_rate_denominator), static_cast<int>(p.frame_rate_numerator)};
    c->framerate = AVRational{static_cast<int>(p.frame_rate_numerator), static_cast<int>(p.frame_rate_denominator)};
    c->sample_aspect_ratio =
        AVRational{static_cast<int>(p.pixel_aspect_numerator), static_cast<int>(p.pixel_aspect_denominator)};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = static_cast<int>(std::max<uint32_t>(gop_size_, 1));
    c->max_b_frames = gop_size_ <= 1 ? 0 : c->max_b_frames;
    c->profile = FF_PROFILE_H264_HIGH;
    c->level = 51;
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "profile", "high", 0);
    av_opt_set_double(c->priv_data, "crf", quality_to_crf(quality_), 0);
    code = avcodec_open2(c, codec, nullptr);
    if (code < 0)
        return status_ =
                   failure(code, "Failed to set the Input Media Type of SinkWriter - error: " + std::to_string(code) +
                                     " (" + error_text(code) + ")" + "\nFailed to initialize the sink writer");
    s->stream->time_base = c->time_base;
    s->stream->avg_frame_rate = c->framerate;
    s->stream->sample_aspect_ratio = c->sample_aspect_ratio;
    code = avcodec_parameters_from_context(s->stream->codecpar, c);
    if (code < 0)
        return status_ = failure(code, "Failed to create MP4 Media sink - error: " + std::to_string(code));

    code = avio_open(&s->format->pb, file_name_.c_str(), AVIO_FLAG_WRITE);
    if (code < 0)
        return status_ =
                   failure(code, "Failed to create media file: " + file_name_ + " - is file locked?" +
                                     " - error: " + std::to_string(code) + "\nFailed to initialize the sink writer");
    code = avformat_write_header(s->format, nullptr);
    if (code < 0)
        return status_ = failure(code, "Failed BeginWriting call - error: " + std::to_string(code) +
                                           "\nFailed to initialize the sink writer");
    s->header_written = true;

    s->frame->format = c->pix_fmt;
    s->frame->width = c->width;
    s->frame->height = c->height;
    // One picture for the whole file: the encoder copies what it keeps, so the buffer is reused per frame.
    code = av_frame_get_buffer(s->frame, 0);
    if (code < 0)
        return status_ = failure(code, "Failed to create sample");
    s->scale = sws_getContext(static_cast<int>(p.input_width), static_cast<int>(p.input_height),
                              input_pixel_format(p.input_subtype), c->width, c->height, c->pix_fmt, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!s->scale)
        return status_ = failure(generic_failure, "Failed to set input video format");
    sample_time_ = 0;
    state_ = std::move(s);
    return status_ = {};
}

wmf_mp4_encoder::result wmf_mp4_encoder::encode_frame(const uint8_t* pixels, uint32_t width, uint32_t height)
{
    if (!is_writing())
        return status_ = failure(generic_failure, "Failed to write sample");
    const mp4_encoding_parameters& p = parameters_;
    if (pixels == nullptr || width != p.input_width || height != p.input_height) {
        std::ostringstream text;
        text << "MP4 encode : a frame of " << width << "x" << height << " does not match the input size "
             << p.input_width << "x" << p.input_height << " of " << file_name_ << "; it is not written";
        return status_ = failure(generic_failure, text.str());
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    switch (p.input_subtype) {
    case mp4_input_format::yv12: {
        const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
        const size_t chroma = static_cast<size_t>(w / 2) * static_cast<size_t>(h / 2);
        planes[0] = pixels;
        planes[2] = pixels + luma; // V first
        planes[1] = pixels + luma + chroma;
        strides[0] = w;
        strides[1] = strides[2] = w / 2;
        break;
    }
    case mp4_input_format::nv12:
        planes[0] = pixels;
        planes[1] = pixels + static_cast<size_t>(w) * static_cast<size_t>(h);
        strides[0] = strides[1] = w;
        break;
    case mp4_input_format::rgb32:
    case mp4_input_format::argb32:
        planes[0] = pixels;
        strides[0] = w * 4;
        break;
    }
    int code = av_frame_make_writable(state_->frame);
    if (code < 0)
        return status_ = failure(code, "Failed to add image buffer to sample");
    sws_scale(state_->scale, planes, strides, 0, h, state_->frame->data, state_->frame->linesize);
    state_->frame->pts = state_->next_pts;
    code = state_->drain(state_->frame);
    if (code < 0)
        return status_ = failure(code, "Failed to write sample - error: " + std::to_string(code) + " (" +
                                           error_text(code) + ")");
    ++state_->next_pts;
    sample_time_ += sample_duration(p.frame_rate_numerator, p.frame_rate_denominator);
    return status_ = {};
}

wmf_mp4_encoder::result wmf_mp4_encoder::finalize()
{
    if (!is_writing()) {
        state_.reset();
        return {};
    }
    result outcome;
    int code = state_->drain(nullptr);
    if (code < 0)
        outcome = failure(code, "IMFSinkWriter : Failed");
    code = av_write_trailer(state_->format);
    if (code < 0 && !outcome.failed())
        outcome = failure(code, "IMFSinkWriter : Failed");
    state_->header_written = false;
    if (state_->format->pb) {
        code = avio_closep(&state_->format->pb);
        if (code < 0 && !outcome.failed())
            outcome = failure(code, "IMFSinkWriter : Failed");
    }
    state_.reset();
    return outcome;
}

} // namespace vesk::video
