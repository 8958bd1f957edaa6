#include "vesk/media/audio_encoding_params.h"

#include "vesk/media/media_xml.h"

#include <istream>
#include <ostream>

namespace vesk::media {

std::string audio_encoding_params::to_xml() const
{
    return "<audio_encoding_params>\n" + media_xml::element("codec", std::to_string(codec)) +
           media_xml::element("is_audio_track_converted", is_audio_track_converted ? "1" : "0") +
           "</audio_encoding_params>\n";
}

void audio_encoding_params::write_xml(std::ostream& out) const
{
    out << to_xml();
}

bool audio_encoding_params::read_xml(std::istream& in)
{
    std::string token;
    if (!media_xml::probe_open_tag(in, {"<audio_encoding_params>", "<audio_conversion_params>"}, token))
        return false;
    audio_encoding_params read(*this);
    std::string problem;
    auto field = [&](const std::string& tag) {
        if (tag == "<codec>")
            return media_xml::read_scalar(in, "codec", read.codec, problem);
        if (tag == "<is_audio_track_converted>")
            return media_xml::read_scalar(in, "is_audio_track_converted", read.is_audio_track_converted, problem);
        return media_xml::field_result::unknown;
    };
    if (!media_xml::read_fields(in, {"</audio_encoding_params>", "</audio_conversion_params>"}, field, problem))
        return media_xml::refuse(in, "the audio encoding parameters", problem);
    *this = read;
    return true;
}

} // namespace vesk::media
