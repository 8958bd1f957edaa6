#pragma once

// What a conversion must produce: the video encoding, video decoding and audio settings and the range of
// source frames. The media system preferences hold the defaults new conversions start from; each
// conversion and replace-frames task carries its own copy, and the conversion helper receives it as XML.
//
// XML block (write_xml):
//   "<conversion_params>\n" <lb_frame_idx> <ub_frame_idx>
//   "<vep>\n" video_encoding_params "\n</vep>\n" "<vdp>\n" video_decoding_params "\n</vdp>\n"
//   "<aep>\n" audio_encoding_params "\n</aep>\n" "\n</conversion_params>\n"
// read_xml also takes the older wrappers "<vcp>" (for "<vep>") and "<acp>" (for "<aep>"), each closed by
// either name; elements in any order, unknown tokens skipped, absent elements keep their values. A damaged
// inner block refuses the whole record (conventions of media_xml.h).
//
// Threads: a plain value.

#include "vesk/media/audio_encoding_params.h"
#include "vesk/media/video_decoding_params.h"
#include "vesk/media/video_encoding_params.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::media {

struct conversion_params {
    video_encoding_params vep;
    video_decoding_params vdp;
    audio_encoding_params aep;
    int32_t lb_frame_idx = 0;  // first source frame
    int32_t ub_frame_idx = -1; // last source frame; -1 for the end

    bool operator==(const conversion_params&) const = default;

    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);
};

// The extension of a converted media's name for a target codec: 1, 2 and 3 ".vci", 6 ".aci", 7 ".mov",
// 8 ".vc4", 10 ".mp4"; "" for any other codec (no conversion).
std::string get_converted_extension(int32_t codec);

} // namespace vesk::media
