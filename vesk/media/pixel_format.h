#pragma once

#include <cstdint>

namespace vesk::media {

// Frame layout of a clip (media property 10), shared with the clip files and the decoders. The values are
// stored in project and clip files: never renumber them. Ids 14, 15 and 18 to 29 are not used.
enum class pixel_format : int32_t {
    automatic = 0, // "Auto"
    bgr = 1,
    yv12 = 2,
    uyvy = 3,
    yuyv = 4,
    yvyu = 5,
    yuy2 = 6,
    yvu9 = 7,
    bgra = 8,
    rgb = 9,
    ya14 = 10,
    uyvyt = 11,
    rgba = 12,
    argb = 13,
    ya16 = 16,
    uyva = 17,
    bgra64 = 30,
    argb64 = 31,
    bgr48 = 32,
    p016 = 33,
    bgr32 = 34,
    rgb32 = 35,
    v210 = 36,
    rgba64f = 37,
    rgb48f = 38,
    ya16f = 39,
};

} // namespace vesk::media
