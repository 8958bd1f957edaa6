#include "vesk/media/video_decoding_params.h"

#include "vesk/media/media_xml.h"

#include <istream>
#include <ostream>

namespace vesk::media {

std::string video_decoding_params::to_xml() const
{
    return "<video_decoding_params>\n" + media_xml::element("decode_sw", decode_sw ? "1" : "0") +
           "</video_decoding_params>\n";
}

void video_decoding_params::write_xml(std::ostream& out) const
{
    out << to_xml();
}

bool video_decoding_params::read_xml(std::istream& in)
{
    std::string token;
    if (!media_xml::probe_open_tag(in, {"<video_decoding_params>"}, token))
        return false;
    video_decoding_params read(*this);
    std::string problem;
    auto field = [&](const std::string& tag) {
        if (tag == "<decode_sw>")
            return media_xml::read_scalar(in, "decode_sw", read.decode_sw, problem);
        return media_xml::field_result::unknown;
    };
    if (!media_xml::read_fields(in, {"</video_decoding_params>"}, field, problem))
        return media_xml::refuse(in, "the video decoding parameters", problem);
    *this = read;
    return true;
}

} // namespace vesk::media
