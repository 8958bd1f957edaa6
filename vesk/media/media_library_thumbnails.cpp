#include "vesk/media/media_library.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_library_scoped_lock.h"
#include "vesk/media/thumbnail_cache.h"
#include "vesk/system/atomic_file_writer.h"

#include <fstream>

namespace vesk::media {

void media_library::set_thumbnail(const std::string& name, const thumbnail& picture)
{
    scoped_lock lock(*this);
    const std::string key = string_utils::to_lower(name);
    if (picture.width() <= 0 || picture.height() <= 0 || picture.empty())
        thumbnails_.erase(key);
    else
        thumbnails_[key] = picture;
}

thumbnail media_library::get_thumbnail(const std::string& name) const
{
    scoped_lock lock(*this);
    const auto found = thumbnails_.find(string_utils::to_lower(name));
    return found == thumbnails_.end() ? thumbnail() : found->second;
}

size_t media_library::get_thumbnail_count() const
{
    scoped_lock lock(*this);
    return thumbnails_.size();
}

void media_library::clear_thumbnails()
{
    scoped_lock lock(*this);
    thumbnails_.clear();
}

void media_library::set_thumbnail_cache_folder(const std::string& folder)
{
    scoped_lock lock(*this);
    library_directory_ = folder;
}

std::string media_library::get_thumbnail_cache_path() const
{
    scoped_lock lock(*this);
    std::string folder = library_directory_;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    if (library_directory_.empty())
        return std::string();
    return folder + "/" + thumbnail_cache::file_name; // the root folder strips to "" and gives "/thumb.cache"
}

bool media_library::write_thumbnail_cache() const
{
    scoped_lock lock(*this);
    return write_thumbnail_cache_locked();
}

bool media_library::write_thumbnail_cache_locked() const
{
    const std::string path = get_thumbnail_cache_path();
    if (path.empty())
        return false;
    system::atomic_file_writer writer(path);
    bool written = writer.open();
    std::string record;
    for (auto it = medias_.begin(); written && it != medias_.end(); ++it) {
        const auto picture = thumbnails_.find(it->first);
        if (picture == thumbnails_.end() || picture->second.width() <= 0 || picture->second.height() <= 0)
            continue;
        record.clear();
        thumbnail_cache::append_record(record, it->first, picture->second, it->second.get_creation_date(),
                                       it->second.get_modification_date());
        written = std::fwrite(record.data(), 1, record.size(), writer.file()) == record.size();
    }
    if (written)
        written = writer.commit();
    if (!written) {
        log_error << log_module("media") << "Cannot write the thumbnail cache \"" << path << "\""
                  << (writer.error().empty() ? std::string() : ": " + writer.error())
                  << ". The thumbnails are made again at the next library refresh; check that the folder exists "
                     "and has free space."
                  << log_end();
        writer.discard();
    }
    return written;
}

bool media_library::read_thumbnail_cache()
{
    scoped_lock lock(*this);
    thumbnails_.clear();
    const std::string path = get_thumbnail_cache_path();
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios_base::binary);
    if (!in)
        return false;
    return thumbnail_cache::read(in, [this](thumbnail_record& record) {
        set_thumbnail(record.name, record.picture);
        const auto found = medias_.find(string_utils::to_lower(record.name));
        if (found != medias_.end()) {
            found->second.set_creation_date(record.creation_date);
            found->second.set_modification_date(record.modification_date);
        }
    });
}

} // namespace vesk::media
