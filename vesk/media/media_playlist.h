#pragma once

// media_playlist: a named set of media names, kept in lower case and sorted (the views keep any user
// order). A playlist belongs to a media library (its owner), through which it turns names into medias;
// a free-standing playlist has no owner.
//
// XML form (write_xml):
//   "<media_playlist>\n" "<playlist_name>\n" name "\n</playlist_name>\n"
//   { "<media_name>\n" name "\n</media_name>\n" } "\n</media_playlist>\n"
// Names are escaped ("&", "<", ">"), so any name reads back whole, line breaks included. read_xml follows
// the records' convention (media_xml.h): absent element → false, stream put back; damaged element → one
// ERROR, false, the playlist unchanged and the stream failed. An empty "<playlist_name>" keeps the name;
// empty "<media_name>" elements are ignored.
//
// Threads: a plain value. The owner's lookups (get_medias) take the owner's mutex.

#include "vesk/media/media_record.h"

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace vesk::media {

class media_library;

class media_playlist {
public:
    media_playlist() = default;
    media_playlist(const media_library* owner, std::string name) : owner_(owner), name_(std::move(name)) {}

    const media_library* get_owner() const { return owner_; }
    void set_owner(const media_library* owner) { owner_ = owner; }
    const std::string& get_name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    const std::set<std::string>& get_media_names() const { return names_; }
    size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }

    // Adds the lower-case name; an empty name is ignored; a name already there stays once.
    void add_media(const std::string& name);
    // Erases the lower-case name.
    void remove_media(const std::string& name);
    void clear() { names_.clear(); }

    // versioned false: whether the lower-case name is a member. versioned true: whether the playlist holds
    // a version of the name's base (find_versioned_media).
    bool contains(const std::string& name, bool versioned) const;
    // The member that is a version of the base: the first name, in sorted order, at or after the
    // lower-cased, version-stripped base whose own version-stripped form is that base; "" when none. (A
    // member that merely begins with the base, such as clipper_v1.vci for clip, is not a version of it.)
    std::string find_versioned_media(const std::string& base) const;

    // The medias of the owner, one per name in sorted order; a name the owner does not hold gives a media
    // holding only its name. Empty without an owner.
    std::vector<media> get_medias() const;
    // The names whose extension is the system's own clip format (".vci").
    std::set<std::string> get_vci_media_names() const;

    void write_xml(std::ostream& out) const;
    void append_xml(std::string& out) const;
    bool read_xml(std::istream& in);

    bool operator==(const media_playlist& other) const { return name_ == other.name_ && names_ == other.names_; }

private:
    const media_library* owner_ = nullptr;
    std::string name_;
    std::set<std::string> names_;
};

} // namespace vesk::media
