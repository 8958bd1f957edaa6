#include "platform/nvidia/cuvid_decoder.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace platform::nvidia {

namespace cuvid_decoder_detail {

AVCodecID codec_id(int32_t codec)
{
    switch (codec) {
    case cuvid_codec_mpeg1: return AV_CODEC_ID_MPEG1VIDEO;
    case cuvid_codec_mpeg2: return AV_CODEC_ID_MPEG2VIDEO;
    case cuvid_codec_mpeg4: return AV_CODEC_ID_MPEG4;
    case cuvid_codec_vc1: return AV_CODEC_ID_VC1;
    case cuvid_codec_h264: return AV_CODEC_ID_H264;
    case cuvid_codec_hevc: return AV_CODEC_ID_HEVC;
    case cuvid_codec_vp8: return AV_CODEC_ID_VP8;
    case cuvid_codec_vp9: return AV_CODEC_ID_VP9;
    case cuvid_codec_av1: return AV_CODEC_ID_AV1;
    default: return AV_CODEC_ID_NONE;
    }
}

std::string error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}

// Pictures taken out of the codec when a stream is restarted before it drained: a codec holds only a few,
// so reaching this means something is wrong, and the loop must end anyway.
constexpr int max_pictures_per_receive = 64;

} // namespace cuvid_decoder_detail

size_t cuvid_frame_bytes(int32_t width, int32_t height, cuvid_output_format format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    if (format == cuvid_output_format::nv12)
        return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
    return w * h * 4;
}

struct cuvid_decoder::codec_state {
    AVCodecContext* context = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    SwsContext* scaler = nullptr;
    int codec_id = AV_CODEC_ID_NONE;

    // Bytes received and not parsed yet: [begin, end) of input, followed by FFmpeg's zeroed padding
    // (its readers look a little past the end).
    std::vector<uint8_t> input;
    size_t begin = 0;
    size_t end = 0;
    bool packet_waiting = false; // packet holds a parsed picture the codec has not accepted yet
    bool end_requested = false;  // end_stream was called for the current stream
    bool parser_flushed = false; // the parser gave out what it kept back
    bool codec_flushed = false;  // the codec was told the stream ends
    bool drained = false;        // the codec gave out its last picture of the stream

    ~codec_state()
    {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_packet_free(&packet);
        if (parser != nullptr)
            av_parser_close(parser);
        avcodec_free_context(&context);
    }

    void append(const uint8_t* data, size_t size)
    {
        if (begin > 0) {
            std::copy(input.begin() + static_cast<std::ptrdiff_t>(begin),
                      input.begin() + static_cast<std::ptrdiff_t>(end), input.begin());
            end -= begin;
            begin = 0;
        }
        input.resize(end + size + AV_INPUT_BUFFER_PADDING_SIZE);
        std::copy(data, data + size, input.begin() + static_cast<std::ptrdiff_t>(end));
        end += size;
        std::fill(input.begin() + static_cast<std::ptrdiff_t>(end), input.end(), uint8_t{0});
    }

    // A new stream: codec buffers flushed, a fresh parser, no byte kept.
    void reset_stream()
    {
        avcodec_flush_buffers(context);
        av_parser_close(parser);
        parser = av_parser_init(codec_id);
        av_packet_unref(packet);
        std::vector<uint8_t>().swap(input);
        begin = end = 0;
        packet_waiting = end_requested = parser_flushed = codec_flushed = drained = false;
    }
};

cuvid_decoder::cuvid_decoder(const cuvid_decoder_parameters& parameters, threading threads) : parameters_(parameters)
{
    const auto fail = [this](const std::string& why) {
        vesk::log_error << vesk::log_module("cuvid") << "cuvid_decoder : cannot make a decoder for codec "
                        << parameters_.codec << ", " << parameters_.coded_width << "x" << parameters_.coded_height
                        << " : " << why << vesk::log_end();
        codec_.reset();
    };
    if (parameters.coded_width <= 0 || parameters.coded_height <= 0) {
        fail("the coded size must be above 0; the clip's header is damaged, re-import the clip");
        return;
    }
    const AVCodecID id = cuvid_decoder_detail::codec_id(parameters.codec);
    if (id == AV_CODEC_ID_NONE) {
        fail("unknown codec number (H.264 is 4, HEVC 8)");
        return;
    }
    const AVCodec* codec = avcodec_find_decoder(id);
    if (codec == nullptr) {
        fail(std::string("FFmpeg has no decoder for ") + avcodec_get_name(id) + "; install a complete libavcodec");
        return;
    }
    codec_ = std::make_unique<codec_state>();
    codec_->codec_id = id;
    codec_->context = avcodec_alloc_context3(codec);
    codec_->packet = av_packet_alloc();
    codec_->picture = av_frame_alloc();
    if (codec_->context == nullptr || codec_->packet == nullptr || codec_->picture == nullptr) {
        fail("out of memory");
        return;
    }
    codec_->context->coded_width = parameters.coded_width;
    codec_->context->coded_height = parameters.coded_height;
    // FFmpeg's automatic thread count. Frame threads hold back one picture per thread until more input
    // comes, so they are used only where one thread cannot keep up (one thread decodes 1080p H.264 at a
    // quarter of the rate the machine can); smaller pictures keep the low latency of slice threads.
    codec_->context->thread_count = 0;
    codec_->context->thread_type = FF_THREAD_SLICE;
    if (threads == threading::automatic &&
        int64_t{parameters.coded_width} * parameters.coded_height >= int64_t{frame_threads_from_pixels})
        codec_->context->thread_type |= FF_THREAD_FRAME;
    if (const int result = avcodec_open2(codec_->context, codec, nullptr); result < 0) {
        fail("the codec did not open (" + cuvid_decoder_detail::error_text(result) + ")");
        return;
    }
    codec_->parser = av_parser_init(id);
    if (codec_->parser == nullptr) {
        fail(std::string("FFmpeg has no parser for ") + avcodec_get_name(id) + "; install a complete libavcodec");
        return;
    }
}

cuvid_decoder::~cuvid_decoder() = default;

bool cuvid_decoder::is_valid() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return codec_ != nullptr;
}

void cuvid_decoder::restart_stream()
{
    // Pictures of the ended stream still inside the codec are taken first, beyond the waiting room if
    // need be (a codec holds only a few), so that nothing of it is lost.
    AVFrame* picture = codec_->picture;
    for (int count = 0; codec_->codec_flushed && count < cuvid_decoder_detail::max_pictures_per_receive; ++count) {
        if (avcodec_receive_frame(codec_->context, picture) < 0)
            break;
        convert_picture();
    }
    codec_->reset_stream();
}

bool cuvid_decoder::decode_stream(const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (codec_ == nullptr)
        return false;
    if (data == nullptr || size == 0)
        return true;
    if (codec_->end_requested)
        restart_stream();
    codec_->append(data, size);
    return pump();
}

bool cuvid_decoder::end_stream()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (codec_ == nullptr)
        return false;
    codec_->end_requested = true;
    return pump();
}

bool cuvid_decoder::pump()
{
    codec_state& c = *codec_;
    bool ok = true;
    // Every turn takes a picture out, hands a packet over, parses bytes or moves the end of the stream
    // one step, or the loop ends; the bound only guards against a codec that never does any of these.
    const size_t max_turns = (c.end - c.begin) + 4 * max_pending_frames + 64;
    for (size_t turn = 0; turn < max_turns && pending_.size() < max_pending_frames && !c.drained; ++turn) {
        const int received = avcodec_receive_frame(c.context, c.picture);
        if (received == 0) {
            convert_picture();
            continue;
        }
        if (received == AVERROR_EOF) {
            c.drained = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            VESK_LOG_EVERY(5000, 1, "cuvid",
                           "cuvid_decoder::decode_stream : a picture could not be decoded (" +
                               cuvid_decoder_detail::error_text(received) + "); the clip may be damaged");
            ok = false;
            continue;
        }
        // The codec wants input.
        if (c.packet_waiting) {
            const int sent = avcodec_send_packet(c.context, c.packet);
            if (sent == AVERROR(EAGAIN))
                break;
            c.packet_waiting = false;
            av_packet_unref(c.packet);
            if (sent < 0) {
                VESK_LOG_EVERY(5000, 1, "cuvid",
                               "cuvid_decoder::decode_stream : the codec refused a picture (" +
                                   cuvid_decoder_detail::error_text(sent) + "); the clip may be damaged");
                ok = false;
            }
            continue;
        }
        if (c.begin < c.end || (c.end_requested && !c.parser_flushed)) {
            const bool flushing = c.begin >= c.end;
            uint8_t* out = nullptr;
            int out_size = 0;
            const int piece = static_cast<int>(std::min<size_t>(c.end - c.begin, INT_MAX));
            const int used =
                av_parser_parse2(c.parser, c.context, &out, &out_size, flushing ? nullptr : c.input.data() + c.begin,
                                 flushing ? 0 : piece, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) {
                vesk::log_error << vesk::log_module("cuvid") << "cuvid_decoder::decode_stream : the stream cannot be "
                                << "parsed (" << cuvid_decoder_detail::error_text(used) << "); its bytes are dropped"
                                << vesk::log_end();
                c.begin = c.end;
                ok = false;
                continue;
            }
            c.begin += static_cast<size_t>(used);
            if (flushing)
                c.parser_flushed = true;
            if (out_size > 0 && av_new_packet(c.packet, out_size) == 0) {
                std::copy(out, out + out_size, c.packet->data);
                c.packet_waiting = true;
            } else if (used == 0 && !flushing) {
                // The parser took nothing and gave nothing: wait for more bytes.
                break;
            }
            continue;
        }
        if (c.end_requested && !c.codec_flushed) {
            avcodec_send_packet(c.context, nullptr);
            c.codec_flushed = true;
            continue;
        }
        break; // more input is needed
    }
    return ok;
}

bool cuvid_decoder::convert_into(cuvid_frame& frame)
{
    AVFrame* picture = codec_->picture;
    const int width =
        parameters_.display_width > 0 ? std::min(parameters_.display_width, picture->width) : picture->width;
    const int height =
        parameters_.display_height > 0 ? std::min(parameters_.display_height, picture->height) : picture->height;
    const bool nv12 = output_format_ == cuvid_output_format::nv12;
    if (width > 0 && height > 0)
        codec_->scaler = sws_getCachedContext(
            codec_->scaler, width, height, static_cast<AVPixelFormat>(picture->format), width, height,
            nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (codec_->scaler == nullptr || width <= 0 || height <= 0) {
        VESK_LOG_EVERY(5000, 2, "cuvid", "cuvid_decoder : a decoded picture cannot be converted");
        av_frame_unref(picture);
        return false;
    }
    frame.width = width;
    frame.height = height;
    frame.format = output_format_;
    // A buffer of the same size is used as it is: resize neither moves nor zero-fills it.
    frame.rgba.resize(cuvid_frame_bytes(width, height, output_format_));
    uint8_t* destination[4] = {frame.rgba.data(), nullptr, nullptr, nullptr};
    int destination_stride[4] = {width * 4, 0, 0, 0};
    if (nv12) {
        destination[1] = frame.rgba.data() + static_cast<size_t>(width) * static_cast<size_t>(height);
        destination_stride[0] = width;
        destination_stride[1] = 2 * ((width + 1) / 2);
    }
    sws_scale(codec_->scaler, picture->data, picture->linesize, 0, height, destination, destination_stride);
    av_frame_unref(picture);
    return true;
}

bool cuvid_decoder::convert_picture()
{
    cuvid_frame frame;
    if (!spare_buffers_.empty()) {
        frame.rgba = std::move(spare_buffers_.back());
        spare_buffers_.pop_back();
    }
    if (!convert_into(frame)) {
        ++next_index_;
        return false;
    }
    frame.index = next_index_++;
    pending_.push_back(std::move(frame));
    return true;
}

bool cuvid_decoder::decode_picture(const uint8_t* data, size_t size, cuvid_frame& frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (codec_ == nullptr || data == nullptr || size == 0 || size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    pending_.clear();
    codec_state& c = *codec_;
    if (c.codec_flushed || c.begin < c.end || c.packet_waiting)
        c.reset_stream();
    AVPacket* packet = c.packet;
    av_packet_unref(packet);
    if (av_new_packet(packet, static_cast<int>(size)) != 0)
        return false;
    std::copy(data, data + size, packet->data);
    const int sent = avcodec_send_packet(c.context, packet);
    av_packet_unref(packet);
    bool got = false;
    bool drained = false;
    if (sent == 0) {
        int received = avcodec_receive_frame(c.context, c.picture);
        if (received == AVERROR(EAGAIN)) {
            // The codec keeps the picture for its reordering or its frame threads: end the stream to
            // get it, then start a new one for the next record.
            avcodec_send_packet(c.context, nullptr);
            drained = true;
            received = avcodec_receive_frame(c.context, c.picture);
        }
        if (received == 0) {
            got = convert_into(frame);
            if (got) {
                frame.index = next_index_++;
                current_frame_ = frame.index;
            }
        }
        av_frame_unref(c.picture);
    }
    // A record stands alone: whatever the codec still holds (a drained stream, a refused packet) belongs
    // to no later record. A picture that came straight out leaves nothing behind.
    if (drained || !got)
        avcodec_flush_buffers(c.context);
    if (!got)
        VESK_LOG_EVERY(5000, 2, "cuvid",
                       "cuvid_decoder::decode_picture : a record gave no picture (" +
                           cuvid_decoder_detail::error_text(sent) + "); the clip may be damaged, convert it again");
    return got;
}

void cuvid_decoder::set_output_format(cuvid_output_format format)
{
    std::lock_guard<std::mutex> lock(mutex_);
    output_format_ = format;
}

cuvid_output_format cuvid_decoder::output_format() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return output_format_;
}

bool cuvid_decoder::take_frame(cuvid_frame& frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty())
        return false;
    if (frame.rgba.capacity() > 0 && spare_buffers_.size() < max_pending_frames)
        spare_buffers_.push_back(std::move(frame.rgba));
    frame = std::move(pending_.front());
    pending_.pop_front();
    current_frame_ = frame.index;
    if (codec_ != nullptr)
        pump();
    return true;
}

size_t cuvid_decoder::pending_frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

size_t cuvid_decoder::pending_bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return codec_ != nullptr ? codec_->end - codec_->begin : 0;
}

int64_t cuvid_decoder::current_frame() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return current_frame_;
}

void cuvid_decoder::clear_current_frame()
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    spare_buffers_.clear();
    output_format_ = cuvid_output_format::rgba;
    current_frame_ = -1;
    next_index_ = 0;
    if (codec_ != nullptr)
        codec_->reset_stream();
}

uint64_t cuvid_decoder::memory_bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (codec_ == nullptr)
        return 0;
    uint64_t bytes = static_cast<uint64_t>(parameters_.coded_width) * static_cast<uint64_t>(parameters_.coded_height) *
                     working_bytes_per_pixel;
    bytes += codec_->input.capacity();
    for (const auto& frame : pending_)
        bytes += frame.rgba.capacity();
    for (const auto& buffer : spare_buffers_)
        bytes += buffer.capacity();
    return bytes;
}

} // namespace platform::nvidia
