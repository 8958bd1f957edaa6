#include "vesk/show/audio_playback_settings.h"

#include "vesk/show/state_xml.h"

#include <ostream>

namespace vesk::show {

std::istream& read_audio_playback_settings(std::istream& in, audio_playback_settings& settings)
{
    using namespace state_xml;
    const char* src = clip_state_source;
    if (!peek_open(in, "<ap_st>"))
        return in;
    settings.channel_map.clear();
    read_children(in, "</ap_st>", src, [&](std::string& token) {
        if (token == "<auto_chan>") {
            read_member(in, token, settings.auto_channels, "</auto_chan>", src);
        } else if (token == "<device_idx>") {
            read_member(in, token, settings.device_index, "</device_idx>", src);
        } else if (token == "<map_it>") {
            const int32_t key = read_int(in, -1);
            const int32_t value = read_int(in, -1);
            settings.channel_map[key] = value;
            expect_close(in, token, "</map_it>", src);
        }
    });
    return in;
}

std::ostream& write_audio_playback_settings(std::ostream& out, const audio_playback_settings& settings)
{
    out << "<ap_st>\n"
        << "<auto_chan>\n"
        << (settings.auto_channels ? 1 : 0) << "\n</auto_chan>\n"
        << "<device_idx>\n"
        << settings.device_index << "\n</device_idx>\n";
    for (const auto& [key, value] : settings.channel_map)
        out << "<map_it>\n" << key << " " << value << "\n</map_it>\n";
    out << "\n</ap_st>\n";
    return out;
}

} // namespace vesk::show
