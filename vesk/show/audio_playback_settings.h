#pragma once

// A clip's "Audio Config": the playback device and which media channel each of its outputs plays.
//
// Text form: "<ap_st>\n<auto_chan>\n" flag "\n</auto_chan>\n<device_idx>\n" index "\n</device_idx>\n"
// ("<map_it>\n" output " " media channel "\n</map_it>\n")* "\n</ap_st>\n"
// Threads: a value; the main thread edits, reads and writes it.

#include <cstdint>
#include <iosfwd>
#include <map>

namespace vesk::show {

struct audio_playback_settings {
    bool auto_channels = true; // "Auto Assign Channels": output i plays media channel i
    int32_t device_index = 0;  // "Playback Device : "
    // Without auto_channels: output channel -> media channel (-1 = "Empty").
    std::map<int32_t, int32_t> channel_map{{-1, 1}};

    bool operator==(const audio_playback_settings&) const = default;
};

// Peek-reads one <ap_st> element; channel_map is cleared on entry, so the default entry goes whenever the
// element is present.
std::istream& read_audio_playback_settings(std::istream& in, audio_playback_settings& settings);
std::ostream& write_audio_playback_settings(std::ostream& out, const audio_playback_settings& settings);

} // namespace vesk::show
