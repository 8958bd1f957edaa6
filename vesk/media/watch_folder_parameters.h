#pragma once

// The watch-folder settings: which folder is watched, how often, what happens to names the library already
// has, and which playlist receives the files. Part of the media system preferences; the media library keeps
// its own copy for its watch timer.
//
// XML block (write_xml): "<watch_folder_parameters>\n", the elements conflict_preference, watch_frequency,
// watch_pause, directory_selected, then watch_directory only while a directory is selected (the path
// escaped, so any path reads back whole), then selected_playlist, then "</watch_folder_parameters>\n".
// read_xml reads tokens from the current position up to "</watch_folder_parameters>": its own opening
// tag, like any unknown token, is skipped, so it reads the block whether or not the caller consumed the
// opening tag. Booleans read as integers, true when greater than 0. A damaged block (a closing tag that
// does not match, a value that does not convert, no closing tag) is logged, answered false, and leaves the
// record unchanged and the stream failed. watch_option is never stored.
//
// Threads: a plain value.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::media {

struct watch_folder_parameters {
    // What a watch-folder import does with a name the library already has: 0 "Ask", 1 "Overwrite",
    // 2 "Keep existing".
    int32_t conflict_preference = 0;
    int32_t watch_frequency = 5;     // minutes between two scans
    bool watch_pause = true;         // paused: the watch timer does nothing
    bool watch_option = false;       // set by the media commands; not stored
    bool directory_selected = false; // a watch directory has been chosen
    std::string watch_directory = "Please set up watch folder";
    // The playlist receiving watched files: a position in "-" (none, 0) followed by the playlist names in
    // name order.
    int32_t selected_playlist = 0;

    bool operator==(const watch_folder_parameters&) const = default;

    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);
};

} // namespace vesk::media
