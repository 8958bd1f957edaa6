#include "vesk/media/media_library.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_library_scoped_lock.h"
#include "vesk/media/media_library_watch_state.h"
#include "vesk/media/media_version.h"
#include "vesk/threading/action_queue.h"
#include "vesk/threading/timer.h"

namespace vesk::media {

media_library::media_library() : watch_state_(std::make_shared<watch_state>())
{
    watch_state_->paused.store(watch_parameters_.watch_pause);
    start_watch_timer(watch_period_ms_for(watch_parameters_.watch_frequency));
    add_preferred_playlist(preferred_media_playlist, media_filter());
}

media_library::~media_library()
{
    // The timer goes first: its tick reads the watch state, which the posted jobs only hold weakly.
    if (watch_timer_)
        watch_timer_->stop_timer();
    watch_timer_.reset();
}

void media_library::fire(const pending_event& event)
{
    switch (event.kind) {
    case pending_event::media_changing: media_changing_.emit(event.name); break;
    case pending_event::media_changed: media_changed_.emit(event.name); break;
    case pending_event::versions_changed: {
        std::function<void()> callback;
        {
            scoped_lock lock(*this);
            callback = versions_changed_callback_;
        }
        // Posted, never waited for: the main thread may itself be waiting for this library.
        if (callback)
            action_queue::instance()->post(std::move(callback));
        break;
    }
    }
}

void media_library::queue_event(pending_event::kind_type kind, const std::string& name) const
{
    // Called under the mutex only. One versions-changed post per outermost operation is enough.
    if (kind == pending_event::versions_changed)
        for (const pending_event& pending : pending_events_)
            if (pending.kind == kind)
                return;
    pending_events_.push_back(pending_event{kind, name});
}

// --- Medias ---------------------------------------------------------------------------------------------------

bool media_library::set_media(const media& record, bool skip_version_update)
{
    const std::string name = record.get_name();
    if (name.empty())
        return false;
    const std::string key = string_utils::to_lower(name);
    scoped_lock lock(*this);
    auto found = medias_.find(key);
    if (found != medias_.end()) {
        const std::string stored = found->second.get_name();
        if (!stored.empty() && stored != name) {
            log_warning << log_module("media") << "The media \"" << name << "\" was not added to the media library: "
                        << "its name differs only in case from the media \"" << stored
                        << "\" already there. Rename one of the two files so that their names differ by more "
                           "than case."
                        << log_end();
            return false;
        }
        found->second = record;
    } else {
        found = medias_.emplace(key, record).first;
    }
    apply_preferred_playlist_filters(found->second);
    if (!skip_version_update)
        update_current_versions();
    return true;
}

bool media_library::set_media_with_thumbnail(const media& record, const thumbnail& picture, bool skip_version_update)
{
    scoped_lock lock(*this);
    if (!set_media(record, skip_version_update))
        return false;
    set_thumbnail(record.get_name(), picture);
    return true;
}

media media_library::get_media(const std::string& name) const
{
    scoped_lock lock(*this);
    const auto found = medias_.find(string_utils::to_lower(name));
    return found == medias_.end() ? media() : found->second;
}

media media_library::find_media(const std::string& name, bool resolve_version) const
{
    scoped_lock lock(*this);
    std::string lowered = string_utils::to_lower(name);
    if (resolve_version)
        lowered = string_utils::to_lower(get_current_version(lowered, true));
    const size_t dot = lowered.rfind('.');
    const std::string stem = dot == std::string::npos ? lowered : lowered.substr(0, dot);
    // Candidates share the stem, so they sort from the stem on.
    for (auto it = medias_.lower_bound(stem); it != medias_.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, stem.size(), stem) != 0)
            break;
        const size_t key_dot = key.rfind('.');
        if (key_dot != stem.size())
            continue;
        if (media::get_file_type(key.substr(key_dot)) == media_file_type_vci)
            return it->second;
    }
    return media();
}

bool media_library::contains(const std::string& name) const
{
    scoped_lock lock(*this);
    return medias_.count(string_utils::to_lower(name)) != 0;
}

std::string media_library::find_case_variant(const std::string& name) const
{
    scoped_lock lock(*this);
    const auto found = medias_.find(string_utils::to_lower(name));
    if (found == medias_.end())
        return std::string();
    const std::string stored = found->second.get_name();
    return stored == name ? std::string() : stored;
}

std::set<std::string> media_library::get_media_names() const
{
    scoped_lock lock(*this);
    std::set<std::string> names;
    for (const auto& entry : medias_)
        names.insert(names.end(), entry.first);
    return names;
}

size_t media_library::get_media_count() const
{
    scoped_lock lock(*this);
    return medias_.size();
}

timing::date_time media_library::get_modification_date(const std::string& name) const
{
    scoped_lock lock(*this);
    const auto found = medias_.find(string_utils::to_lower(name));
    return found == medias_.end() ? timing::date_time() : found->second.get_modification_date();
}

bool media_library::is_convertible(const media& record)
{
    return media::is_convertible_file_type(record.get_extension());
}

// --- Playlists -------------------------------------------------------------------------------------------------

media_playlist* media_library::find_playlist(const std::string& name)
{
    auto preferred = preferred_playlists_.find(name);
    if (preferred != preferred_playlists_.end())
        return &preferred->second;
    auto ordinary = playlists_.find(name);
    return ordinary == playlists_.end() ? nullptr : &ordinary->second;
}

const media_playlist* media_library::find_playlist(const std::string& name) const
{
    return const_cast<media_library*>(this)->find_playlist(name);
}

void media_library::add_playlist(const std::string& name, const std::set<std::string>& names)
{
    scoped_lock lock(*this);
    media_playlist playlist(this, name);
    for (const std::string& media_name : names)
        playlist.add_media(media_name);
    playlists_[name] = std::move(playlist);
}

void media_library::add_preferred_playlist(const std::string& name, media_filter filter)
{
    scoped_lock lock(*this);
    preferred_playlists_[name] = media_playlist(this, name);
    filters_[name] = std::move(filter);
}

void media_library::add_to_playlist(const std::string& playlist_name, const std::string& media_name)
{
    scoped_lock lock(*this);
    if (media_playlist* playlist = find_playlist(playlist_name))
        playlist->add_media(media_name);
}

bool media_library::has_playlist(const std::string& name) const
{
    scoped_lock lock(*this);
    return find_playlist(name) != nullptr;
}

bool media_library::has_user_playlist(const std::string& name) const
{
    scoped_lock lock(*this);
    return playlists_.count(name) != 0;
}

std::set<std::string> media_library::get_playlist_names() const
{
    scoped_lock lock(*this);
    std::set<std::string> names;
    for (const auto& entry : playlists_)
        names.insert(names.end(), entry.first);
    return names;
}

std::set<std::string> media_library::get_preferred_playlist_names() const
{
    scoped_lock lock(*this);
    std::set<std::string> names;
    for (const auto& entry : preferred_playlists_)
        names.insert(names.end(), entry.first);
    return names;
}

media_playlist media_library::get_playlist(const std::string& name) const
{
    scoped_lock lock(*this);
    const media_playlist* playlist = find_playlist(name);
    return playlist == nullptr ? media_playlist() : *playlist;
}

std::vector<media> media_library::get_playlist_medias(const std::string& name) const
{
    scoped_lock lock(*this);
    const media_playlist* playlist = find_playlist(name);
    return playlist == nullptr ? std::vector<media>() : playlist->get_medias();
}

std::set<std::string> media_library::get_playlist_vci_media_names(const std::string& name) const
{
    scoped_lock lock(*this);
    const media_playlist* playlist = find_playlist(name);
    return playlist == nullptr ? std::set<std::string>() : playlist->get_vci_media_names();
}

bool media_library::playlist_contains(const std::string& playlist_name, const std::string& media_name,
                                      bool versioned) const
{
    scoped_lock lock(*this);
    const media_playlist* playlist = find_playlist(playlist_name);
    return playlist != nullptr && playlist->contains(media_name, versioned);
}

void media_library::refresh_preferred_playlists()
{
    scoped_lock lock(*this);
    for (const auto& entry : preferred_playlists_)
        refresh_preferred_playlist(entry.first);
}

void media_library::refresh_preferred_playlist(const std::string& name)
{
    scoped_lock lock(*this);
    auto playlist = preferred_playlists_.find(name);
    if (playlist == preferred_playlists_.end())
        return;
    const media_filter& filter = filters_[name];
    if (!filter)
        return;
    playlist->second.clear();
    for (const auto& [key, record] : medias_)
        if (filter(record))
            playlist->second.add_media(record.get_name());
}

void media_library::apply_preferred_playlist_filters(const media& record)
{
    scoped_lock lock(*this);
    for (auto& [name, playlist] : preferred_playlists_) {
        const media_filter& filter = filters_[name];
        if (!filter)
            continue;
        if (filter(record))
            playlist.add_media(record.get_name());
        else
            playlist.remove_media(record.get_name());
    }
}

// --- Locks ------------------------------------------------------------------------------------------------------

std::string media_library::lock_key(const std::string& name) const
{
    return preferred_media_ ? strip_version_suffix(name) : name;
}

std::function<void()> media_library::lock_media(const std::string& name)
{
    std::string key;
    {
        scoped_lock lock(*this);
        key = lock_key(name);
        locked_names_.insert(key);
        queue_event(pending_event::media_changing, key);
    }
    return [this, key] {
        scoped_lock lock(*this);
        locked_names_.erase(key);
        queue_event(pending_event::media_changed, key);
    };
}

bool media_library::is_media_locked(const std::string& name) const
{
    scoped_lock lock(*this);
    return locked_names_.count(lock_key(name)) != 0;
}

// --- Other servers and owners --------------------------------------------------------------------------------

void media_library::set_synchronizable(bool synchronizable)
{
    scoped_lock lock(*this);
    synchronizable_ = synchronizable;
}

bool media_library::is_synchronizable() const
{
    scoped_lock lock(*this);
    return synchronizable_;
}

void media_library::set_name_callback(name_callback_slot slot, name_callback callback)
{
    if (!VESK_ASSERT(slot >= 0 && slot < name_callback_count, "media_library::set_name_callback : invalid slot"))
        return;
    scoped_lock lock(*this);
    name_callbacks_[slot] = std::move(callback);
}

void media_library::call_name_callback(name_callback_slot slot, const std::string& media_name) const
{
    if (!VESK_ASSERT(slot >= 0 && slot < name_callback_count, "media_library::call_name_callback : invalid slot"))
        return;
    name_callback callback;
    {
        scoped_lock lock(*this);
        callback = name_callbacks_[slot];
    }
    if (callback)
        callback(media_name);
}

} // namespace vesk::media
