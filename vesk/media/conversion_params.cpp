#include "vesk/media/conversion_params.h"

#include "vesk/media/media_xml.h"

#include <istream>
#include <ostream>

namespace vesk::media {

std::string conversion_params::to_xml() const
{
    std::string text = "<conversion_params>\n";
    text += media_xml::element("lb_frame_idx", std::to_string(lb_frame_idx));
    text += media_xml::element("ub_frame_idx", std::to_string(ub_frame_idx));
    text += "<vep>\n" + vep.to_xml() + "\n</vep>\n";
    text += "<vdp>\n" + vdp.to_xml() + "\n</vdp>\n";
    text += "<aep>\n" + aep.to_xml() + "\n</aep>\n";
    text += "\n</conversion_params>\n";
    return text;
}

void conversion_params::write_xml(std::ostream& out) const
{
    out << to_xml();
}

bool conversion_params::read_xml(std::istream& in)
{
    using media_xml::field_result;
    std::string token;
    if (!media_xml::probe_open_tag(in, {"<conversion_params>"}, token))
        return false;
    conversion_params read(*this);
    std::string problem;
    // A wrapper element around an inner block: the block (absent is allowed, damaged is not), then one of
    // the wrapper's closing tags.
    auto wrapped = [&](auto& block, std::initializer_list<std::string_view> closes) -> field_result {
        if (!block.read_xml(in) && in.fail()) {
            problem = "its inner block is damaged";
            return field_result::damaged;
        }
        std::string close;
        media_xml::read_token(in, close);
        for (std::string_view expected : closes)
            if (close == expected)
                return field_result::read;
        problem =
            "Incorrect closing tag : " + media_xml::excerpt(close) + " (expected " + std::string(*closes.begin()) + ")";
        return field_result::damaged;
    };
    auto field = [&](const std::string& tag) -> field_result {
        if (tag == "<lb_frame_idx>")
            return media_xml::read_scalar(in, "lb_frame_idx", read.lb_frame_idx, problem);
        if (tag == "<ub_frame_idx>")
            return media_xml::read_scalar(in, "ub_frame_idx", read.ub_frame_idx, problem);
        if (tag == "<vep>" || tag == "<vcp>")
            return wrapped(read.vep, {"</vep>", "</vcp>"});
        if (tag == "<aep>" || tag == "<acp>")
            return wrapped(read.aep, {"</aep>", "</acp>"});
        if (tag == "<vdp>")
            return wrapped(read.vdp, {"</vdp>"});
        return field_result::unknown;
    };
    if (!media_xml::read_fields(in, {"</conversion_params>"}, field, problem))
        return media_xml::refuse(in, "the conversion parameters", problem);
    *this = read;
    return true;
}

std::string get_converted_extension(int32_t codec)
{
    switch (codec) {
    case 1:
    case 2:
    case 3: return ".vci";
    case 6: return ".aci";
    case 7: return ".mov";
    case 8: return ".vc4";
    case 10: return ".mp4";
    default: return "";
    }
}

} // namespace vesk::media
