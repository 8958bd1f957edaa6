// Tree graph minimap: the scaled canvas with its boxes and the graph's view, and moving that view.

#include "vesk/gl/ui/vglui/tree_graph_minimap.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/tree_graph.h"

#include <algorithm>

namespace vesk::vglui {

tree_graph_minimap::tree_graph_minimap(std::string name, int32_t id, tree_graph* graph)
    : container(std::move(name), id, true, false, true), graph_(graph)
{
}

tree_graph_minimap::~tree_graph_minimap() = default;

void tree_graph_minimap::draw_children(point origin, float alpha)
{
    item_host& h = host();
    gl::engine* e = gl::engine::instance();
    const float x = float(origin.x);
    const float y = float(origin.y);
    const point extent = size();
    const double w = extent.x;
    const double ht = extent.y;

    h.set_color(h.color_factors(0), 3, alpha, 1.0f);
    e->set_color(0.2f, 0.2f, 0.2f, alpha * 0.5f);
    e->draw_filled_rectangle(x, y, float(w), float(ht));

    if (graph_ && graph_->canvas_width() > 0 && graph_->canvas_height() > 0) {
        const double cw = graph_->canvas_width();
        const double ch = graph_->canvas_height();
        for (const tree_graph_box& box : graph_->boxes()) {
            const int32_t bx = int32_t(box.x / cw * w);
            const int32_t by = int32_t(ht * (box.y / ch));
            const int32_t bw = int32_t(box.width / cw * w);
            const int32_t bh = int32_t(ht * (box.height / ch));
            if (box.selected)
                e->set_color(0.8f, 0.0f, 0.0f, alpha);
            else
                e->set_color(0.8f, 0.8f, 0.8f, alpha);
            e->draw_filled_rectangle(x + bx + 1, y + by - 1, float(bw + 1), float(bh + 1));
        }

        const double z = graph_->zoom_ratio();
        const point view = graph_->size();
        const point scroll = graph_->scroll();
        const double u = (1.0 - z) * view.x / 2.0 + scroll.x;
        const double v = (1.0 - z) * view.y / 2.0 + scroll.y;
        const int32_t left = int32_t(std::max(u / cw * w, 1.0));
        const int32_t top = int32_t(std::max(ht * (v / ch), 1.0));
        const int32_t width = int32_t(std::min(view.x * z / cw * w, w - left));
        const int32_t height = int32_t(std::min(ht * (view.y * z / ch), ht - top));
        e->set_color(0.5f, 0.5f, 0.5f, alpha * 0.5f);
        e->draw_filled_rectangle(x + left + 1, y + top - 1, float(width), float(height));
    }

    {
        gl::state_keeper keep_width(gl::graphic_state::line_width);
        e->set_line_width(1.0f);
        e->set_color(1.0f, 1.0f, 1.0f, alpha);
        e->draw_rectangle(x + 1, y + 1, float(w - 2), float(ht - 2));
    }
    container::draw_children(origin, alpha);
}

bool tree_graph_minimap::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.state != mouse_state::press && mouse.state != mouse_state::drag &&
        mouse.state != mouse_state::double_click)
        return false;
    const point extent = size();
    if (!graph_ || extent.x <= 0 || extent.y <= 0)
        return false;
    const point view = graph_->size();
    const double lx = mouse.local_position.x;
    const double ly = mouse.local_position.y;
    // The canvas point under the pointer comes to the centre of the graph's view.
    graph_->set_scroll({int32_t(graph_->canvas_width() * (lx / extent.x) - int32_t(view.x / 2)),
                        int32_t(graph_->canvas_height() * (ly / extent.y) - int32_t(view.y / 2))});
    event moved;
    moved.type = type_tree_graph_minimap;
    moved.event_type = event_value_changed;
    moved.id = id_;
    moved.string_id = string_id_;
    send_event(std::move(moved));
    used_ = true;
    return true;
}

} // namespace vesk::vglui
