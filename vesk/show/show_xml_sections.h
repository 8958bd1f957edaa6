#pragma once

// The smaller sections of the show XML that belong to no module of their own: the time region (inside the time
// line's region list) and the playlist interface that the media lists and the cue editor write.
//
// Threads: none of this keeps state.

#include "vesk/show/time_region.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vesk::show {

// <time_region>: name, id, start, duration. The reader puts the stream back when the element does not come.
void write_time_region(std::ostream& out, const time_region& region);
bool read_time_region(std::istream& in, time_region& region);

// A playlist of the media lists or the cue editor.
struct playlist_item {
    std::string name;
    bool valid = false;
};

struct playlist {
    int32_t id = 0;
    std::string name;
    bool flag = true;
    std::vector<playlist_item> items;
};

class media_playlist_interface {
public:
    static constexpr int32_t max_playlists = 500;
    static constexpr int32_t all_playlist_id = 500; // the default "All" playlist

    // An empty name becomes "Playlist <next id>"; null when max_playlists exist.
    playlist* add_playlist(const std::string& name);
    // Destroys every playlist; the current playlist becomes "All".
    void clear();
    void write_xml(std::ostream& out) const;

    int32_t current_playlist = all_playlist_id;
    int32_t next_playlist_id = 1;
    std::vector<std::unique_ptr<playlist>> playlists;
};

} // namespace vesk::show
