#pragma once

#include <cstdint>

namespace vesk::media {

// Codec of a clip (media property 9, the decoders' get_codec) and target codec of a conversion. The values
// are stored in project files and exchanged with the conversion helper: never renumber them.
enum class video_codec : int32_t {
    none = -1,              // no codec known
    uncompressed = 1,       // "Uncompressed" (VCI)
    h264 = 2,               // "H264" (also the conversion target "VCI Compressed")
    h264_alpha = 3,         // "H264 Alpha"
    uncompressed_audio = 6, // "Uncompressed", with audio (".aci")
    animation = 7,          // "Animation"
    vc4 = 8,                // "VC4"
    prores = 9,             // "Apple Pro-Res"
    mp4 = 10,               // "MP4"
    cineform = 11,          // "Cineform"
    still_image = 12,       // a still picture (shown "Unknown")
};

} // namespace vesk::media
