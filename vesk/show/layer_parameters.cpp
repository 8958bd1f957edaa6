#include "vesk/show/layer_parameters.h"

#include "vesk/show/state_xml.h"

#include <ostream>

namespace vesk::show {

std::istream& read_layer_parameters(std::istream& in, layer_parameters& source)
{
    using namespace state_xml;
    const char* src = composer_source;
    read_element(in, "<layer_parameters>", "</layer_parameters>", src, [&](std::string& token) {
        if (token == "<id>")
            read_member(in, token, source.id, "</id>", src);
        else if (token == "<blend_mode>")
            read_member(in, token, source.blend_mode, "</blend_mode>", src);
        else if (token == "<alpha>")
            read_member(in, token, source.alpha, "</alpha>", src);
    });
    return in;
}

std::ostream& write_layer_parameters(std::ostream& out, const layer_parameters& source)
{
    out << "<layer_parameters>\n"
        << "<id> " << source.id << " </id>\n"
        << "<blend_mode> " << source.blend_mode << " </blend_mode>\n"
        << "<alpha> ";
    state_xml::write_double(out, source.alpha);
    out << " </alpha>\n"
        << "</layer_parameters>\n";
    return out;
}

} // namespace vesk::show
