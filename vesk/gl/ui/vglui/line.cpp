#include "vesk/gl/ui/vglui/line.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <GL/glew.h>

#include <istream>
#include <ostream>

namespace vesk::vglui {

line::line(std::string name, int32_t id) : item(std::move(name), id)
{
    set_size(120, 8);
}

line::line(int32_t width, int32_t height, float line_width, bool vertical, int32_t id)
    : item("", id), vertical_(vertical), line_width_(line_width)
{
    set_size(width, height);
}

line::line(const line& other)
    : item(other), vertical_(other.vertical_), line_width_(other.line_width_), manipulable_(other.manipulable_),
      show_grip_(other.show_grip_), dragging_(other.dragging_), last_mouse_position_(other.last_mouse_position_)
{
    // The copy builds its own vertex buffer on its first draw.
    buffers_ready_ = false;
    cache_dirty_ = true;
}

line::~line() = default;

void line::register_tags()
{
    register_item_creator("<line>", [] { return new line("", invalid_id); });
}

void line::set_vertical(bool value)
{
    vertical_ = value;
    if (manipulable_)
        cursor_ = vertical_ ? cursor_size_we : cursor_size_ns;
    mark_dirty();
}

void line::set_manipulable(bool value)
{
    manipulable_ = value;
    cursor_ = value ? (vertical_ ? cursor_size_we : cursor_size_ns) : cursor_arrow;
}

// --- Drawing ------------------------------------------------------------------------------------------------

void line::init_vertex_buffer()
{
    if (!vertices_)
        vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(true);
    vertices_->resize(7, GL_STREAM_DRAW);
}

void line::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    if (!vertices_)
        return;
    gl::gl_vertex_v2f* v = vertices_->map_buffer();
    if (!v)
        return;
    const float x = float(origin.x), y = float(origin.y), w = float(width()), h = float(height());
    if (vertical_) {
        const float x0 = x + (w - line_width_) * 0.5f;
        v[0] = {x0, y};
        v[1] = {x0, y + h};
        v[2] = {x0 + line_width_, y};
        v[3] = {x0 + line_width_, y + h};
    } else {
        const float y0 = y + (h - line_width_) * 0.5f;
        v[0] = {x, y0};
        v[1] = {x, y0 + line_width_};
        v[2] = {x + w, y0};
        v[3] = {x + w, y0 + line_width_};
        const float centre = x + float(width() / 2);
        const float dots = y0 + line_width_ + 2;
        v[4] = {centre - 4, dots};
        v[5] = {centre, dots};
        v[6] = {centre + 4, dots};
    }
    vertices_->unmap_buffer();
}

void line::on_draw(point, float alpha)
{
    gl::engine::instance()->push_debug_group("line::on_draw()");
    item_host& h = host();
    if (auto_color_)
        h.set_color(h.color_factors(0), 3, alpha, 0.65f);
    else
        h.set_color(foreground_color_, 3, alpha, 1.0f);
    if (vertices_) {
        glLineWidth(line_width_);
        vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
        if (manipulable_) {
            const GLboolean smoothing = glIsEnabled(GL_POINT_SMOOTH);
            glEnable(GL_POINT_SMOOTH);
            glPointSize(2.0f);
            if (!vertical_ && show_grip_)
                vertices_->draw_arrays(GL_POINTS, 4, 3);
            if (!smoothing)
                glDisable(GL_POINT_SMOOTH);
        }
    }
    gl::engine::instance()->pop_debug_group();
}

// --- Input --------------------------------------------------------------------------------------------------

void line::drag_step(point position)
{
    const int32_t dx = position.x - last_mouse_position_.x;
    const int32_t dy = position.y - last_mouse_position_.y;
    last_mouse_position_ = position;
    event moved(type_line, id_);
    moved.event_type = event_move;
    moved.a_data = vertical_ ? dx : 0;
    moved.b_data = vertical_ ? 0 : dy;
    send_event(std::move(moved));
}

bool line::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.button != mouse_button::left)
        return false;
    switch (mouse.state) {
    case mouse_state::press:
        if (manipulable_) {
            dragging_ = true;
            last_mouse_position_ = mouse.position;
        }
        return true;
    case mouse_state::drag:
        if (dragging_)
            drag_step(mouse.position);
        return true;
    case mouse_state::release:
        if (dragging_)
            drag_step(mouse.position);
        dragging_ = false;
        return true;
    case mouse_state::double_click:
        if (manipulable_) {
            event clicked(type_line, id_);
            clicked.event_type = event_mouse_double_click;
            send_event(std::move(clicked));
        }
        return true;
    default: return false;
    }
}

// --- Text form ----------------------------------------------------------------------------------------------

std::ostream& line::save(std::ostream& out) const
{
    out << "<line>\n<line_item> ";
    item::save(out);
    out << " </line_item> <vertical> " << (vertical_ ? 1 : 0) << " </vertical> <line_width> " << line_width_
        << " </line_width> <manipulable> " << (manipulable_ ? 1 : 0) << " </manipulable> </line>\n";
    return out;
}

std::istream& line::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<line>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token && token != "</line>") {
        int32_t flag = 0;
        if (token == "<line_item>") {
            item::load(in);
            xml_text::expect_close(in, "</line_item>", __FILE__, __LINE__);
        } else if (token == "<vertical>") {
            in >> flag;
            vertical_ = flag != 0;
            xml_text::expect_close(in, "</vertical>", __FILE__, __LINE__);
        } else if (token == "<line_width>") {
            in >> line_width_;
            xml_text::expect_close(in, "</line_width>", __FILE__, __LINE__);
        } else if (token == "<manipulable>") {
            in >> flag;
            manipulable_ = flag != 0;
            xml_text::expect_close(in, "</manipulable>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(in ? token : std::string(), "</line>", __FILE__, __LINE__);
    mark_dirty();
    return in;
}

} // namespace vesk::vglui
