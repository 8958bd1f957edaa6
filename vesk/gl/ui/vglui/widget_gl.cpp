#include "vesk/gl/ui/vglui/widget_gl.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <GL/glew.h>

#include <istream>
#include <ostream>

namespace vesk::vglui {

widget_gl::widget_gl(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position)
    : container(std::move(name), id, visible, bar_visible, fixed, position),
      framebuffer_(std::make_unique<gl::framebuffer>(samples, true))
{
    set_margin(0);
    compute_size();
    set_size(default_width, default_height);
}

widget_gl::~widget_gl()
{
    if (rendering_)
        stop_rendering();
    framebuffer_.reset();
    colour_.reset();
}

void widget_gl::register_tags()
{
    register_item_creator("<widget_gl>", [] { return new widget_gl("", invalid_id, true, false, false); });
}

std::ostream& widget_gl::save(std::ostream& out) const
{
    out << "<widget_gl>\n<container_widget> ";
    container::save(out);
    out << " </container_widget> </widget_gl>\n";
    return out;
}

std::istream& widget_gl::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<widget_gl>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token) {
        if (token == "</widget_gl>")
            return in;
        if (token == "<container_widget>") {
            container::load(in);
            if (!in)
                return in;
            xml_text::expect_close(in, "</container_widget>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(token, "</widget_gl>", __FILE__, __LINE__);
    in.setstate(std::ios::failbit);
    return in;
}

bool widget_gl::mouse_event(const vglui::mouse_event& mouse)
{
    if (container::mouse_event(mouse))
        return true;
    if (mouse.button != mouse_button::left)
        return false;
    if (mouse.state == mouse_state::press) {
        send_container_event(event_mouse_down);
        return true;
    }
    if (mouse.state == mouse_state::double_click) {
        send_container_event(event_mouse_double_click);
        return true;
    }
    return false;
}

void widget_gl::mouse_leave()
{
    mouse_over_ = false;
    host().set_cursor(cursor_arrow);
}

void widget_gl::compute_layout()
{
    const point extent = size();
    content_size_ = {extent.x - 2 * margin_, extent.y - 2 * margin_ - bar_size().y};
    bar_size_.x = size_.x;
}

void widget_gl::draw_children(point origin, float alpha)
{
    // Texture colours as they are (mode 0), the alpha scaled by the interface's colour factors.
    if (auto* ui = dynamic_cast<vglui_interface*>(&host()))
        ui->set_color(0, alpha, 1.0f, gl_mode_ != 0);
    else
        host().set_color(host().color_factors(0), 0, alpha, 1.0f);
    if (!colour_.is_valid())
        return;
    // The canvas holds its rows bottom up; the UI runs downwards.
    gl::texture_rectangle handle = colour_;
    handle.set_flipped(true);
    handle.draw(float(origin.x + margin_), float(origin.y + margin_ + bar_size().y), float(content_size_.x),
                float(content_size_.y));
}

bool widget_gl::start_rendering(bool flip)
{
    if (rendering_) {
        log_error << log_module("gl.ui") << "widget_gl::start_rendering : the canvas of \"" << label_ << "\" (id "
                  << id_ << ") is already rendering; call stop_rendering first" << log_end();
        return false;
    }
    const int32_t w = content_size_.x;
    const int32_t h = content_size_.y;
    if (w < 1 || h < 1) {
        log_warning << log_module("gl.ui") << "widget_gl::start_rendering : the canvas of \"" << label_ << "\" (id "
                    << id_ << ") has no area (" << w << "x" << h << "); give the widget a size" << log_end();
        return false;
    }
    colour_.ensure_size(w, h, GL_RGB8);
    if (!colour_.is_valid()) {
        log_error << log_module("gl.ui") << "widget_gl::start_rendering : no texture of " << w << "x" << h
                  << " for the canvas of \"" << label_ << "\"" << log_end();
        return false;
    }
    framebuffer_->bind();
    framebuffer_->attach(colour_, 0);
    framebuffer_->attach_depth_buffer();
    framebuffer_->push_viewport(0, 0, w, h);
    // The UI's clip rectangle belongs to the window, not to the canvas.
    gl::scissor_state* scissor = gl::scissor_state::instance();
    gl::scissor_rectangle ignored;
    scissor->get(ignored, scissor_was_enabled_);
    if (scissor_was_enabled_)
        scissor->set_enabled(false);
    if (flip)
        gl::engine::instance()->push_ortho(0.0f, float(w), float(h), 0.0f, -1.0f, 1.0f);
    else
        gl::engine::instance()->push_ortho(0.0f, float(w), 0.0f, float(h), -1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rendering_ = true;
    return true;
}

bool widget_gl::stop_rendering()
{
    if (!rendering_)
        return false;
    rendering_ = false;
    gl::engine::instance()->pop_ortho();
    framebuffer_->resolve();
    framebuffer_->pop_viewport();
    framebuffer_->unbind();
    if (scissor_was_enabled_)
        gl::scissor_state::instance()->set_enabled(true);
    scissor_was_enabled_ = false;
    return true;
}

} // namespace vesk::vglui
