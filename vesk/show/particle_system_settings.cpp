#include "vesk/show/particle_system_settings.h"

#include "vesk/show/state_xml.h"

#include <ostream>

namespace vesk::show {

std::istream& read_particle_system_settings(std::istream& in, particle_system_settings& settings)
{
    using namespace state_xml;
    const char* src = clip_state_source;
    if (!peek_open(in, "<pss>"))
        return in;
    settings.texture_sources.clear();
    settings.primitive_sources.clear();
    const auto read_entry = [&](std::string& token, std::map<int32_t, int32_t>& map, const char* close) {
        const int32_t key = read_int(in, -1);
        const int32_t value = read_int(in, -1);
        map[key] = value;
        expect_close(in, token, close, src);
    };
    read_children(in, "</pss>", src, [&](std::string& token) {
        if (token == "<psid>")
            read_member(in, token, settings.particle_system_id, "</psid>", src);
        else if (token == "<vcid>")
            read_member(in, token, settings.virtual_camera_id, "</vcid>", src);
        else if (token == "<tsid>")
            read_entry(token, settings.texture_sources, "</tsid>");
        else if (token == "<prim_src_id>")
            read_entry(token, settings.primitive_sources, "</prim_src_id>");
    });
    return in;
}

std::ostream& write_particle_system_settings(std::ostream& out, const particle_system_settings& settings)
{
    out << "<pss>\n"
        << "<psid>\n"
        << settings.particle_system_id << "\n</psid>\n"
        << "<vcid>\n"
        << settings.virtual_camera_id << "\n</vcid>\n";
    for (const auto& [key, value] : settings.texture_sources)
        out << "<tsid>\n" << key << " " << value << "\n</tsid>\n";
    for (const auto& [key, value] : settings.primitive_sources)
        out << "<prim_src_id>\n" << key << " " << value << "\n</prim_src_id>\n";
    out << "\n</pss>\n";
    return out;
}

} // namespace vesk::show
