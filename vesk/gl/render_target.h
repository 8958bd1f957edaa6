#pragma once

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_2d.h"

#include <cstdint>

namespace vesk::gl {

// Previews a texture over a checkerboard: renders a source texture, alpha-blended, over a grey
// checkerboard into a destination texture.
// Threads: a GL thread (the framebuffer's per-context records allow several contexts).
class texture_render_target {
public:
    texture_render_target();
    texture_render_target(const texture_render_target&) = delete;
    texture_render_target& operator=(const texture_render_target&) = delete;

    // Binds the framebuffer, attaches destination, pushes a viewport of its size, draws the checkerboard
    // (a 2 x 2 pattern of greys 255 and 208 repeated every checker_size pixels) and then the source with alpha blending, pops the
    // viewport and unbinds. Nothing when the destination has no GL name.
    void render_texture_into(texture& source, const texture& destination);

    framebuffer& get_framebuffer() { return framebuffer_; }
    int32_t checker_size() const { return checker_size_; }

private:
    framebuffer framebuffer_;
    texture_2d checker_texture_;
    int32_t checker_size_ = 30;
};

} // namespace vesk::gl
