#include "vesk/show/show_xml_sections.h"

#include "vesk/show/state_xml.h"

namespace vesk::show {

namespace {
constexpr const char* show_tools_source = "vesk/show/show_tools";
}

void write_time_region(std::ostream& out, const time_region& region)
{
    out << "<time_region>\n<name>\n" << region.name << "\n</name>\n<id>\n" << region.id << "\n</id>\n<start>\n";
    timing::write_time(out, region.start);
    out << "\n</start>\n<duration>\n";
    timing::write_time(out, region.duration);
    out << "\n</duration>\n</time_region>\n";
}

bool read_time_region(std::istream& in, time_region& region)
{
    return state_xml::read_element(in, "<time_region>", "</time_region>", show_tools_source, [&](std::string& token) {
        if (token == "<name>") {
            if (!state_xml::read_line_text(in, "</name>", region.name))
                state_xml::expect_close(in, token, "</name>", show_tools_source);
        } else if (token == "<id>") {
            state_xml::read_member(in, token, region.id, "</id>", show_tools_source);
        } else if (token == "<start>") {
            timing::read_time(in, region.start);
            state_xml::expect_close(in, token, "</start>", show_tools_source);
        } else if (token == "<duration>") {
            timing::read_time(in, region.duration);
            state_xml::expect_close(in, token, "</duration>", show_tools_source);
        }
    });
}

playlist* media_playlist_interface::add_playlist(const std::string& name)
{
    if (playlists.size() >= static_cast<size_t>(max_playlists))
        return nullptr;
    auto entry = std::make_unique<playlist>();
    entry->id = next_playlist_id++;
    entry->name = name.empty() ? "Playlist " + std::to_string(entry->id) : name;
    playlists.push_back(std::move(entry));
    return playlists.back().get();
}

void media_playlist_interface::clear()
{
    playlists.clear();
    current_playlist = all_playlist_id;
}

void media_playlist_interface::write_xml(std::ostream& out) const
{
    out << "<media_playlist_interface>\n<current_playlist>\n"
        << current_playlist << "\n</current_playlist>\n<next_playlist_id>\n"
        << next_playlist_id << "\n</next_playlist_id>\n";
    for (const auto& entry : playlists) {
        out << "<media_playlist_interface_item>\n<media_playlist>\n<id>\n"
            << entry->id << "\n</id>\n<name>\n"
            << entry->name << "\n</name>\n";
        for (const playlist_item& item : entry->items)
            out << "<media_playlist_item_param>\n<media_playlist_item_name>\n"
                << item.name << "\n</media_playlist_item_name>\n<media_playlist_item_valid>\n"
                << (item.valid ? 1 : 0) << "\n</media_playlist_item_valid>\n\n</media_playlist_item_param>\n";
        out << "</media_playlist>\n\n</media_playlist_interface_item>\n";
    }
    out << "</media_playlist_interface>\n";
}

} // namespace vesk::show
