#include "vesk/media/media_library.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_library_scoped_lock.h"
#include "vesk/media/media_version.h"

namespace vesk::media {

namespace media_library_versions_detail {

// The lower-case name split at its last ".": stem and extension (dot included; empty without a dot).
void split_name(const std::string& lowered, std::string& stem, std::string& extension)
{
    const size_t dot = lowered.rfind('.');
    stem = dot == std::string::npos ? lowered : lowered.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : lowered.substr(dot);
}

bool is_vci_extension(const std::string& extension)
{
    return !extension.empty() && media::get_file_type(extension) == media_file_type_vci;
}

} // namespace media_library_versions_detail

void media_library::set_versioning(bool preferred_media, bool prefer_latest_media)
{
    scoped_lock lock(*this);
    const bool changed = preferred_media != preferred_media_ || prefer_latest_media != prefer_latest_media_;
    const bool switched_off = preferred_media_ && !preferred_media;
    preferred_media_ = preferred_media;
    prefer_latest_media_ = prefer_latest_media;
    if (!changed)
        return;
    update_current_versions();
    if (switched_off)
        queue_event(pending_event::versions_changed);
}

bool media_library::is_versioning_enabled() const
{
    scoped_lock lock(*this);
    return preferred_media_;
}

bool media_library::is_prefer_latest_enabled() const
{
    scoped_lock lock(*this);
    return prefer_latest_media_;
}

bool media_library::check_version(const std::string& name, bool vci_only, bool default_answer) const
{
    using namespace media_library_versions_detail;
    scoped_lock lock(*this);
    if (!preferred_media_)
        return default_answer;
    const std::string lowered = string_utils::to_lower(name);
    std::string stem;
    std::string extension;
    split_name(lowered, stem, extension);
    if (vci_only && !is_vci_extension(extension))
        return false;
    const int version = get_version_number(stem);
    if (version < 0)
        return default_answer;
    const std::string base = strip_version_suffix(stem);
    const auto pinned = preferred_playlists_.find(preferred_media_playlist);
    if (pinned != preferred_playlists_.end() && !pinned->second.find_versioned_media(base).empty())
        return pinned->second.contains(lowered, false);
    if (prefer_latest_media_) {
        const auto current = current_versions_.find(base);
        return current == current_versions_.end() || version >= get_version_number(current->second);
    }
    return default_answer;
}

bool media_library::is_current_version(const std::string& name, bool vci_only) const
{
    return check_version(name, vci_only, true);
}

bool media_library::is_current_versioned_media(const std::string& name, bool vci_only) const
{
    return check_version(name, vci_only, false);
}

std::string media_library::get_current_version(const std::string& name, bool vci_only) const
{
    scoped_lock lock(*this);
    if (check_version(name, vci_only, true))
        return name;
    const auto current = current_versions_.find(strip_version_suffix(string_utils::to_lower(name)));
    return current == current_versions_.end() ? name : current->second;
}

bool media_library::select_version(const std::string& name, bool pin, bool vci_only)
{
    using namespace media_library_versions_detail;
    log_info << log_module("media") << "TEST version"
             << "\n version_less : " << strip_version_suffix(name) << "\n version : " << get_version_number(name)
             << "\n update to version 999 :" << replace_version_number(name, 999) << log_end();
    scoped_lock lock(*this);
    const std::string lowered = string_utils::to_lower(name);
    if (get_version_number(lowered) < 0)
        return false;
    std::string stem;
    std::string extension;
    split_name(lowered, stem, extension);
    const std::string base = strip_version_suffix(stem);
    if (vci_only && !is_vci_extension(extension))
        return false;
    // The lock's signals fire once this operation has released the library mutex.
    const std::function<void()> release = lock_media(name);
    const auto pinned = preferred_playlists_.find(preferred_media_playlist);
    if (pinned != preferred_playlists_.end()) {
        const std::string previous = pinned->second.find_versioned_media(base);
        if (!previous.empty())
            pinned->second.remove_media(previous);
        if (pin)
            pinned->second.add_media(name);
    }
    update_current_versions();
    release();
    return true;
}

void media_library::update_current_versions()
{
    using namespace media_library_versions_detail;
    scoped_lock lock(*this);
    current_versions_.clear();
    if (!preferred_media_)
        return;
    auto pinned = preferred_playlists_.find(preferred_media_playlist);
    if (pinned == preferred_playlists_.end())
        pinned = preferred_playlists_.emplace(preferred_media_playlist, media_playlist(this, preferred_media_playlist))
                     .first;
    for (const auto& entry : medias_) {
        const std::string& key = entry.first;
        const size_t dot = key.rfind('.');
        if (dot == std::string::npos || !is_vci_extension(key.substr(dot)))
            continue;
        const int version = get_version_number(key);
        if (version < 0)
            continue;
        const std::string base = strip_version_suffix(key);
        const std::string pinned_name = pinned->second.find_versioned_media(base);
        if (!pinned_name.empty()) {
            current_versions_[base] = pinned_name;
        } else if (prefer_latest_media_) {
            const auto current = current_versions_.find(base);
            if (current == current_versions_.end())
                current_versions_.emplace(base, key);
            else if (get_version_number(current->second) < version)
                current->second = key;
        }
    }
    queue_event(pending_event::versions_changed);
}

void media_library::set_versions_changed_callback(std::function<void()> callback)
{
    scoped_lock lock(*this);
    versions_changed_callback_ = std::move(callback);
}

} // namespace vesk::media
