#pragma once

// How a conversion decodes its source. XML block: "<video_decoding_params>\n<decode_sw>\n0|1\n</decode_sw>\n
// </video_decoding_params>\n"; read_xml follows the conventions of media_xml.h. Threads: a plain value.

#include <iosfwd>
#include <string>

namespace vesk::media {

struct video_decoding_params {
    bool decode_sw = false; // decode in software (set from the "Use SW h264 conversion" menu setting)

    bool operator==(const video_decoding_params&) const = default;

    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);
};

} // namespace vesk::media
