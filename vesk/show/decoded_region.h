#pragma once

// The part of a media frame a player decodes, with the full media size: a player that decodes only the
// visible part of its media fills it, a layer keeps one for pictures it takes from a source layer, and the
// compose maps the picture's texture with it. All zero means the whole picture.
//
// Threads: a value.

#include <cstdint>

namespace vesk::show {

struct decoded_region {
    int32_t decoded_width = 0;
    int32_t decoded_height = 0;
    int32_t full_width = 0;
    int32_t full_height = 0;
    int32_t offset_x = 0;
    int32_t offset_y = 0;

    bool operator==(const decoded_region&) const = default;
};

} // namespace vesk::show
