#include "vesk/gl/cuda/cuvid_frame_upload.h"

#include <GL/glew.h>

#include "vesk/core/assert.h"
#include "vesk/gl/texture.h"

namespace vesk::gl::cuda {

bool upload_cuvid_frame(const platform::nvidia::cuvid_frame& frame, texture& target)
{
    const bool consistent =
        frame.width > 0 && frame.height > 0 &&
        frame.rgba.size() == static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
    if (!VESK_ASSERT(consistent, "upload_cuvid_frame : the picture's size does not match its bytes"))
        return false;
    target.put_data(frame.width, frame.height, frame.rgba.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    target.set_flipped(true);
    return target.is_valid();
}

} // namespace vesk::gl::cuda
