#include "vesk/show/alpha_transfer_settings.h"

#include "vesk/show/state_xml.h"

#include <ostream>

namespace vesk::show {

std::istream& read_alpha_transfer_settings(std::istream& in, alpha_transfer_settings& settings)
{
    using namespace state_xml;
    const char* src = clip_state_source;
    read_element(in, "<ats>", "</ats>", src, [&](std::string& token) {
        if (token == "<ab>")
            read_member(in, token, settings.brightness, "</ab>", src);
        else if (token == "<ac>")
            read_member(in, token, settings.contrast, "</ac>", src);
        else if (token == "<ag>")
            read_member(in, token, settings.gamma, "</ag>", src);
        else if (token == "<lsi>")
            read_member(in, token, settings.source_layer, "</lsi>", src);
        else if (token == "<da>")
            read_member(in, token, settings.disable, "</da>", src);
        else if (token == "<afi>")
            read_member(in, token, settings.from_intensity, "</afi>", src);
        else if (token == "<aiv>")
            read_member(in, token, settings.invert, "</aiv>", src);
        else if (token == "<sa>")
            read_member(in, token, settings.show_alpha, "</sa>", src);
    });
    return in;
}

std::ostream& write_alpha_transfer_settings(std::ostream& out, const alpha_transfer_settings& settings)
{
    using state_xml::write_double;
    out << "<ats>\n<ab>\n";
    write_double(out, settings.brightness);
    out << "\n</ab>\n<ac>\n";
    write_double(out, settings.contrast);
    out << "\n</ac>\n<ag>\n";
    write_double(out, settings.gamma);
    out << "\n</ag>\n"
        << "<lsi>\n"
        << settings.source_layer << "\n</lsi>\n"
        << "<da>\n"
        << (settings.disable ? 1 : 0) << "\n</da>\n"
        << "<afi>\n"
        << (settings.from_intensity ? 1 : 0) << "\n</afi>\n"
        << "<aiv>\n"
        << (settings.invert ? 1 : 0) << "\n</aiv>\n"
        << "<sa>\n"
        << (settings.show_alpha ? 1 : 0) << "\n</sa>\n"
        << "\n</ats>\n";
    return out;
}

} // namespace vesk::show
