// Screenshots of top-level containers (Ctrl+Alt+F4) and off-screen rendering of GL widgets.

#include "vesk/gl/ui/vglui/screenshot.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget_gl.h"
#include "vesk/picture/png_io.h"

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vesk::vglui {

std::string screenshot_file_name(const std::string& label)
{
    std::string name;
    for (unsigned char c : label) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        name += keep ? char(c) : '_';
    }
    const size_t first = name.find_first_not_of('.');
    name = first == std::string::npos ? std::string() : name.substr(first);
    if (name.size() > 128)
        name.resize(128);
    if (name.empty() || name.find_first_not_of('_') == std::string::npos)
        name = "container";
    return name;
}

std::string screenshot_path(const std::string& folder, const std::string& label)
{
    return folder + "/" + screenshot_file_name(label) + ".png";
}

namespace screenshot_detail {

// Renders a container at (0, 0) into an RGB picture of its size and writes it as PNG; false when the
// framebuffer or the file could not be made.
bool render_container(container& target, const std::string& path)
{
    const point extent = target.size();
    GLint previous_framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
    GLint previous_viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, previous_viewport);
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, extent.x, extent.y);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    bool written = false;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        gl::scissor_state* scissor = gl::scissor_state::instance();
        gl::scissor_rectangle saved_rectangle;
        bool saved_enabled = false;
        scissor->get(saved_rectangle, saved_enabled);
        scissor->set_enabled(false);
        glViewport(0, 0, extent.x, extent.y);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, extent.x, extent.y, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        target.draw({0, 0}, 1.0f);
        picture::picture_rgb image(extent.x, extent.y);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, extent.x, extent.y, GL_RGB, GL_UNSIGNED_BYTE, image.data());
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        scissor->set_rectangle(saved_rectangle.x, saved_rectangle.y, saved_rectangle.width, saved_rectangle.height);
        scissor->set_enabled(saved_enabled);
        // Pictures hold their rows bottom up, as GL reads them; the PNG writer puts the last row on top.
        written = picture::save_png(path, image);
        if (!written)
            log_error << log_module("gl.ui") << "vglui_interface::save_screenshots : cannot write " << path
                      << "; check that the folder can be written" << log_end();
    } else {
        log_error << log_module("gl.ui") << "vglui_interface::save_screenshots : no framebuffer for " << path
                  << log_end();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous_framebuffer));
    glViewport(previous_viewport[0], previous_viewport[1], previous_viewport[2], previous_viewport[3]);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    return written;
}

} // namespace screenshot_detail

std::vector<std::string> vglui_interface::save_screenshots(bool all, const std::string& folder)
{
    std::vector<std::string> written;
    load_ui_program();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        log_error << log_module("gl.ui") << "vglui_interface::save_screenshots : cannot create the folder " << folder
                  << " (" << error.message() << "); no screenshot taken" << log_end();
        return written;
    }
    gl::engine* engine = gl::engine::instance();
    engine->set_lighting(false);
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_blend_src(gl::graphic_state::blend_src);
    gl::state_keeper keep_blend_dst(gl::graphic_state::blend_dst);
    engine->set_depth_test(true);
    engine->set_blend(true);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ui_program_.bind();
    set_color(2, 1.0f, 1.0f, false);
    const float remembered = global_brightness_;
    set_global_brightness(1.0f);
    // The picture is the container itself: no zoom, pan or scale, and a surface of its own size.
    const float zoom = zoom_;
    const float scale = scale_;
    const point pan = pan_;
    const point offset = scale_offset_;
    const point surface{width_, height_};

    const std::vector<container*> list = containers_;
    std::vector<container*> visited;
    if (all)
        visited = list;
    else if (!list.empty())
        visited.push_back(list.back());
    for (container* c : visited) {
        if (std::find(containers_.begin(), containers_.end(), c) == containers_.end())
            continue;
        const point extent = c->size();
        if (c->label().empty() || extent.x <= 0 || extent.y <= 0)
            continue;
        const point at = c->position();
        const bool was_visible = c->visible_flag();
        const float alpha = c->alpha();
        c->set_position(0, 0);
        c->set_visible_in_place(true);
        c->set_alpha(1.0f);
        zoom_ = 1.0f;
        scale_ = 1.0f;
        pan_ = {0, 0};
        scale_offset_ = {0, 0};
        width_ = extent.x;
        height_ = extent.y;
        const std::string path = screenshot_path(folder, c->label());
        if (screenshot_detail::render_container(*c, path))
            written.push_back(path);
        zoom_ = zoom;
        scale_ = scale;
        pan_ = pan;
        scale_offset_ = offset;
        width_ = surface.x;
        height_ = surface.y;
        c->set_visible_in_place(was_visible);
        c->set_alpha(alpha);
        c->set_position(at);
    }

    ui_program_.disable();
    glDepthFunc(GL_LESS);
    set_global_brightness(remembered);
    return written;
}

bool vglui_interface::start_rendering(int32_t id, const std::string& string_id)
{
    container* target = find_container(id, string_id, type_widget_gl);
    if (!target || target->type() != type_widget_gl || !target->visible() || !shown_)
        return false;
    auto* canvas = dynamic_cast<widget_gl*>(target);
    return canvas && canvas->start_rendering(false);
}

bool vglui_interface::stop_rendering(int32_t id, const std::string& string_id)
{
    container* target = find_container(id, string_id, type_widget_gl);
    auto* canvas = dynamic_cast<widget_gl*>(target);
    if (!canvas)
        return false;
    // A canvas that is rendering is always closed, even when it or the UI was hidden meanwhile: leaving
    // its framebuffer bound would send the rest of the frame into it.
    if (canvas->is_rendering())
        return canvas->stop_rendering();
    return false;
}

} // namespace vesk::vglui
