#include "products/sorvel/app/sorvel_dialog.h"

namespace sorvel {

sorvel_dialog::sorvel_dialog(sorvel_view* view, projector_view* projector, sorvel_controller* controller, int index,
                             render_thread_settings settings)
    : vesk::gl::gl_window(window_title, 0, 0, 1920, 1080,
                          vesk::gl::ws_popup | vesk::gl::ws_clipsiblings | vesk::gl::ws_clipchildren, true),
      view_(view), projector_view_(projector), controller_(controller), index_(index), settings_(settings)
{
}

sorvel_dialog::~sorvel_dialog() = default;

void sorvel_dialog::draw(const dialog_frame_state&) {}
void sorvel_dialog::set_threaded_draw(bool) {}
bool sorvel_dialog::is_threaded_draw() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return threaded_;
}
bool sorvel_dialog::wnd_proc(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam)
{
    return gl_window::wnd_proc(message, wparam, lparam);
}
void sorvel_dialog::update_cursor() {}
int sorvel_dialog::client_width() const
{
    int x = 0, y = 0, w = 0, h = 0;
    get_position(x, y, w, h);
    return w;
}
int sorvel_dialog::client_height() const
{
    int x = 0, y = 0, w = 0, h = 0;
    get_position(x, y, w, h);
    return h;
}

} // namespace sorvel
