#include "vesk/gl/ui/vglui/custom_item.h"

#include "vesk/gl/engine.h"

namespace vesk::vglui {

custom_item::~custom_item()
{
    mouse_callback_ = nullptr;
    draw_callback_ = nullptr;
}

void custom_item::on_draw(point origin, float alpha)
{
    gl::engine* engine = gl::engine::instance();
    engine->push_debug_group("custom_item::on_draw()");
    if (draw_callback_)
        draw_callback_(id_, string_id_, origin.x, origin.y, width(), height(), alpha);
    engine->pop_debug_group();
}

bool custom_item::mouse_event(const vglui::mouse_event& mouse)
{
    if (!mouse_callback_)
        return false;
    return mouse_callback_(id_, string_id_, mouse);
}

} // namespace vesk::vglui
