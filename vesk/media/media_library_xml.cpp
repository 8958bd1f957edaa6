#include "vesk/media/media_library.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_library_scoped_lock.h"
#include "vesk/media/media_xml.h"

#include <ostream>

namespace vesk::media {

// What one "<media_library>" element holds, read completely before the library is touched.
struct media_library::read_content {
    std::map<std::string, media> medias;
    std::map<std::string, media_playlist> playlists;
    bool has_preferred = false;
    media_playlist preferred;
};

std::string media_library::to_xml() const
{
    scoped_lock lock(*this);
    std::string text = "<media_library>\n";
    for (const auto& entry : medias_) {
        text += "<media>\n";
        text += entry.second.to_xml();
        text += "\n</media>\n";
    }
    for (const auto& entry : playlists_) {
        text += "<playlist>\n";
        entry.second.append_xml(text);
        text += "\n</playlist>\n";
    }
    const auto preferred = preferred_playlists_.find(preferred_media_playlist);
    if (preferred != preferred_playlists_.end()) {
        text += "<preferred_playlist>\n";
        preferred->second.append_xml(text);
        text += "\n</preferred_playlist>\n";
    }
    text += "\n</media_library>\n";
    return text;
}

void media_library::write_xml(std::ostream& out) const
{
    scoped_lock lock(*this);
    const std::string text = to_xml();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!library_directory_.empty())
        write_thumbnail_cache_locked();
}

bool media_library::read_xml(std::istream& in)
{
    std::string token;
    if (!media_xml::probe_open_tag(in, {"<media_library>"}, token))
        return false;
    auto refuse = [&in](const std::string& problem) { return media_xml::refuse(in, "the media library", problem); };
    auto expect_close = [&in, &token](const char* tag) { return media_xml::read_close_tag(in, tag, token); };

    // Parsed without the library mutex: nothing below touches the library until the commit.
    read_content content;
    for (;;) {
        if (!media_xml::read_token(in, token))
            return refuse("the text ends before </media_library>");
        if (token == "</media_library>")
            break;
        if (token == "<media>") {
            media record;
            if (!record.read_xml(in))
                return refuse(in.fail() ? "a media record is damaged" : "a <media> element holds no media record");
            if (!expect_close("media"))
                return refuse("expected </media> after a media record, found \"" + media_xml::excerpt(token) + "\"");
            const std::string name = record.get_name();
            if (name.empty())
                continue; // a media without a name is never stored
            const std::string key = string_utils::to_lower(name);
            auto found = content.medias.find(key);
            if (found == content.medias.end()) {
                content.medias.emplace(key, std::move(record));
            } else if (found->second.get_name() == name) {
                found->second = std::move(record);
            } else {
                log_warning << log_module("media") << "The media library names both \"" << found->second.get_name()
                            << "\" and \"" << name << "\", which differ only in case: \"" << name
                            << "\" was left out. Rename one of the two files and refresh the library." << log_end();
            }
        } else if (token == "<playlist>") {
            media_playlist playlist(this, std::string());
            if (!playlist.read_xml(in))
                return refuse(in.fail() ? "a playlist is damaged" : "a <playlist> element holds no playlist");
            if (!expect_close("playlist"))
                return refuse("expected </playlist> after a playlist, found \"" + media_xml::excerpt(token) + "\"");
            const std::string name = playlist.get_name();
            content.playlists[name] = std::move(playlist);
        } else if (token == "<preferred_playlist>") {
            media_playlist playlist(this, preferred_media_playlist);
            if (!playlist.read_xml(in))
                return refuse(in.fail() ? "the preferred playlist is damaged"
                                        : "a <preferred_playlist> element holds no playlist");
            if (!expect_close("preferred_playlist"))
                return refuse("expected </preferred_playlist> after the preferred playlist, found \"" +
                              media_xml::excerpt(token) + "\"");
            content.preferred = std::move(playlist);
            content.has_preferred = true;
        }
        // Other tokens are skipped, so newer files read in this code.
    }
    commit(content);
    return true;
}

void media_library::commit(read_content& content)
{
    scoped_lock lock(*this);
    clear_medias();
    clear_playlists();
    medias_ = std::move(content.medias);
    for (auto& entry : content.playlists) {
        entry.second.set_owner(this);
        playlists_[entry.first] = std::move(entry.second);
    }
    if (content.has_preferred) {
        add_preferred_playlist(preferred_media_playlist, media_filter());
        content.preferred.set_owner(this);
        preferred_playlists_[preferred_media_playlist] = std::move(content.preferred);
    }
    update_current_versions();
    read_thumbnail_cache();
    // Recomputes every filtered playlist, which is what storing each media one by one would have left.
    refresh_preferred_playlists();
}

} // namespace vesk::media
