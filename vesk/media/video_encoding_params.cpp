#include "vesk/media/video_encoding_params.h"

#include "vesk/core/string_utils.h"
#include "vesk/media/media_xml.h"

#include <istream>
#include <ostream>

namespace vesk::media {

std::string video_encoding_params::to_xml() const
{
    using media_xml::element;
    auto number = [](double value) { return string_utils::format_double(value); };
    std::string text = "<video_encoding_params>\n";
    text += element("codec", std::to_string(codec));
    text += element("max_mega_pixels", number(max_mega_pixels));
    text += element("preview_max_mega_pixels", number(preview_max_mega_pixels));
    text += element("gpu_conversion", gpu_conversion ? "1" : "0");
    text += element("hdr_conversion", hdr_conversion ? "1" : "0");
    text += element("resize_quality", std::to_string(resize_quality));
    text += media_xml::to_xml("split_bb", split_bb);
    text += element("default_frame_rate", std::to_string(default_frame_rate));
    text += element("vci_pixel_format", std::to_string(vci_pixel_format));
    text += element("h264_codec", std::to_string(h264_codec));
    text += element("h264_key_frame_interval", std::to_string(h264_key_frame_interval));
    text += element("h264_quality", number(h264_quality));
    text += element("h264_alpha_resolution", std::to_string(h264_alpha_resolution));
    text += element("vc4_mipmap_levels", std::to_string(vc4_mipmap_levels));
    text += element("vc4_block_size", std::to_string(vc4_block_size));
    text += element("vc4_pixel_format", std::to_string(vc4_pixel_format));
    text += element("mp4_gop", std::to_string(mp4_gop));
    text += element("mp4_quality", std::to_string(mp4_quality));
    text += element("mp4_mbps", std::to_string(mp4_mbps));
    text += "</video_encoding_params>\n";
    return text;
}

void video_encoding_params::write_xml(std::ostream& out) const
{
    out << to_xml();
}

bool video_encoding_params::read_xml(std::istream& in)
{
    using media_xml::field_result;
    using media_xml::read_scalar;
    std::string token;
    if (!media_xml::probe_open_tag(in, {"<video_encoding_params>", "<video_conversion_params>"}, token))
        return false;
    video_encoding_params read(*this);
    std::string problem;
    auto field = [&](const std::string& tag) -> field_result {
        if (tag == "<codec>")
            return read_scalar(in, "codec", read.codec, problem);
        if (tag == "<max_mega_pixels>")
            return read_scalar(in, "max_mega_pixels", read.max_mega_pixels, problem);
        if (tag == "<preview_max_mega_pixels>")
            return read_scalar(in, "preview_max_mega_pixels", read.preview_max_mega_pixels, problem);
        if (tag == "<gpu_conversion>")
            return read_scalar(in, "gpu_conversion", read.gpu_conversion, problem);
        if (tag == "<hdr_conversion>")
            return read_scalar(in, "hdr_conversion", read.hdr_conversion, problem);
        if (tag == "<resize_quality>")
            return read_scalar(in, "resize_quality", read.resize_quality, problem);
        if (tag == "<split_bb>") {
            if (!math::read_quad(in, read.split_bb)) {
                problem = "<split_bb> does not hold four corners";
                return field_result::damaged;
            }
            std::string close;
            if (!media_xml::read_close_tag(in, "split_bb", close)) {
                problem = "Incorrect closing tag : " + media_xml::excerpt(close) + " (expected </split_bb>)";
                return field_result::damaged;
            }
            return field_result::read;
        }
        if (tag == "<default_frame_rate>")
            return read_scalar(in, "default_frame_rate", read.default_frame_rate, problem);
        if (tag == "<vci_pixel_format>")
            return read_scalar(in, "vci_pixel_format", read.vci_pixel_format, problem);
        if (tag == "<h264_codec>")
            return read_scalar(in, "h264_codec", read.h264_codec, problem);
        if (tag == "<h264_key_frame_interval>")
            return read_scalar(in, "h264_key_frame_interval", read.h264_key_frame_interval, problem);
        if (tag == "<h264_quality>")
            return read_scalar(in, "h264_quality", read.h264_quality, problem);
        if (tag == "<h264_alpha_resolution>")
            return read_scalar(in, "h264_alpha_resolution", read.h264_alpha_resolution, problem);
        if (tag == "<vc4_mipmap_levels>")
            return read_scalar(in, "vc4_mipmap_levels", read.vc4_mipmap_levels, problem);
        if (tag == "<vc4_block_size>")
            return read_scalar(in, "vc4_block_size", read.vc4_block_size, problem);
        if (tag == "<vc4_pixel_format>")
            return read_scalar(in, "vc4_pixel_format", read.vc4_pixel_format, problem);
        if (tag == "<mp4_gop>")
            return read_scalar(in, "mp4_gop", read.mp4_gop, problem);
        if (tag == "<mp4_quality>")
            return read_scalar(in, "mp4_quality", read.mp4_quality, problem);
        if (tag == "<mp4_mbps>")
            return read_scalar(in, "mp4_mbps", read.mp4_mbps, problem);
        return field_result::unknown;
    };
    if (!media_xml::read_fields(in, {"</video_encoding_params>", "</video_conversion_params>"}, field, problem))
        return media_xml::refuse(in, "the video encoding parameters", problem);
    *this = read;
    return true;
}

} // namespace vesk::media
