// Tree graph drawing: the box records' size and look, the background, the dotted grid, the links, the
// boxes, the preview box, the link being dragged and the rubber band, inside the zoom transform.

#include "vesk/gl/ui/vglui/tree_graph.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/splines/curve_interface.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/tree_graph_curve.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::vglui {

namespace tree_graph_draw_detail {

const font::font_description& title_font()
{
    static const font::font_description font("default_font", 11);
    return font;
}

// The interface's colour with a drawing mode of the UI program (3 plain colour scaled by the colour
// brightness, 4 plain colour, 2 texture), the alpha and the intensity.
void set_mode(int32_t mode, float alpha, float intensity)
{
    item_host& h = host();
    h.set_color(h.color_factors(0), mode, alpha, intensity);
}

void set_grey(double grey, float alpha)
{
    gl::engine::instance()->set_color(float(grey), float(grey), float(grey), alpha);
}

// The interface's UI zoom times its system zoom (1 without the interface).
double slot_zoom()
{
    if (auto* ui = dynamic_cast<vglui_interface*>(&host()))
        return double(ui->zoom()) * double(ui->scale());
    return 1.0;
}

tree_graph_colour colour_of(const tree_graph_colours& colours, const std::string& type)
{
    auto found = colours.find(type);
    return found != colours.end() ? found->second : tree_graph_colour{0.6, 0.6, 0.6};
}

void draw_curve(const tree_graph_curve& curve, const tree_graph_colour& colour, double width, double alpha)
{
    gl::splines::curve_interface<2> line;
    gl::splines::control_point<2> start;
    start.position = {curve.p0()[0], curve.p0()[1]};
    start.ease_out = {curve.p1()[0], curve.p1()[1]};
    start.ease_in = start.position;
    gl::splines::control_point<2> end;
    end.position = {curve.p3()[0], curve.p3()[1]};
    end.ease_in = {curve.p2()[0], curve.p2()[1]};
    end.ease_out = end.position;
    line.control_points = {start, end};
    line.draw(colour[0], colour[1], colour[2], width, false, false, alpha, 1.0);
}

} // namespace tree_graph_draw_detail

// --- Box records ------------------------------------------------------------------------------------------

tree_graph_box::tree_graph_box()
{
    compute_size();
}

void tree_graph_box::compute_size()
{
    const int32_t title_width =
        font::font_manager::instance()->get_text_width(title, tree_graph_draw_detail::title_font());
    auto visible_count = [](const std::vector<tree_graph_slot>& slots) {
        return int32_t(std::count_if(slots.begin(), slots.end(), [](const tree_graph_slot& s) { return s.visible; }));
    };
    width = std::max({title_width + 8, 88, 20 * visible_count(inputs) - 8, 20 * visible_count(outputs) - 8});
    height = thumbnail.is_valid() ? width : 28;
}

void tree_graph_box::set_inputs(const std::vector<tree_graph_slot>& slots)
{
    inputs = slots;
    for (tree_graph_slot& slot : inputs) {
        slot.kind = tree_graph_input;
        slot.box_id = id;
    }
    compute_size();
}

void tree_graph_box::set_outputs(const std::vector<tree_graph_slot>& slots)
{
    outputs = slots;
    for (tree_graph_slot& slot : outputs) {
        slot.kind = tree_graph_output;
        slot.box_id = id;
    }
    compute_size();
}

void tree_graph_box::draw(point position, float alpha, const tree_graph_colours& colours, double zoom_ratio)
{
    namespace d = tree_graph_draw_detail;
    gl::engine* e = gl::engine::instance();
    const float X = float(position.x);
    const float Y = float(position.y);
    const float w = float(width);
    const float h = float(height);
    const float b = active ? alpha : alpha * 0.25f;
    d::set_mode(3, b, 1.0f);

    d::set_grey(selected ? 1.0 : (hovered ? 0.75 : 0.2), b);
    e->draw_filled_rectangle(X, Y, w, h);

    const double k = hovered ? 1.2 : 1.0;
    d::set_grey(0.13333334 * k, b);
    e->draw_filled_rectangle(X + 2, Y + 2, w - 4, h - 4);
    d::set_grey(0.4 * k, b);
    e->draw_filled_rectangle(X + 2, Y + 2, w - 4, 6);
    e->draw_filled_rectangle(X + 2, Y + h - 8, w - 4, 6);

    if (thumbnail.is_valid()) {
        d::set_mode(2, b, float(k));
        e->set_color(1, 1, 1, b);
        thumbnail.set_flipped(true);
        float area_x = X + 2;
        float area_y = Y + 22;
        float area_w = w - 4;
        float area_h = h - 30;
        if (thumbnail.height() > 0 && area_h > 0) {
            const float ratio = float(thumbnail.width()) / float(thumbnail.height());
            if (area_w / area_h > ratio) {
                const float drawn = area_h * ratio;
                area_x += (area_w - drawn) / 2;
                area_w = drawn;
            } else {
                const float drawn = area_w / ratio;
                area_y += (area_h - drawn) / 2;
                area_h = drawn;
            }
        }
        thumbnail.draw(area_x, area_y, area_w, area_h, false, false, false);
        d::set_mode(3, b, float(k));
    }

    {
        gl::state_keeper keep_smooth(gl::graphic_state::point_smooth);
        gl::state_keeper keep_size(gl::graphic_state::point_size);
        e->set_point_smooth(true);
        const double factor = d::slot_zoom() / zoom_ratio;
        auto draw_slots = [&](const std::vector<tree_graph_slot>& slots, float slot_y) {
            int32_t n = 0;
            for (const tree_graph_slot& slot : slots) {
                if (!slot.visible)
                    continue;
                const float sx = X + 7 + 20 * n;
                const tree_graph_colour c = d::colour_of(colours, slot.type);
                e->set_color(float(c[0]), float(c[1]), float(c[2]), b);
                e->set_point_size(float((slot.highlighted ? 12 : 10) * factor));
                e->draw_point(sx, slot_y);
                if (slot.multiple) {
                    e->set_color(0.05f, 0.05f, 0.05f, b);
                    e->set_point_size(float((slot.highlighted ? 9 : 7) * factor));
                    e->draw_point(sx, slot_y);
                }
                ++n;
            }
        };
        draw_slots(inputs, Y + 2);
        draw_slots(outputs, Y + h - 2);
    }

    const int32_t font_height = font::font_manager::instance()->get_font_height(d::title_font());
    host().draw_text(title_image, position.x + 4, position.y + 14 + font_height / 2, title, b, d::title_font(), true);

    if (crossed) {
        d::set_mode(3, b, 1.0f);
        e->set_color(1, 0, 0, 0.8f * b);
        e->draw_line(X + 2, Y + 6, X + w - 2, Y + h - 6);
        e->draw_line(X + 2, Y + h - 6, X + w - 2, Y + 6);
    }
    e->set_line_smooth(false);
}

// --- The graph --------------------------------------------------------------------------------------------

void tree_graph::draw_links(point offset, float alpha)
{
    namespace d = tree_graph_draw_detail;
    d::set_mode(3, alpha, 1.0f);
    for (const tree_graph_link& link : links_) {
        if (!link.visible)
            continue;
        const tree_graph_curve curve(slot_anchor(tree_graph_output, link.from_box, link.from_slot) + offset,
                                     slot_anchor(tree_graph_input, link.to_box, link.to_slot) + offset);
        tree_graph_colour base{alpha, alpha, alpha};
        if (const tree_graph_slot* source = find_slot(link.from_box, link.from_slot))
            base = d::colour_of(type_colours_, source->type);
        if (link.insert_highlight)
            d::draw_curve(curve, {base[0] + 0.2, base[1] + 0.2, base[2] + 0.2}, 2.0, alpha);
        else if (link.selected)
            d::draw_curve(curve, {alpha, alpha, alpha}, 2.0, alpha);
        else
            d::draw_curve(curve, base, 2.0 / zoom_ratio_, alpha);
    }
}

void tree_graph::draw_grid(int32_t x, int32_t y, float alpha)
{
    gl::engine* e = gl::engine::instance();
    uint16_t saved_pattern = 0xffff;
    e->get_line_stipple_pattern(saved_pattern);
    gl::state_keeper keep_stipple(gl::graphic_state::line_stipple);
    e->line_stipple(1, 0x0101);
    e->set_line_stipple(true);
    host().set_color({0.8, 0.8, 0.8, 1.0}, 4, 0.2f * alpha, 1.0f);

    const point extent = size();
    const double z = zoom_ratio_;
    const int32_t sx = int32_t(grid_cell_width_ / z);
    const int32_t sy = int32_t(grid_cell_height_ / z);
    int64_t start_x = int64_t(scroll_x_ / grid_cell_width_) * grid_cell_width_ - grid_cell_width_ - scroll_x_;
    int64_t start_y = int64_t(scroll_y_ / grid_cell_height_) * grid_cell_height_ - grid_cell_height_ - scroll_y_;
    if (z > min_zoom_ratio) {
        const double hx = (start_x + x) / z + (x + extent.x / 2) * (1.0 - 1.0 / z) - x;
        start_x = int64_t(hx - (std::floor(hx / sx) * sx + sx));
        const double hy = (start_y + y) / z + (y + extent.y / 2) * (1.0 - 1.0 / z) - y;
        start_y = int64_t(hy - (std::floor(hy / sy) * sy + sy));
    }
    std::vector<gl::gl_vertex_v2f> lines;
    for (int64_t cx = start_x; cx < sx + extent.x; cx += sx) {
        for (int64_t cy = start_y; cy < sy + extent.y; cy += sy) {
            const float left = float(x + cx);
            const float top = float(y + cy);
            lines.push_back({left, top});
            lines.push_back({left + float(extent.x), top});
            lines.push_back({left, top});
            lines.push_back({left, top + float(extent.y)});
        }
    }
    gl::GFX::draw_vertex_array(lines, GL_LINES);
    e->line_stipple(1, saved_pattern);
}

void tree_graph::draw_children(point origin, float alpha)
{
    namespace d = tree_graph_draw_detail;
    gl::engine* e = gl::engine::instance();
    item_host& h = host();
    const point extent = size();
    const float opacity = h.widget_opacity();

    h.set_color({0.2, 0.2, 0.2, 1.0}, 4, alpha * opacity, 1.0f);
    e->draw_filled_rectangle(float(origin.x), float(origin.y), float(extent.x), float(extent.y));

    const double z = zoom_ratio_;
    if (is_grid_rendered_ && int32_t(grid_cell_width_ / z) > 54 && int32_t(grid_cell_height_ / z) > 11)
        draw_grid(origin.x, origin.y, alpha);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated((1.0 - 1.0 / z) * (origin.x + extent.x / 2), (1.0 - 1.0 / z) * (origin.y + extent.y / 2), 0.0);
    glScaled(1.0 / z, 1.0 / z, 1.0);

    const point offset{origin.x - scroll_x_, origin.y - scroll_y_};
    draw_links(offset, alpha);
    for (tree_graph_box& box : boxes_)
        box.draw({box.x + offset.x, box.y + offset.y}, alpha, type_colours_, z);
    if (preview_box_.active)
        preview_box_.draw({preview_box_.x + offset.x, preview_box_.y + offset.y}, alpha, type_colours_, z);

    if (link_drag_) {
        d::set_mode(3, alpha, 1.0f);
        const tree_graph_curve curve(point{link_drag_anchor_x_, link_drag_anchor_y_} + offset,
                                     point{link_drag_end_x_, link_drag_end_y_} + offset);
        d::draw_curve(curve, {0.4, 0.4, 0.4}, 2.0, 1.0);
    } else if (rubber_band_armed_ && rubber_band_moved_) {
        d::set_mode(3, alpha * 0.5f, 0.4f);
        const system::key_modifiers_state held = h.key_modifiers();
        const float a = 0.6f * alpha * opacity;
        if (held.ctrl && held.shift)
            e->set_color(0.8f, 0.0f, 0.0f, a);
        else
            e->set_color(0.6f, 0.6f, 0.6f, a);
        gl::state_keeper keep_smooth(gl::graphic_state::line_smooth);
        e->set_line_smooth(true);
        const int32_t left = std::min(rubber_start_x_, rubber_end_x_) + offset.x;
        const int32_t top = std::min(rubber_start_y_, rubber_end_y_) + offset.y;
        e->draw_filled_rectangle(float(left), float(top), float(std::abs(rubber_end_x_ - rubber_start_x_)),
                                 float(std::abs(rubber_end_y_ - rubber_start_y_)));
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    container::draw_children(origin, alpha);
}

} // namespace vesk::vglui
