#pragma once

// The description of an image sequence: a run of still-image files in one folder whose names differ
// only by a consecutive, zero-padded frame number (shot_0001.png ... shot_0250.png).
//
// Its tagged text form (".seq" descriptors, import tasks):
//   <sequence_info>
//   <sequence_length_> n </sequence_length_>   ... each tag, value and closing tag on its own line:
//   sequence_length_, sequence_start_, num_digits_, directory_, base_name_, sequence_name_, extension_
//   (empty line)
//   </sequence_info>
// Text values are whole lines (folders and names may hold blanks), written with "&", "<", ">" escaped.
//
// Threads: a plain value.

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

namespace vesk::system {

class sequence_info {
public:
    static constexpr uint64_t unset_start = std::numeric_limits<uint64_t>::max();
    // The widest frame number a file name can carry (all digits of a 64-bit number).
    static constexpr uint64_t max_digits = 20;

    bool is_valid() const { return valid_; }
    // Recomputes validity: folder, base name and extension given, at least one frame, the start set,
    // and every frame number representable in num_digits_ <= max_digits digits.
    bool validate();

    // File name of frame n (from 0): base name, the zero-padded number start + n, extension. Empty
    // when the record is not valid or n is past the numbers a frame can have.
    std::string get_frame_name(uint64_t n) const;
    // The same joined to the folder.
    std::string get_file_name(uint64_t n) const;

    static void write_xml(std::ostream& out, const sequence_info& info);
    // Reads the record when the next token is "<sequence_info>", otherwise leaves the stream where it
    // was and the record unchanged (false). Bad text is logged; the result is whether the record was
    // read whole and is valid.
    static bool read_xml(std::istream& in, sequence_info& info);

    uint64_t sequence_length_ = 0;
    uint64_t sequence_start_ = unset_start;
    uint64_t num_digits_ = 4;
    std::string directory_;
    std::string base_name_;
    std::string sequence_name_;
    std::string extension_; // with its dot, letter case as in the file names
    bool valid_ = false;
};

} // namespace vesk::system
