#include "vesk/video/wmf_source_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

namespace vesk::video {

namespace {

std::string error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}

std::string tag_text(uint32_t tag)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>((tag >> (8 * i)) & 0xFF);
    return text;
}

AVPixelFormat target_format(wmf_output output)
{
    switch (output) {
    case wmf_output::p010: return AV_PIX_FMT_P010LE;
    case wmf_output::rgb32: return AV_PIX_FMT_BGRA;
    case wmf_output::argb64_be: return AV_PIX_FMT_RGBA64BE;
    case wmf_output::compressed: break;
    }
    return AV_PIX_FMT_NONE;
}

// Bytes of one packed picture and the offsets and pitches of its planes.
struct packed_layout {
    size_t size = 0;
    size_t plane_offset[2] = {0, 0};
    int pitch[2] = {0, 0};
    int planes = 1;
};

packed_layout layout_of(wmf_output output, int width, int height)
{
    packed_layout layout;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    switch (output) {
    case wmf_output::p010:
        layout.planes = 2;
        layout.pitch[0] = layout.pitch[1] = width * 2;
        layout.plane_offset[1] = w * h * 2;
        layout.size = w * h * 3;
        break;
    case wmf_output::rgb32:
        layout.pitch[0] = width * 4;
        layout.size = w * h * 4;
        break;
    case wmf_output::argb64_be:
        layout.pitch[0] = width * 8;
        layout.size = w * h * 8;
        break;
    case wmf_output::compressed: break;
    }
    return layout;
}

// RGBA to ARGB, 16-bit big-endian samples: each pixel's eight bytes rotate by one sample. Split over a few
// threads (four at most: the codec's frame threads are busy meanwhile), since a 1080p picture is 16 MB.
void rotate_rgba64_to_argb64(uint8_t* pixels, size_t pixel_count)
{
    auto rotate = [pixels](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            uint64_t value;
            std::memcpy(&value, pixels + i * 8, 8);
            value = (value << 16) | (value >> 48);
            std::memcpy(pixels + i * 8, &value, 8);
        }
    };
    constexpr size_t pixels_per_thread = 512 * 1024;
    const size_t parts =
        std::clamp<size_t>(pixel_count / pixels_per_thread, 1, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (parts == 1) {
        rotate(0, pixel_count);
        return;
    }
    std::vector<std::thread> threads;
    const size_t step = (pixel_count + parts - 1) / parts;
    for (size_t p = 1; p < parts; ++p)
        threads.emplace_back(rotate, p * step, std::min(pixel_count, (p + 1) * step));
    rotate(0, std::min(pixel_count, step));
    for (std::thread& thread : threads)
        thread.join();
}

void no_free(void*, uint8_t*) {}

// The picture's own colour space, else its stream's (a codec may leave the picture's unset).
AVColorSpace colorspace_of(const AVFrame& picture, const AVCodecParameters& stream)
{
    return picture.colorspace != AVCOL_SPC_UNSPECIFIED ? picture.colorspace : stream.color_space;
}

wmf_matrix matrix_of(AVColorSpace colorspace)
{
    switch (colorspace) {
    case AVCOL_SPC_BT709: return wmf_matrix::rec_709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return wmf_matrix::rec_601;
    default: return wmf_matrix::unknown;
    }
}

} // namespace

struct wmf_source_reader::state {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* target = nullptr;
    int stream = -1;
    wmf_stream_info info;
    wmf_output output = wmf_output::compressed;
    bool packet_pending = false; // the codec refused the packet until a picture is taken out
    bool input_ended = false;    // the demuxer ran out and the codec was told
    // Times of the samples the codec took and has not given back. A codec running frame threads drops a
    // sample it cannot decode without a word while it drains; a picture that arrives past such a time
    // shows that a sample was lost.
    std::set<int64_t> sent_times;
    bool frame_held = false; // a picture taken out after a loss, delivered by the next read
    // What the scaler was made for.
    int scaler_source_format = -1;
    int scaler_source_width = 0;
    int scaler_source_height = 0;
    int scaler_colorspace = -1;
    int scaler_range = -1;

    ~state()
    {
        sws_freeContext(scaler);
        av_frame_free(&target);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    int64_t timestamp_of(int64_t pts) const
    {
        if (pts == AV_NOPTS_VALUE)
            return 0;
        return av_rescale_q(pts, format->streams[stream]->time_base, AVRational{1, 10'000'000});
    }

    // Next packet of the video stream; false at the end of the file or on a read error.
    bool next_packet(int& result)
    {
        for (;;) {
            av_packet_unref(packet);
            result = av_read_frame(format, packet);
            if (result < 0)
                return false;
            if (packet->stream_index == stream)
                return true;
        }
    }

    bool make_scaler(const AVFrame& source, int width, int height, std::string& error)
    {
        const AVColorSpace stated = colorspace_of(source, *format->streams[stream]->codecpar);
        const int colorspace =
            stated == AVCOL_SPC_UNSPECIFIED ? (source.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M) : stated;
        const int range = source.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        if (scaler != nullptr && scaler_source_format == source.format && scaler_source_width == source.width &&
            scaler_source_height == source.height && scaler_colorspace == colorspace && scaler_range == range)
            return true;
        sws_freeContext(scaler);
        scaler = sws_alloc_context();
        if (scaler == nullptr) {
            error = "not enough memory for the picture converter";
            return false;
        }
        av_opt_set_int(scaler, "srcw", source.width, 0);
        av_opt_set_int(scaler, "srch", source.height, 0);
        av_opt_set_int(scaler, "src_format", source.format, 0);
        av_opt_set_int(scaler, "dstw", width, 0);
        av_opt_set_int(scaler, "dsth", height, 0);
        av_opt_set_int(scaler, "dst_format", target_format(output), 0);
        av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(scaler, "threads", 0, 0); // as many slice threads as cores
        const int result = sws_init_context(scaler, nullptr, nullptr);
        if (result < 0) {
            sws_freeContext(scaler);
            scaler = nullptr;
            error = "cannot convert " + std::string(av_get_pix_fmt_name(static_cast<AVPixelFormat>(source.format))) +
                    " pictures : " + error_text(result);
            return false;
        }
        const int* coefficients = sws_getCoefficients(colorspace);
        const bool target_full_range = output != wmf_output::p010 || range == 1;
        sws_setColorspaceDetails(scaler, coefficients, range, coefficients, target_full_range ? 1 : 0, 0, 1 << 16,
                                 1 << 16);
        scaler_source_format = source.format;
        scaler_source_width = source.width;
        scaler_source_height = source.height;
        scaler_colorspace = colorspace;
        scaler_range = range;
        return true;
    }

    bool deliver(wmf_sample& sample, std::string& error)
    {
        const int width = std::min<int>(frame->width, max_picture_size);
        const int height = std::min<int>(frame->height, max_picture_size);
        if (width < 1 || height < 1) {
            error = "the codec gave a picture without size";
            return false;
        }
        if (output == wmf_output::p010 && ((width | height) & 1)) {
            error = "a 4:2:0 picture of odd size " + std::to_string(width) + "x" + std::to_string(height);
            return false;
        }
        const packed_layout layout = layout_of(output, width, height);
        const bool to_destination = sample.destination != nullptr && sample.destination_size == layout.size;
        // Keep the storage between samples: resizing to the same size touches nothing.
        if (!to_destination && sample.bytes.size() < layout.size)
            sample.bytes.resize(layout.size);
        uint8_t* base = to_destination ? sample.destination : sample.bytes.data();

        if (frame->format == target_format(output) && width == frame->width && height == frame->height) {
            // Already in the wanted layout: copy each plane row by row at its own pitch, since the codec pads rows.
            for (int plane = 0; plane < layout.planes; ++plane) {
                const int rows = plane == 0 ? height : height / 2;
                for (int y = 0; y < rows; ++y)
                    std::memcpy(base + layout.plane_offset[plane] + static_cast<size_t>(y) * layout.pitch[plane],
                                frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane],
                                static_cast<size_t>(layout.pitch[plane]));
            }
        } else {
            if (!make_scaler(*frame, width, height, error))
                return false;
            av_frame_unref(target);
            target->width = width;
            target->height = height;
            target->format = target_format(output);
            target->buf[0] = av_buffer_create(base, layout.size, &no_free, nullptr, 0);
            if (target->buf[0] == nullptr) {
                error = "not enough memory for a picture reference";
                return false;
            }
            for (int plane = 0; plane < layout.planes; ++plane) {
                target->data[plane] = base + layout.plane_offset[plane];
                target->linesize[plane] = layout.pitch[plane];
            }
            const int result = sws_scale_frame(scaler, target, frame);
            av_frame_unref(target);
            if (result < 0) {
                error = "picture conversion failed : " + error_text(result);
                return false;
            }
        }
        if (output == wmf_output::argb64_be)
            rotate_rgba64_to_argb64(base, static_cast<size_t>(width) * height);
        sample.size = layout.size;
        sample.delivered_to_destination = to_destination;
        sample.width = static_cast<uint32_t>(width);
        sample.height = static_cast<uint32_t>(height);
        sample.timestamp = timestamp_of(frame->best_effort_timestamp);
        sample.matrix = matrix_of(colorspace_of(*frame, *format->streams[stream]->codecpar));
        return true;
    }
};

wmf_source_reader::wmf_source_reader() = default;
wmf_source_reader::~wmf_source_reader() = default;

bool wmf_source_reader::is_open() const
{
    return state_ != nullptr;
}

const wmf_stream_info& wmf_source_reader::info() const
{
    static const wmf_stream_info closed;
    return state_ ? state_->info : closed;
}

void wmf_source_reader::close()
{
    state_.reset();
}

bool wmf_source_reader::open(const std::string& path, std::string& error)
{
    close();
    auto opened = std::make_unique<state>();
    int result = avformat_open_input(&opened->format, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        error = error_text(result);
        return false;
    }
    result = avformat_find_stream_info(opened->format, nullptr);
    if (result < 0) {
        error = error_text(result);
        return false;
    }
    wmf_stream_info& info = opened->info;
    for (unsigned i = 0; i < opened->format->nb_streams; ++i) {
        const AVStream* stream = opened->format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            info.has_audio = true;
        if (opened->stream < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            opened->stream = static_cast<int>(i);
    }
    if (opened->stream < 0) {
        error = "no video stream";
        return false;
    }
    const AVStream* stream = opened->format->streams[opened->stream];
    const AVCodecParameters* parameters = stream->codecpar;
    info.codec_name = avcodec_get_name(parameters->codec_id);
    info.fourcc = parameters->codec_tag != 0 ? tag_text(parameters->codec_tag) : info.codec_name;
    info.width = parameters->width > 0 ? static_cast<uint32_t>(parameters->width) : 0;
    info.height = parameters->height > 0 ? static_cast<uint32_t>(parameters->height) : 0;
    info.bits_per_sample = parameters->bits_per_coded_sample;
    if (opened->format->duration != AV_NOPTS_VALUE && opened->format->duration >= 0)
        info.duration_seconds = static_cast<double>(opened->format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
        info.duration_seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        info.frame_rate = av_q2d(rate);
    if (const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format)))
        info.rgb_source = (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA)) != 0;
    info.can_seek = opened->format->pb != nullptr && (opened->format->pb->seekable & AVIO_SEEKABLE_NORMAL);
    opened->packet = av_packet_alloc();
    opened->frame = av_frame_alloc();
    opened->target = av_frame_alloc();
    if (!opened->packet || !opened->frame || !opened->target) {
        error = "not enough memory";
        return false;
    }
    state_ = std::move(opened);
    return true;
}

bool wmf_source_reader::set_output(wmf_output output, std::string& error)
{
    if (!state_) {
        error = "no file open";
        return false;
    }
    state& s = *state_;
    avcodec_free_context(&s.codec);
    s.output = output;
    if (output == wmf_output::compressed)
        return true;
    const AVCodecParameters* parameters = s.format->streams[s.stream]->codecpar;
    if (output == wmf_output::p010 && ((parameters->width | parameters->height) & 1)) {
        error = "P010 cannot hold a picture of odd size";
        return false;
    }
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr) {
        error = "no decoder for " + s.info.codec_name;
        return false;
    }
    s.codec = avcodec_alloc_context3(decoder);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, parameters) < 0) {
        error = "not enough memory for the " + s.info.codec_name + " decoder";
        return false;
    }
    // The codec's own frame threads: one picture per core in flight, the pictures from the codec's pool.
    s.codec->thread_count = 0;
    s.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    s.codec->pkt_timebase = s.format->streams[s.stream]->time_base;
    const int result = avcodec_open2(s.codec, decoder, nullptr);
    if (result < 0) {
        avcodec_free_context(&s.codec);
        error = "cannot open the " + s.info.codec_name + " decoder : " + error_text(result);
        return false;
    }
    return true;
}

wmf_source_reader::read_result wmf_source_reader::read_sample(wmf_sample& sample, std::string& error)
{
    if (!state_) {
        error = "no file open";
        return read_result::failed;
    }
    state& s = *state_;
    int result = 0;
    if (s.output == wmf_output::compressed) {
        if (!s.next_packet(result)) {
            if (result == AVERROR_EOF)
                return read_result::end_of_stream;
            error = error_text(result);
            return read_result::failed;
        }
        const size_t size = static_cast<size_t>(s.packet->size);
        if (sample.bytes.size() < size)
            sample.bytes.resize(size);
        std::memcpy(sample.bytes.data(), s.packet->data, size);
        sample.size = size;
        sample.delivered_to_destination = false;
        sample.width = sample.height = 0;
        sample.matrix = wmf_matrix::unknown;
        sample.timestamp = s.timestamp_of(s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts);
        av_packet_unref(s.packet);
        return read_result::sample;
    }
    if (s.codec == nullptr) {
        error = "no decoder open";
        return read_result::failed;
    }
    constexpr int max_errors_per_read = 32;
    int errors = 0;
    for (;;) {
        result = s.frame_held ? 0 : avcodec_receive_frame(s.codec, s.frame);
        if (result == 0) {
            const int64_t time = s.frame->best_effort_timestamp;
            if (!s.frame_held && time != AV_NOPTS_VALUE && !s.sent_times.empty()) {
                const auto lost_end = s.sent_times.lower_bound(time);
                const bool lost = lost_end != s.sent_times.begin();
                s.sent_times.erase(s.sent_times.begin(), lost_end);
                s.sent_times.erase(time);
                if (lost) {
                    s.frame_held = true;
                    error = "a sample could not be decoded";
                    return read_result::failed;
                }
            }
            s.frame_held = false;
            const bool delivered = s.deliver(sample, error);
            av_frame_unref(s.frame);
            return delivered ? read_result::sample : read_result::failed;
        }
        if (result == AVERROR_EOF) {
            if (!s.sent_times.empty()) { // the last samples never came back
                s.sent_times.clear();
                error = "the last samples could not be decoded";
                return read_result::failed;
            }
            return read_result::end_of_stream;
        }
        // A codec error names no sample when frames run in threads: the gap in the times tells which picture
        // was lost, so go on until a picture or the end, within a bound for files that fail throughout.
        if (result != AVERROR(EAGAIN) && ++errors > max_errors_per_read) {
            error = "decoding failed : " + error_text(result);
            return read_result::failed;
        }
        if (s.input_ended) {
            // Draining: a codec that dropped a failed picture may answer "again" once; ask until the end.
            if (++errors > max_errors_per_read) {
                s.sent_times.clear();
                return read_result::end_of_stream;
            }
            continue;
        }
        if (!s.packet_pending) {
            if (!s.next_packet(result)) {
                if (result != AVERROR_EOF) {
                    error = error_text(result);
                    return read_result::failed;
                }
                s.input_ended = true;
                avcodec_send_packet(s.codec, nullptr);
                continue;
            }
        }
        const int64_t sent_time = s.packet->pts;
        result = avcodec_send_packet(s.codec, s.packet);
        s.packet_pending = result == AVERROR(EAGAIN);
        if (!s.packet_pending && sent_time != AV_NOPTS_VALUE)
            s.sent_times.insert(sent_time);
        if (!s.packet_pending)
            av_packet_unref(s.packet);
        if (result < 0 && result != AVERROR(EAGAIN) && ++errors > max_errors_per_read) {
            error = "the codec refused a sample : " + error_text(result);
            return read_result::failed;
        }
    }
}

bool wmf_source_reader::seek(int64_t position, std::string& error)
{
    if (!state_) {
        error = "no file open";
        return false;
    }
    state& s = *state_;
    const int64_t target = av_rescale_q(position, AVRational{1, 10'000'000}, s.format->streams[s.stream]->time_base);
    const int result = av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        error = error_text(result);
        return false;
    }
    if (s.codec != nullptr)
        avcodec_flush_buffers(s.codec);
    av_packet_unref(s.packet);
    av_frame_unref(s.frame);
    s.packet_pending = false;
    s.input_ended = false;
    s.frame_held = false;
    s.sent_times.clear();
    return true;
}

bool resample_packed(const uint8_t* source, int32_t width, int32_t height, int32_t bytes_per_pixel,
                     std::vector<uint8_t>& target, int32_t target_width, int32_t target_height)
{
    if (source == nullptr || width < 1 || height < 1 || target_width < 1 || target_height < 1 ||
        (bytes_per_pixel != 3 && bytes_per_pixel != 4))
        return false;
    const AVPixelFormat format = bytes_per_pixel == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    SwsContext* scaler = sws_getContext(width, height, format, target_width, target_height, format, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr);
    if (scaler == nullptr)
        return false;
    target.resize(static_cast<size_t>(target_width) * target_height * bytes_per_pixel);
    const uint8_t* source_planes[4] = {source, nullptr, nullptr, nullptr};
    const int source_pitch[4] = {width * bytes_per_pixel, 0, 0, 0};
    uint8_t* target_planes[4] = {target.data(), nullptr, nullptr, nullptr};
    const int target_pitch[4] = {target_width * bytes_per_pixel, 0, 0, 0};
    const int rows = sws_scale(scaler, source_planes, source_pitch, 0, height, target_planes, target_pitch);
    sws_freeContext(scaler);
    return rows > 0;
}

} // namespace vesk::video
