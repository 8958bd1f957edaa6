#pragma once

// How a conversion handles the audio. XML block: "<audio_encoding_params>\n", the elements codec and
// is_audio_track_converted, "</audio_encoding_params>\n"; read_xml also takes the older root
// "audio_conversion_params" (closed by either name) and follows the conventions of media_xml.h.
// Threads: a plain value.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::media {

struct audio_encoding_params {
    int32_t codec = 1;                    // audio codec number of the conversion helper
    bool is_audio_track_converted = true; // the audio track is converted as well

    bool operator==(const audio_encoding_params&) const = default;

    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);
};

} // namespace vesk::media
