#include "products/sorvel/app/sorvel_view.h"

#include "products/sorvel/app/sorvel_model.h"

#include "products/sorvel/project/sorvel_data.h"
#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/gl/debug_group_scope.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/picture/png_io.h"
#include "vesk/show/show_interface.h"

#include <GL/glew.h>

#include <filesystem>

namespace sorvel {

namespace sorvel_view_detail {

// The configuration's menu setting "Disable low-res controller rendering".
constexpr int32_t disable_low_res_controller_setting = 21;

} // namespace sorvel_view_detail

sorvel_view::sorvel_view()
{
    const std::string folder = vesk::directory_manager::instance()->get_directory(vesk::skins_directory);
    const std::string path = folder + background_file_name;
    std::error_code error;
    // Upright on screen: the picture's row 0 is the image's bottom row, as GL draws it.
    if (!folder.empty() && std::filesystem::exists(path, error))
        vesk::picture::load_png(path, background_, true);
}

sorvel_view::~sorvel_view() = default;

void sorvel_view::set_background_picture(vesk::picture::picture_rgba picture)
{
    background_ = std::move(picture);
    background_uploaded_ = false;
}

void sorvel_view::release_gl_objects()
{
    background_texture_.reset();
    background_uploaded_ = false;
}

void sorvel_view::draw(bool canvas_view)
{
    vesk::gl::debug_group_scope group("sorvel_view::draw()");
    sorvel_data* data = local_data_ ? local_data_() : nullptr;
    if (!vesk::assert_check(data != nullptr, "sorvel_model_ != 0", __FILE__, __LINE__, nullptr))
        return;
    // A structured-light acquisition in asynchronous mode takes the frame here once it lands.
    const int w = ui_width;
    const int h = ui_height;
    {
        vesk::monitoring::profile_scope scope("show_interface::render");
        const bool low_resolution =
            data->sorvel_type == sorvel_type_controller &&
            !vesk::config_singleton::get_menu_setting(sorvel_view_detail::disable_low_res_controller_setting);
        render_show(low_resolution);
    }
    glCullFace(GL_BACK);
    if (canvas_view)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        vesk::gl::debug_group_scope scene_group("sorvel_view::draw() - sg");
        render_scene();
    }
    if (!canvas_view)
        return;
    vesk::gl::debug_group_scope canvas_group("sorvel_view::draw() - canvas view");
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_canvas(data->ui_options.canvas_mode, w, h);
    draw_background(w);
}

void sorvel_view::draw_canvas(int32_t canvas_mode, int w, int h)
{
    const int half = w / 2;
    switch (canvas_mode) {
    case canvas_full: draw_show_canvas(0, 0, w, h); break;
    case canvas_3d:
        glViewport(0, 0, w, h);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_3d_view(w, h);
        break;
    case canvas_split:
        draw_show_canvas(0, 0, half, h);
        glViewport(half, 0, half, h);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_3d_view(half, h);
        break;
    case canvas_split_inverted:
        glViewport(0, 0, half, h);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_3d_view(half, h);
        draw_show_canvas(half, 0, half, h);
        break;
    default: break;
    }
}

void sorvel_view::draw_background(int w)
{
    if (!background_.empty() && (!background_uploaded_ || !background_texture_.is_valid())) {
        background_texture_.put_data(background_.width(), background_.height(), background_.data(), GL_RGBA, GL_RGBA,
                                     GL_UNSIGNED_BYTE);
        background_uploaded_ = true;
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    if (!background_uploaded_ || !background_texture_.is_valid() || show_renders_to_file())
        return;
    const int tw = background_texture_.width();
    const int th = background_texture_.height();
    glViewport(w - tw, 0, tw, th);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.5f);
    background_texture_.draw(0, 0, 1, 1, true);
    glDisable(GL_BLEND);
}

void sorvel_view::draw_show_canvas(int x, int y, int width, int height)
{
    glViewport(x, y, width, height);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The current screen of the show's current sequence (compositions not followed); without one the
    // viewport keeps the colour clear.
    vesk::show::show_interface* show = sorvel_model_ != nullptr ? sorvel_model_->get_show() : nullptr;
    vesk::show::sub_sequence* screen = show != nullptr ? show->data().sequences.get_current_sub_sequence() : nullptr;
    if (screen == nullptr || !screen->main_texture.is_valid())
        return;
    glColor4f(1, 1, 1, 1);
    screen->main_texture.draw(0, 0, 1, 1, true);
}

void sorvel_view::render_show(bool low_resolution)
{
    // (The screens bound to the scene's primitives are chosen here, select_screens_to_render, once the show
    // has a scene; without one every screen renders.)
    if (sorvel_model_)
        sorvel_model_->render_show(low_resolution);
}

void sorvel_view::render_scene()
{
    // The scene graph's per-frame update, then (once the editor draws) the scene editor's render step.
    if (sorvel_model_ != nullptr)
        sorvel_model_->update_scene_frame();
}

void sorvel_view::draw_3d_view(int, int)
{
    // Slot of the scene editor's 3D view.
}

bool sorvel_view::show_renders_to_file() const
{
    vesk::show::show_interface* show = sorvel_model_ != nullptr ? sorvel_model_->get_show() : nullptr;
    return show != nullptr && show->controller().rendering_interface.rendering;
}

} // namespace sorvel
