#pragma once

// Picture operations the decoders need on CPU pictures (picture.h): shrinking a frame to the texture limit
// of 16384 x 16384, handing it out with another channel count, or turning it into a planar YV12 frame.
//
//   resample          4-channel pictures of 8-bit or 16-bit unsigned samples, three modes
//   shrink_in_place   4-channel half-float pictures (EXR stills), a 3 x 3 average per pixel
//   to_rgba / to_rgb  3 <-> 4 channels
//   to_yv12           3-channel 8-bit BGR to planar Y, V, U (rows reversed)
//
// Reads outside the source are reported through the assertion handler and read the first sample instead,
// so a wrong size never reads past the buffer.
// Threads: none of their own; one thread owns the pictures.

#include "vesk/picture/exr_io.h"
#include "vesk/picture/picture.h"

#include <cstdint>

namespace vesk::media {

using picture_rgba16 = picture::picture<uint16_t, 4>;

enum class resample_mode : int32_t {
    nearest = 0,       // the source pixel under the destination pixel
    local_average = 1, // the mean of a window of about one scale step around it
    area_average = 2,  // the mean of the box the destination pixel covers (the movie decoder's mode)
};

// Resamples source into destination at width x height; the destination is re-created (zero-filled) when
// its size differs.
void resample(const picture::picture_rgba& source, picture::picture_rgba& destination, int32_t width, int32_t height,
              resample_mode mode);
void resample(const picture_rgba16& source, picture_rgba16& destination, int32_t width, int32_t height,
              resample_mode mode);

// Replaces a half-float picture by one of the given size, each pixel the mean of the 3 x 3 window around
// its source centre (cut at the edges), rounded to nearest even.
void shrink_in_place(picture::picture_rgba_half& target, int32_t width, int32_t height);

// Channel conversions: the destination takes the source's size; to_rgba sets the fourth sample to 255.
void to_rgba(const picture::picture_rgb& source, picture::picture_rgba& destination);
void to_rgb(const picture::picture_rgba& source, picture::picture_rgb& destination);

// A 3-channel picture whose samples are blue, green, red into a planar frame held in destination's bytes:
// width x height luma bytes (rows bottom-up), then (height / 2) x (width / 2) V bytes, then as many U
// bytes. scratch (optional) keeps the intermediate YUV picture between calls.
void to_yv12(const picture::picture_rgb& source, picture::picture_rgb& destination,
             picture::picture_rgb* scratch = nullptr);

} // namespace vesk::media
