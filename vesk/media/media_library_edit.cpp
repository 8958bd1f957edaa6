#include "vesk/media/media_library.h"

#include "vesk/core/string_utils.h"
#include "vesk/media/media_library_scoped_lock.h"

namespace vesk::media {

void media_library::remove_media(const std::string& name, bool no_update)
{
    scoped_lock lock(*this);
    const std::string key = string_utils::to_lower(name);
    const bool was_there = medias_.erase(key) != 0;
    thumbnails_.erase(key);
    for (auto& entry : preferred_playlists_)
        entry.second.remove_media(key);
    if (was_there && !no_update)
        update_current_versions();
}

void media_library::clear_medias()
{
    scoped_lock lock(*this);
    const bool had_medias = !medias_.empty();
    medias_.clear();
    thumbnails_.clear();
    for (auto& entry : preferred_playlists_)
        entry.second.clear();
    for (auto& entry : playlists_)
        entry.second.clear();
    if (had_medias)
        update_current_versions();
}

void media_library::clear_playlists()
{
    scoped_lock lock(*this);
    playlists_.clear();
}

void media_library::clear_playlist_contents()
{
    scoped_lock lock(*this);
    for (auto& entry : preferred_playlists_)
        entry.second.clear();
    for (auto& entry : playlists_)
        entry.second.clear();
}

void media_library::set_selected_medias(const std::set<std::string>& names)
{
    scoped_lock lock(*this);
    selected_medias_ = names;
}

std::set<std::string> media_library::get_selected_medias() const
{
    scoped_lock lock(*this);
    return selected_medias_;
}

void media_library::set_current_filter(const std::string& name)
{
    scoped_lock lock(*this);
    current_filter_ = name;
    refresh_preferred_playlist(name);
}

std::string media_library::get_current_playlist() const
{
    scoped_lock lock(*this);
    return current_filter_;
}

} // namespace vesk::media
