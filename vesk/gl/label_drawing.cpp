#include "vesk/gl/label_drawing.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::gl {
namespace label_drawing_detail {

constexpr int32_t style_black_border = 15;
constexpr int32_t style_red = 16;
constexpr int32_t style_orange_border = 18;
constexpr int32_t style_plain = 46;
constexpr int32_t style_search_field = 180;

void draw_strip(gl_vertex_array<gl_vertex_v2f>* vertices, uint32_t first)
{
    if (vertices)
        vertices->draw_arrays(GL_TRIANGLE_STRIP, first, 4);
}

// The x offset of a line of width line_width in a box of width box_width.
int32_t line_offset(int32_t alignment, int32_t box_width, int32_t line_width, bool editing)
{
    switch (alignment) {
    case label_view::align_start: return 4;
    case label_view::align_end: return std::max(box_width - line_width, 4);
    default:
        if (editing)
            return static_cast<int32_t>(box_width * 0.5 - line_width / 2.0);
        return std::max(box_width / 2 - line_width / 2, 4);
    }
}

int32_t vertical_offset(const label_view& view, int32_t line_height)
{
    if (view.vertical_alignment != label_view::align_centre)
        return 2;
    const int32_t offset = (view.height - static_cast<int32_t>(view.lines.size()) * line_height) / 2;
    return std::max(offset, 0);
}

void draw_lines(const label_view& view, label_painter& painter, int32_t x, int32_t y, int32_t box_width,
                int32_t line_height, bool editing)
{
    const int32_t y_offset = vertical_offset(view, line_height);
    for (size_t i = 0; i < view.lines.size(); ++i) {
        const int32_t offset = line_offset(view.horizontal_alignment, box_width, view.lines[i].width, editing);
        painter.draw_line(i, x + offset, y + y_offset + static_cast<int32_t>(i + 1) * line_height, editing);
    }
}

void draw_editing(label_view& view, label_painter& painter, int32_t x, int32_t y, float alpha, int32_t line_height)
{
    scissor_state* scissor = scissor_state::instance();
    scissor_rectangle saved;
    bool saved_enabled = false;
    scissor->get(saved, saved_enabled);
    scissor->set_enabled(false);

    if (view.style_id == style_search_field) {
        painter.draw_search_field(x, y, alpha);
    } else {
        painter.set_colour({1, 1, 1, 1}, 4, alpha, 1);
        draw_strip(view.vertices, 0);
    }
    ++view.blink_counter;

    size_t caret_line = 0, caret_column = 0, anchor_line = 0, anchor_column = 0;
    painter.index_to_line_column(view.caret_index, caret_line, caret_column);
    painter.index_to_line_column(view.anchor_index, anchor_line, anchor_column);
    const bool has_selection = caret_line != anchor_line || caret_column != anchor_column;
    float caret_alpha = alpha, brightness = 0.5f;
    label_caret_appearance(view.blink_counter, has_selection, alpha, caret_alpha, brightness);
    painter.set_interface_colour(3, caret_alpha, brightness);

    size_t start_line = caret_line, start_column = caret_column, end_line = anchor_line, end_column = anchor_column;
    if (anchor_line < caret_line || (anchor_line == caret_line && anchor_column < caret_column)) {
        std::swap(start_line, end_line);
        std::swap(start_column, end_column);
    }
    gl_vertex_array<gl_vertex_v2f> quad(false);
    for (size_t line = start_line; line <= end_line && line < view.lines.size(); ++line) {
        const label_quad q =
            label_selection_quad(view, painter, x, y, line, start_line, start_column, end_line, end_column);
        quad.resize(4, GL_STREAM_DRAW);
        if (gl_vertex_v2f* v = quad.map_buffer()) {
            const auto left = static_cast<float>(q.x), top = static_cast<float>(q.y);
            const auto right = static_cast<float>(q.x + q.width), bottom = static_cast<float>(q.y + q.height);
            v[0] = {left, top};
            v[1] = {left, bottom};
            v[2] = {right, top};
            v[3] = {right, bottom};
            quad.unmap_buffer();
            quad.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    const label_colour saved_text_colour = painter.text_colour();
    painter.set_text_colour({0, 0, 0, 1});
    if (view.text_shown) {
        const int32_t box_width = std::max(view.width, view.text_extent_width + 8);
        draw_lines(view, painter, x, y, box_width, line_height, true);
    }
    painter.set_text_colour(saved_text_colour);
    scissor->set_enabled(saved_enabled);
}

void draw_background(label_view& view, label_painter& painter, int32_t x, int32_t y, float alpha)
{
    const int32_t style = view.style_id;
    if (style == style_black_border || style == style_red || style == style_orange_border) {
        if (style == style_red) {
            engine::instance()->set_color(0.9f, 0, 0, alpha);
            painter.set_program_parameters(4, 1, false);
        } else {
            painter.set_colour(style == style_black_border ? label_colour{0, 0, 0, 1} : label_colour{0.89, 0.65, 0, 1},
                               4, alpha, 1);
        }
        draw_strip(view.vertices, 0);
        const float brightness = view.text_mode == 1 ? 1.0f : 0.6f;
        if (view.auto_colour) {
            const label_colour c = painter.interface_colour();
            const double dim = brightness * (view.text_mode == 1 ? 1.0 : 0.55);
            engine::instance()->set_color(static_cast<float>(c[0] * dim), static_cast<float>(c[1] * dim),
                                          static_cast<float>(c[2] * dim), alpha);
            painter.set_program_parameters(4, brightness, false);
        } else {
            painter.set_colour(view.foreground, 3, alpha, brightness);
        }
        draw_strip(view.vertices, 4);
    } else if (style == style_search_field) {
        painter.draw_search_field(x, y, alpha);
    } else if (style != style_plain) {
        if (view.auto_colour)
            painter.set_interface_colour(0, alpha, 1);
        else
            painter.set_colour(view.foreground, 1, alpha, 1);
        painter.draw_skin(style, x, y, view.width, view.height);
    }
    if (style == style_red || style == style_orange_border) {
        int32_t button_width = 0, button_height = 0;
        painter.button_size(style, button_width, button_height);
        painter.draw_button(style, x + view.width - button_width - 5, y + view.height / 2 - button_height / 2, alpha);
    }
}

void draw_view_text(label_view& view, label_painter& painter, int32_t x, int32_t y, int32_t line_height)
{
    scissor_state* scissor = scissor_state::instance();
    scissor_rectangle saved_rectangle;
    bool saved_enabled = false;
    scissor->get(saved_rectangle, saved_enabled);
    int32_t window_width = 0, window_height = 0;
    painter.window_size(window_width, window_height);
    std::array<int32_t, 4> saved = {saved_rectangle.x, saved_rectangle.y, saved_rectangle.width,
                                    saved_rectangle.height};
    if (!saved_enabled)
        saved = {0, 0, window_width, window_height};
    if (view.width > 0 && view.height > 0) {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        painter.map_to_window(x, y, view.workspace, left, top);
        painter.map_to_window(x + view.width, y + view.height, view.workspace, right, bottom);
        std::array<int32_t, 4> clip{};
        if (label_clip_rectangle(saved, window_height, left, top, right, bottom, clip)) {
            scissor->set(clip[0], clip[1], clip[2], clip[3]);
            scissor->set_enabled(true);
        }
    }

    const label_colour saved_text_colour = painter.text_colour();
    if (!view.default_text_colour)
        painter.set_text_colour(view.text_colour);
    if (view.text_mode == 1 && view.text.empty()) {
        const int32_t text_width = painter.placeholder_width();
        int32_t offset = 4;
        if (view.horizontal_alignment == label_view::align_centre)
            offset = std::max(view.width / 2 - text_width / 2, 4);
        else if (view.horizontal_alignment == label_view::align_end)
            offset = std::max(view.width - text_width, 4);
        painter.draw_placeholder(x + offset, y + vertical_offset(view, line_height) + line_height);
    } else {
        draw_lines(view, painter, x, y, view.width, line_height, false);
    }
    painter.set_text_colour(saved_text_colour);
    scissor->set(saved[0], saved[1], saved[2], saved[3]);
    scissor->set_enabled(saved_enabled);
}

} // namespace label_drawing_detail

void label_caret_appearance(int32_t blink_counter, bool has_selection, float alpha, float& caret_alpha,
                            float& brightness)
{
    if (!has_selection) {
        caret_alpha = (blink_counter % 60) < 30 ? alpha : 0.0f;
        brightness = 0.5f;
        return;
    }
    caret_alpha = alpha;
    brightness = static_cast<float>((std::sin(blink_counter / 15.0) * 0.25 + 0.5) * 0.4 + 0.6);
}

label_quad label_selection_quad(const label_view& view, label_painter& painter, int32_t x, int32_t y, size_t line,
                                size_t start_line, size_t start_column, size_t end_line, size_t end_column)
{
    const int32_t line_height = painter.line_height();
    const int32_t box_width = std::max(view.width, view.text_extent_width + 8);
    const int32_t line_width = line < view.lines.size() ? view.lines[line].width : 0;
    const size_t length = line < view.lines.size() ? view.lines[line].label_string_.size() : 0;
    int32_t line_x = x;
    switch (view.horizontal_alignment) {
    case label_view::align_start: line_x += 4; break;
    case label_view::align_end: line_x += std::max(box_width - line_width, 4); break;
    default: line_x += box_width / 2 - line_width / 2; break;
    }
    int32_t line_y = y + 1 + static_cast<int32_t>(line) * line_height;
    if (view.vertical_alignment == label_view::align_centre) {
        const auto count = static_cast<int32_t>(view.lines.size());
        const auto offset = static_cast<int32_t>((view.height - count * (line_height + 2)) * 0.5);
        if (offset >= 0 && static_cast<int32_t>(line) * line_height + 1 + (line_height + 2) + offset <= view.height)
            line_y += offset - 1;
    }
    const size_t first = std::min(line == start_line ? start_column : 0, length);
    const size_t last = std::min(line == end_line ? end_column : length, length);
    const int32_t x1 = line_x + painter.text_width(line, 0, first);
    int32_t width = last > first ? painter.text_width(line, first, last) : 0;
    if (width == 0)
        width = 1;
    return {x1, line_y, width, line_height + 2};
}

bool label_clip_rectangle(const std::array<int32_t, 4>& saved, int32_t window_height, int32_t left, int32_t top,
                          int32_t right, int32_t bottom, std::array<int32_t, 4>& clip)
{
    const int32_t clip_left = std::max(saved[0], left);
    const int32_t clip_bottom = std::max(saved[1], window_height - bottom);
    const int32_t clip_right = std::min(saved[0] + saved[2], right);
    const int32_t clip_top = std::min(saved[1] + saved[3], window_height - top);
    if (clip_right <= clip_left || clip_top <= clip_bottom)
        return false;
    clip = {clip_left, clip_bottom, clip_right - clip_left, clip_top - clip_bottom};
    return true;
}

void draw_label(label_view& view, label_painter& painter, int32_t x, int32_t y, float alpha)
{
    engine::instance()->push_debug_group("label::on_draw()");
    const int32_t line_height = painter.line_height();
    if (view.editable && view.editing) {
        label_drawing_detail::draw_editing(view, painter, x, y, alpha, line_height);
    } else {
        label_drawing_detail::draw_background(view, painter, x, y, alpha);
        if (view.text_shown)
            label_drawing_detail::draw_view_text(view, painter, x, y, line_height);
    }
    engine::instance()->pop_debug_group();
}

} // namespace vesk::gl
