#include "vesk/show/composition_settings.h"

#include "vesk/show/state_xml.h"

#include <ostream>

namespace vesk::show {

std::istream& read_composition_settings(std::istream& in, composition_settings& settings)
{
    using namespace state_xml;
    const char* src = clip_state_source;
    read_element(in, "<com_st>", "</com_st>", src, [&](std::string& token) {
        if (token == "<id>")
            read_member(in, token, settings.id, "</id>", src);
        else if (token == "<custom>")
            read_member(in, token, settings.custom, "</custom>", src);
        else if (token == "<w>")
            read_member(in, token, settings.width, "</w>", src);
        else if (token == "<h>")
            read_member(in, token, settings.height, "</h>", src);
        else if (token == "<region>")
            read_member(in, token, settings.region, "</region>", src);
        else if (token == "<tc_id>")
            read_member(in, token, settings.tc_id, "</tc_id>", src);
        else if (token == "<tc_enable>")
            read_member(in, token, settings.tc_enable, "</tc_enable>", src);
    });
    return in;
}

std::ostream& write_composition_settings(std::ostream& out, const composition_settings& settings)
{
    out << "<com_st>\n"
        << "<id>\n"
        << settings.id << "\n</id>\n"
        << "<custom>\n"
        << (settings.custom ? 1 : 0) << "\n</custom>\n"
        << "<w>\n"
        << settings.width << "\n</w>\n"
        << "<h>\n"
        << settings.height << "\n</h>\n"
        << "<region>\n"
        << settings.region << "\n</region>\n"
        << "<tc_id>\n"
        << settings.tc_id << "\n</tc_id>\n"
        << "<tc_enable>\n"
        << (settings.tc_enable ? 1 : 0) << "\n</tc_enable>\n"
        << "\n</com_st>\n";
    return out;
}

} // namespace vesk::show
