// The media system's project section. Inside the project's own "<media_system>" frame:
//   "<media_system>\n"
//   "<system_preferences>\n" preferences block "\n</system_preferences>\n"
//   "<library>\n" library block "\n</library>\n"            (writing the library also writes its thumbnails)
//   "<view>" the media manager view's text "</view>\n"       (kept as read until the views own it)
//   "\n</media_system>\n"
// Nothing is written or read while the menu setting "FM Corvax Non Sync" is on and the server runs in the
// Corvax mode. Reading empties the library's medias and playlists first, takes the sub-sections in any
// order and passes over unknown tokens.

#include "products/sorvel/project/data.h"

#include "vesk/core/config_singleton.h"

#include <istream>
#include <ostream>

namespace sorvel {

namespace {

constexpr int media_section_corvax_non_sync_setting = 47;

bool media_section_skipped(const vesk::media::media_system& media)
{
    return vesk::config_singleton::get_menu_setting(media_section_corvax_non_sync_setting) &&
           media.get_callbacks().mode == vesk::media::media_system_callbacks::mode_corvax;
}

} // namespace

void data::register_media_system_owner()
{
    section_owner media;
    media.write = [this](std::ostream& out) {
        if (media_section_skipped(media_system_))
            return;
        out << "<media_system>\n";
        out << "<system_preferences>\n";
        media_system_.get_preferences().write_xml(out);
        out << "\n</system_preferences>\n";
        out << "<library>\n";
        media_system_.get_library().write_xml(out);
        out << "\n</library>\n";
        if (!media_view_text_.empty())
            out << "<view>" << media_view_text_ << "</view>\n";
        out << "\n</media_system>\n";
    };
    media.read = [this](std::istream& in) {
        if (media_section_skipped(media_system_))
            return;
        const std::streampos start = in.tellg();
        std::string token;
        if (!(in >> token) || token != "<media_system>") {
            in.clear();
            in.seekg(start);
            return;
        }
        vesk::media::media_library& library = media_system_.get_library();
        library.clear_medias();
        library.clear_playlists();
        while (in.good() && token != "</media_system>") {
            if (!(in >> token))
                break;
            if (token == "<system_preferences>") {
                vesk::media::media_system_preferences preferences = media_system_.get_preferences();
                if (preferences.read_xml(in))
                    media_system_.set_preferences(preferences);
                in >> token;
                check_closing_tag(token, "</system_preferences>");
            } else if (token == "<library>") {
                library.read_xml(in);
                in >> token;
                check_closing_tag(token, "</library>");
            } else if (token == "<view>") {
                std::string text;
                if (project_sections::read_raw_section(in, "view", text))
                    media_view_text_ = std::move(text);
            }
        }
        check_closing_tag(token, "</media_system>");
    };
    sections_.set_owner("media_system", std::move(media));
}

} // namespace sorvel
