#pragma once

#include "platform/nvidia/cuvid_decoder.h"

namespace vesk::gl {
class texture;
}

namespace vesk::gl::cuda {

// Puts a decoded picture into a texture (RGBA8). The picture's rows run from the top, so the texture is
// marked flipped and draws its first row at the top. A texture of the same size keeps its storage and
// only receives the pixels. False, with nothing changed, for a picture whose size and bytes disagree.
//
// Threads: a thread whose GL context is current and shares objects with the main thread's context.
bool upload_cuvid_frame(const platform::nvidia::cuvid_frame& frame, texture& target);

} // namespace vesk::gl::cuda
