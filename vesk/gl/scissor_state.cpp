#include "vesk/gl/scissor_state.h"
#include "vesk/gl/draw_sink.h"

#include <GL/glew.h>

namespace vesk::gl {

void scissor_state::set_rectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    glScissor(x, y, width, height);
    if (draw_sink* sink = draw_sink::current())
        sink->clip_changed();
}

void scissor_state::set_enabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled && !locked_)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    if (draw_sink* sink = draw_sink::current())
        sink->clip_changed();
}

void scissor_state::get(scissor_rectangle& rectangle, bool& enabled) const
{
    rectangle = scissor_rectangle{x_, y_, width_, height_};
    enabled = enabled_;
}

} // namespace vesk::gl
