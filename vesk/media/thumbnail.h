#pragma once

// thumbnail: the small picture the media manager shows for a media, three bytes per pixel (red, green,
// blue), rows one after the other. A thumbnail with a width or height below 1 is empty; the media library
// never keeps an empty one.

#include "vesk/picture/picture.h"

#include <cstdint>

namespace vesk::media {

using thumbnail = picture::picture<uint8_t, 3>;

} // namespace vesk::media
