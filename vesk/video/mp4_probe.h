#pragma once

// Two small readers of MP4 and QuickTime files for what the movie decoder's demuxer does not report.
//   read_mp4_atoms            walks the atom tree (moov/trak/mdia/minf/stbl ...) of a file or a byte buffer
//   find_mp4_frame_rate       frame rate of the first track of a handler and codec ("vide", "CFHD")
//   sample_description_text   the first video sample description as ';'-separated decimal bytes
//   parse_sample_description  frame size and bit depth from that text
//
// Every atom is bounded by its parent and by the file: an atom whose size is too small, or reaches past its
// parent, ends the walk of that parent; a file that cannot be read answers "no rate". Nothing here throws or
// allocates more than a bounded sample description.
// Threads: no state; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::video {

// What one track of the file says about itself (the tables it does not need are skipped).
struct mp4_track {
    std::string handler;              // "vide", "soun" ... from "hdlr"
    std::string codec;                // first sample entry of "stsd", four characters
    uint32_t time_scale = 0;          // from the track's "mdhd"
    uint64_t duration = 0;            // from the track's "mdhd", in time_scale units
    uint32_t sample_duration = 0;     // last "stts" entry counting more than one sample
    uint64_t total_length = 0;        // sum of the "stts" durations
    std::vector<uint8_t> description; // the "stsd" atom, header included (at most 64 KiB)
};

struct mp4_atoms {
    std::vector<mp4_track> tracks;
    double video_length_seconds = 0.0; // first "mdhd" duration / time scale
};

// Walks the atoms of a file; nullopt when it cannot be opened or read.
std::optional<mp4_atoms> read_mp4_atoms(const std::string& path);
// The same walk over bytes held in memory.
mp4_atoms read_mp4_atoms(const uint8_t* data, size_t size);

// Time scale / sample duration of the first track with this handler and codec, rounded to single precision;
// nullopt when the file cannot be read or holds no such track with a sample duration.
std::optional<double> find_mp4_frame_rate(const std::string& path, const std::string& handler,
                                          const std::string& codec);

// The first video track's "stsd" atom written as its bytes in decimal separated by ";" (the form the
// description probe reads); empty when there is none.
std::string sample_description_text(const mp4_atoms& atoms);

struct sample_description {
    uint32_t width = 0; // 0 when the fields do not give a size in 9..65536
    uint32_t height = 0;
    int32_t bit_depth = 0; // 0 when not found
};

// Reads fields 48 to 51 as the big-endian width and height and field 99 as the bit depth, where field n is
// the text after the n-th ';'.
sample_description parse_sample_description(const std::string& text);

} // namespace vesk::video
