#pragma once

#include "vesk/math/vector/vector.h"
#include "vesk/media/pixel_format.h"

namespace vesk::media {

// The picture facts of a media that a player needs, filled by media::get_video_info.
struct media_video_info {
    pixel_format format = pixel_format::automatic; // property 10
    math::vector<2, int> resolution{};             // property 6
    double duration_us = 0.0;                      // property 8, in microseconds
    double fps = 0.0;                              // property 11
};

} // namespace vesk::media
