#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/label.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/label_drawing.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::vglui {

namespace label_draw_parts {

// The interface's current text colour: the host interface only exposes it on its concrete classes.
rgba current_text_colour()
{
    item_host& h = host();
    if (auto* ui = dynamic_cast<vglui_interface*>(&h))
        return ui->ui_color();
    if (auto* basic = dynamic_cast<basic_item_host*>(&h))
        return basic->text_color_;
    return {1, 1, 1, 1};
}

void set_current_text_colour(const rgba& colour)
{
    item_host& h = host();
    if (auto* ui = dynamic_cast<vglui_interface*>(&h))
        ui->set_ui_color(colour);
    else if (auto* basic = dynamic_cast<basic_item_host*>(&h))
        basic->text_color_ = colour;
}

// The label's calls into the toolkit for the shared label drawing.
class painter : public gl::label_painter {
public:
    painter(label& owner, std::vector<label_line>& lines, font::text_image& placeholder_image)
        : owner_(owner), lines_(lines), placeholder_image_(placeholder_image)
    {
    }

    void set_colour(const gl::label_colour& colour, int32_t mode, float alpha, float brightness) override
    {
        host().set_color(colour, mode, alpha, brightness);
    }
    void set_interface_colour(int32_t mode, float alpha, float brightness) override
    {
        host().set_color(host().color_factors(0), mode, alpha, brightness);
    }
    gl::label_colour interface_colour() override { return host().color_factors(0); }
    void set_program_parameters(int32_t, float, bool) override {}
    gl::label_colour text_colour() override { return current_text_colour(); }
    void set_text_colour(const gl::label_colour& colour) override { set_current_text_colour(colour); }
    void draw_line(size_t line, int32_t x, int32_t y, bool) override
    {
        if (line >= lines_.size() || lines_[line].label_string_.empty())
            return;
        host().draw_text(lines_[line].image, x, y, lines_[line].label_string_, alpha_, owner_.font(),
                         owner_.is_zoomable());
    }
    void draw_placeholder(int32_t x, int32_t y) override
    {
        host().draw_text(placeholder_image_, x, y, owner_.placeholder_text(), alpha_, owner_.font(),
                         owner_.is_zoomable());
    }
    int32_t placeholder_width() override
    {
        return font::font_manager::instance()->get_text_width(owner_.placeholder_text(), owner_.font());
    }
    int32_t line_height() override { return font::font_manager::instance()->get_font_height(owner_.font()); }
    int32_t text_width(size_t line, size_t first, size_t last) override
    {
        if (line >= lines_.size())
            return 0;
        const std::string& text = lines_[line].label_string_;
        first = std::min(first, text.size());
        last = std::min(std::max(last, first), text.size());
        return font::font_manager::instance()->get_text_width(text.substr(first, last - first), owner_.font());
    }
    void index_to_line_column(size_t index, size_t& line, size_t& column) override
    {
        int32_t l = 0, c = 0;
        owner_.marker_to_line(static_cast<int32_t>(index), l, c);
        line = static_cast<size_t>(l);
        column = static_cast<size_t>(c);
    }
    void map_to_window(int32_t x, int32_t y, bool workspace, int32_t& window_x, int32_t& window_y) override
    {
        const point p = host().to_window({x, y}, workspace);
        window_x = p.x;
        window_y = p.y;
    }
    void window_size(int32_t& width, int32_t& height) override
    {
        const point s = host().surface_size();
        width = s.x;
        height = s.y;
    }
    void draw_search_field(int32_t x, int32_t y, float alpha) override
    {
        item_host& h = host();
        const int32_t w = owner_.width(), hgt = owner_.height();
        const double grey = owner_.search_hover_part() == label::search_part_text ? 0.55 : 0.4;
        const rgba frame = {grey, grey, grey, 1};
        h.set_color(frame, 4, alpha, 1.0f);
        if (vertices_)
            vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
        owner_.set_text_color(frame);
        const bool active = owner_.editing() || !owner_.text().empty();
        h.set_color(active ? rgba{1, 1, 1, 1} : rgba{0.1176, 0.1176, 0.1176, 1}, 4, alpha, 1.0f);
        if (vertices_)
            vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
        const int32_t icon_state =
            active ? state_selected
                   : (owner_.search_hover_part() == label::search_part_text ? state_mouse_over : state_free);
        int32_t icon_x = x + w - 3;
        if (const gl::texture_rectangle* icon = h.skin_texture(style_search, icon_state)) {
            gl::texture_rectangle picture = *icon;
            icon_x = x + w - 3 - picture.width();
            h.set_color(h.color_factors(0), 0, alpha, 1.0f);
            picture.draw(float(icon_x), float(y + (hgt - picture.height()) / 2), float(picture.width()),
                         float(picture.height()));
        }
        if (!owner_.text().empty()) {
            if (const gl::texture_rectangle* clear = h.skin_texture(
                    style_cancel_search,
                    owner_.search_hover_part() == label::search_part_clear ? state_mouse_over : state_free)) {
                gl::texture_rectangle picture = *clear;
                h.set_color(h.color_factors(0), 0, alpha, 1.0f);
                picture.draw(float(icon_x - 5 - picture.width()), float(y + (hgt - picture.height()) / 2),
                             float(picture.width()), float(picture.height()));
            }
        }
    }
    bool draw_skin(int32_t style, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        const gl::texture_rectangle* found = host().skin_texture(style, 1);
        if (!found)
            return false;
        gl::texture_rectangle picture = *found;
        picture.draw(float(x), float(y), float(width), float(height));
        return true;
    }
    void button_size(int32_t style, int32_t& width, int32_t& height) override
    {
        button& b = status_button(style);
        width = b.width();
        height = b.height();
    }
    void draw_button(int32_t style, int32_t x, int32_t y, float alpha) override
    {
        button& b = status_button(style);
        b.set_position(x, y);
        b.init_vertex_buffer();
        b.invalidate_cache({x, y}, alpha);
        b.on_draw({x, y}, alpha);
    }

    gl::gl_vertex_array<gl::gl_vertex_v2f>* vertices_ = nullptr;
    float alpha_ = 1.0f;

private:
    button& status_button(int32_t style)
    {
        if (!button_ || button_->style() != style) {
            button_ = std::make_unique<button>("", invalid_id);
            button_->apply_style(style);
        }
        return *button_;
    }

    label& owner_;
    std::vector<label_line>& lines_;
    font::text_image& placeholder_image_;
    std::unique_ptr<button> button_;
};

} // namespace label_draw_parts

void label::init_vertex_buffer()
{
    if (!vertices_)
        vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(true);
    vertices_->resize(8, GL_STREAM_DRAW);
}

void label::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    if (!vertices_)
        return;
    const bool framed = style_ == style_error || style_ == style_warning || style_ == style_button_clip;
    const bool edit_box = editable_ && editing_;
    if (!(style_ == style_search_field || (framed && !edit_box) || edit_box))
        return;
    gl::gl_vertex_v2f* v = vertices_->map_buffer();
    if (!v)
        return;
    const float x = float(origin.x), y = float(origin.y);
    auto quad = [v](int first, float left, float top, float right, float bottom) {
        v[first + 0] = {left, top};
        v[first + 1] = {left, bottom};
        v[first + 2] = {right, top};
        v[first + 3] = {right, bottom};
    };
    if (style_ == style_search_field || (framed && !edit_box)) {
        const float w = float(size_.x), h = float(size_.y);
        quad(0, x, y, x + w, y + h);
        quad(4, x + 1, y + 1, x + w - 1, y + h - 1);
        add_cached_point(0, {0, 4});
        add_cached_point(1, {4, 4});
    } else {
        const point grown = size();
        quad(0, x, y, x + float(grown.x), y + float(grown.y));
        add_cached_point(0, {0, 4});
    }
    vertices_->unmap_buffer();
}

void label::on_draw(point origin, float alpha)
{
    gl::label_view view;
    view.style_id = style_;
    view.text = label_;
    view.text_shown = skinless_;
    const point shown = size();
    view.width = shown.x;
    view.height = shown.y;
    view.text_extent_width = label_size_.x;
    view.text_extent_height = label_size_.y;
    view.auto_colour = auto_color_;
    view.foreground = foreground_color_;
    view.default_text_colour = auto_text_color_;
    view.text_colour = text_color_;
    view.workspace = zoomable_;
    view.horizontal_alignment = alignment_.x;
    view.vertical_alignment = alignment_.y;
    view.editable = editable_;
    view.editing = editing_;
    for (const label_line& line : label_text_lines_)
        view.lines.push_back({line.label_string_, line.width});
    view.caret_index = static_cast<size_t>(caret_pos_);
    view.anchor_index = static_cast<size_t>(anchor_pos_);
    view.blink_counter = blink_counter_;
    view.text_mode = text_mode_;
    view.placeholder = placeholder_text_;
    view.vertices = vertices_.get();

    label_draw_parts::painter paint(*this, label_text_lines_, label_image_);
    paint.vertices_ = vertices_.get();
    paint.alpha_ = alpha;
    if (style_ == style_search_field) {
        // The search field sets its grey as the text colour before the text is drawn.
        const double grey = search_hover_part_ == 3 ? 0.55 : 0.4;
        text_color_ = {grey, grey, grey, 1};
        auto_text_color_ = false;
        view.default_text_colour = false;
        view.text_colour = text_color_;
    }
    gl::draw_label(view, paint, origin.x, origin.y, alpha);
    blink_counter_ = view.blink_counter;
}

} // namespace vesk::vglui
