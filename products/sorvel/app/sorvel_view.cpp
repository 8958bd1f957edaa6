#include "products/sorvel/app/sorvel_view.h"

namespace sorvel {

sorvel_view::sorvel_view() = default;
sorvel_view::~sorvel_view() = default;
void sorvel_view::draw(bool) {}
void sorvel_view::draw_show_canvas(int, int, int, int) {}
void sorvel_view::release_gl_objects() {}
void sorvel_view::set_background_picture(vesk::picture::picture_rgba picture)
{
    background_ = std::move(picture);
    background_uploaded_ = false;
}

} // namespace sorvel
