#include "vesk/media/media_playlist.h"

#include "vesk/core/string_utils.h"
#include "vesk/media/media_library.h"
#include "vesk/media/media_version.h"
#include "vesk/media/media_xml.h"

#include <ostream>

namespace vesk::media {

void media_playlist::add_media(const std::string& name)
{
    if (!name.empty())
        names_.insert(string_utils::to_lower(name));
}

void media_playlist::remove_media(const std::string& name)
{
    names_.erase(string_utils::to_lower(name));
}

bool media_playlist::contains(const std::string& name, bool versioned) const
{
    if (versioned)
        return !find_versioned_media(name).empty();
    return names_.count(string_utils::to_lower(name)) != 0;
}

std::string media_playlist::find_versioned_media(const std::string& base) const
{
    const std::string stripped = strip_version_suffix(string_utils::to_lower(base));
    if (stripped.empty())
        return std::string();
    for (auto it = names_.lower_bound(stripped); it != names_.end(); ++it) {
        if (it->compare(0, stripped.size(), stripped) != 0)
            break;
        if (strip_version_suffix(*it) == stripped)
            return *it;
    }
    return std::string();
}

std::vector<media> media_playlist::get_medias() const
{
    std::vector<media> medias;
    if (owner_ == nullptr)
        return medias;
    medias.reserve(names_.size());
    for (const std::string& name : names_) {
        media record = owner_->get_media(name);
        if (record.get_name().empty())
            record.set_name(name);
        medias.push_back(std::move(record));
    }
    return medias;
}

std::set<std::string> media_playlist::get_vci_media_names() const
{
    std::set<std::string> names;
    for (const std::string& name : names_) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && media::get_file_type(name.substr(dot)) == media_file_type_vci)
            names.insert(names.end(), name);
    }
    return names;
}

void media_playlist::append_xml(std::string& out) const
{
    out += "<media_playlist>\n";
    out += media_xml::text_element("playlist_name", name_);
    for (const std::string& name : names_)
        out += media_xml::text_element("media_name", name);
    out += "\n</media_playlist>\n";
}

void media_playlist::write_xml(std::ostream& out) const
{
    std::string text;
    append_xml(text);
    out << text;
}

bool media_playlist::read_xml(std::istream& in)
{
    std::string token;
    if (!media_xml::probe_open_tag(in, {"<media_playlist>"}, token))
        return false;
    std::string name = name_;
    std::set<std::string> names;
    for (;;) {
        if (!media_xml::read_token(in, token))
            return media_xml::refuse(in, "a playlist", "the text ends before </media_playlist>");
        if (token == "</media_playlist>")
            break;
        if (token == "<playlist_name>") {
            std::string text;
            if (!media_xml::read_text_block(in, "</playlist_name>", text))
                return media_xml::refuse(in, "a playlist",
                                         "a <playlist_name> is not closed by a line </playlist_name>");
            if (!text.empty())
                name = std::move(text);
        } else if (token == "<media_name>") {
            std::string text;
            if (!media_xml::read_text_block(in, "</media_name>", text))
                return media_xml::refuse(in, "a playlist", "a <media_name> is not closed by a line </media_name>");
            if (!text.empty())
                names.insert(string_utils::to_lower(text));
        }
    }
    name_ = std::move(name);
    names_ = std::move(names);
    return true;
}

} // namespace vesk::media
