#include "vesk/gl/ui/vglui/multipreview_widget.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/ui/vglui/widget_gl.h"

#include <GL/glew.h>

#include <string>

namespace vesk::vglui {

multipreview_widget::multipreview_widget(std::string name, int32_t id, int32_t preview_id, bool visible,
                                         bool bar_visible, bool fixed)
    : widget(std::move(name), id, visible, bar_visible, fixed), preview_id_(preview_id)
{
    set_layout(layout_grid);
    compute_size();
    set_resizable(true);
    set_item_spacing(2);
}

void multipreview_widget::set_preview_size(int32_t width, int32_t height)
{
    preview_width_ = width;
    preview_height_ = height;
}

widget_gl* multipreview_widget::preview(int32_t index) const
{
    return dynamic_cast<widget_gl*>(item_at(index));
}

void multipreview_widget::set_preview_count(int32_t count)
{
    const int32_t n = item_count();
    if (count < 0 || count == n)
        return;
    lock_size();
    if (count < n) {
        const std::vector<item*> cells = items();
        for (int32_t i = count; i < n; ++i)
            remove_item(cells[size_t(i)], true);
    }
    while (item_count() < count) {
        auto* cell = new widget_gl("", preview_id_, true, false, true);
        cell->set_size(preview_width_, preview_height_);
        insert_item(cell);
    }
    unlock_size(true);
}

void multipreview_widget::draw_preview(const gl::texture_rectangle& texture, point resolution, const std::string& name,
                                       int32_t source_id, int32_t index, bool selected)
{
    if (index < 0 || index >= item_count())
        return;
    widget_gl* cell = preview(index);
    if (!cell)
        return;
    cell->set_string_id(std::to_string(source_id));
    if (cell->size() != point{preview_width_, preview_height_})
        cell->set_size(preview_width_, preview_height_);

    // Only a cell that overlaps the visible part is rendered again; the others keep their last picture.
    const int32_t extent_y = height();
    const int32_t scroll = -static_cast<int32_t>(vertical_scroll() * double(content_size().y - extent_y));
    const int32_t top = cell->position().y;
    const int32_t bottom = top + cell->height();
    if (top > extent_y - scroll || bottom < -scroll)
        return;

    const std::string resolution_text = std::to_string(resolution.x) + "x" + std::to_string(resolution.y);
    gl::engine* engine = gl::engine::instance();
    engine->set_color(1, 1, 1, 1);
    bool started = false;
    {
        // The cell is cleared to opaque black; the caller's clear colour comes back afterwards.
        gl::state_keeper keep_clear_colour(gl::graphic_state::clear_color);
        engine->set_clear_color(0, 0, 0, 1);
        started = cell->start_rendering(false);
    }
    if (!started)
        return;

    if (texture.is_valid() && texture.width() > 0 && texture.height() > 0) {
        gl::texture_rectangle picture = texture;
        const float tw = float(texture.width());
        const float th = float(texture.height());
        if (th < tw) {
            const float r = th / tw;
            picture.draw(0.0f, 0.5f - r / 2.0f, 1.0f, r, true);
        } else {
            const float r = tw / th;
            picture.draw(0.5f - r / 2.0f, 0.0f, r, 1.0f, true);
        }
    }

    const float w = float(preview_width_);
    const float h = float(preview_height_);
    engine->push_ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f);
    {
        // The captions are added onto the picture; the caller's blending comes back afterwards.
        gl::state_keeper keep_blend(gl::graphic_state::blend);
        gl::state_keeper keep_blend_source(gl::graphic_state::blend_src);
        gl::state_keeper keep_blend_destination(gl::graphic_state::blend_dst);
        engine->set_blend(true);
        glBlendFunc(GL_ONE, GL_ONE);
        const font::font_description font{text_font, text_size};
        font::font_manager* fonts = font::font_manager::instance();
        if (show_name_)
            fonts->render_text(name, text_inset, text_inset, font, font::font_manager::left_top);
        if (show_resolution_)
            fonts->render_text(resolution_text, preview_width_ - text_inset, preview_height_ - text_inset, font,
                               font::font_manager::right_bottom);
    }
    engine->pop_ortho();

    // The frame lies inside the cell: each line's centre is half its width in from the edge.
    {
        gl::state_keeper keep_line_width(gl::graphic_state::line_width);
        const float width_now = selected ? 2.0f : 1.0f;
        if (selected)
            engine->set_color(1, 0, 0, 1);
        engine->set_line_width(width_now);
        const float cw = float(cell->canvas_size().x);
        const float ch = float(cell->canvas_size().y);
        const float inset = width_now / 2.0f;
        engine->draw_line(0.0f, inset, cw, inset);
        engine->draw_line(0.0f, ch - inset, cw, ch - inset);
        engine->draw_line(inset, 0.0f, inset, ch);
        engine->draw_line(cw - inset, 0.0f, cw - inset, ch);
    }
    engine->set_color(1, 1, 1, 1);

    cell->stop_rendering();
}

} // namespace vesk::vglui
