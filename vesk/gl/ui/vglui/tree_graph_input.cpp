// Tree graph interaction: hover, the mouse buttons (selection, box drags, link drags, the rubber band,
// panning, zooming), drag-and-drop of new elements, and the events that report each action to the owner.

#include "vesk/gl/ui/vglui/tree_graph.h"

#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <algorithm>
#include <cmath>

namespace vesk::vglui {

namespace tree_graph_input_detail {

// Skin pictures shown beside the tooltip while a link is dragged over a slot.
constexpr int32_t icon_can_connect = 69;
constexpr int32_t icon_cannot_connect = 70;
constexpr int32_t auto_scroll_step = 40;
constexpr double wheel_factor = 1.2;
// Event kind of an accepted element dragged over the graph.
constexpr int32_t event_drag_over = 35;

int32_t selected_count(const std::vector<tree_graph_box>& boxes)
{
    return int32_t(std::count_if(boxes.begin(), boxes.end(), [](const tree_graph_box& box) { return box.selected; }));
}

} // namespace tree_graph_input_detail

// --- Events -----------------------------------------------------------------------------------------------

event tree_graph::make_event(int32_t kind, int32_t item_type) const
{
    event value;
    value.type = item_type;
    value.event_type = kind;
    value.id = id_;
    value.string_id = string_id_;
    return value;
}

void tree_graph::send_selection_event(vglui::mouse_state state)
{
    event value = make_event(event_selection_changed, type_tree_graph);
    value.mouse_state = to_code(state);
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
        if (it->selected)
            value.l_value.push_back(it->id);
    for (auto it = links_.rbegin(); it != links_.rend(); ++it)
        if (it->selected)
            value.l_value_ids.push_back(it->id);
    send_event(std::move(value));
}

void tree_graph::send_boxes_moved_event(point delta, vglui::mouse_state state, int32_t insert_box_id, int32_t link_id)
{
    event value = make_event(event_selection_moved, type_tree_graph);
    value.a_data = delta.x;
    value.b_data = delta.y;
    value.c_data = insert_box_id;
    value.d_data = link_id;
    value.mouse_state = to_code(state);
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
        if (it->selected)
            value.l_value.push_back(it->id);
    send_event(std::move(value));
}

void tree_graph::send_box_moved_event(int32_t box_id, bool snapped)
{
    event value = make_event(event_box_selection, type_tree_graph);
    value.l_value = {box_id};
    value.b_value = snapped;
    send_event(std::move(value));
}

void tree_graph::send_box_snap_event(point offset, size_t box_index)
{
    if (box_index >= boxes_.size())
        return;
    event value = make_event(event_box_moved, type_tree_graph);
    value.a_data = offset.x;
    value.b_data = offset.y;
    value.l_value = {boxes_[box_index].id};
    send_event(std::move(value));
}

void tree_graph::send_link_event(const tree_graph_link& removed, const tree_graph_link& created)
{
    event value = make_event(event_connection, type_tree_graph);
    value.l_value = {removed.from_box, removed.from_slot, removed.to_box, removed.to_slot,
                     created.from_box, created.from_slot, created.to_box, created.to_slot};
    send_event(std::move(value));
}

// --- Helpers ----------------------------------------------------------------------------------------------

void tree_graph::clear_hover_flags()
{
    for (tree_graph_box& box : boxes_) {
        box.hovered = false;
        for (tree_graph_slot& slot : box.inputs)
            slot.highlighted = false;
        for (tree_graph_slot& slot : box.outputs)
            slot.highlighted = false;
    }
}

const gl::texture_rectangle& tree_graph::tooltip_icon(int32_t element)
{
    auto found = tooltip_icons_.find(element);
    if (found == tooltip_icons_.end()) {
        const gl::texture_rectangle* picture = host().skin_texture(element, state_free);
        found = tooltip_icons_.emplace(element, picture ? *picture : gl::texture_rectangle(true)).first;
    }
    return found->second;
}

void tree_graph::limit_displacement(const tree_graph_box& box, int32_t& dx, int32_t& dy) const
{
    dx = std::max(dx, -box.start_x);
    dy = std::max(dy, -box.start_y);
    dx = std::min(dx, canvas_width_ - box.width - box.start_x);
    dy = std::min(dy, canvas_height_ - box.height - box.start_y);
}

void tree_graph::request_link(tree_graph_box* box, tree_graph_slot* slot, bool replace)
{
    tree_graph_link created;
    if (box && slot) {
        if (drag_origin_.kind == tree_graph_output) {
            created.from_box = drag_origin_.box_id;
            created.from_slot = drag_origin_.id;
            created.to_box = slot->box_id;
            created.to_slot = slot->id;
        } else {
            created.from_box = slot->box_id;
            created.from_slot = slot->id;
            created.to_box = drag_origin_.box_id;
            created.to_slot = drag_origin_.id;
        }
        if (replace) {
            for (const tree_graph_link& link : links_) {
                const bool replaced =
                    slot->kind == tree_graph_output
                        ? (link.from_box == box->id && link.from_slot == slot->id && link.to_box != created.to_box)
                        : (link.to_box == box->id && link.to_slot == slot->id && link.from_box != created.from_box);
                if (replaced) {
                    picked_link_ = link;
                    break;
                }
            }
        }
    }
    send_link_event(picked_link_, created);
}

// --- Hover ------------------------------------------------------------------------------------------------

void tree_graph::mouse_enter(point local)
{
    const point e = zoomed_point(local);
    container::mouse_enter(e);
    const point p = e + point{scroll_x_, scroll_y_};
    hover_x_ = p.x;
    hover_y_ = p.y;
    clear_hover_flags();
    if (tree_graph_box* box = find_box_at(p, 0)) {
        box->hovered = true;
        set_tooltip(box->tooltip);
    } else {
        set_tooltip(graph_tooltip_);
    }
    set_texture(gl::texture_rectangle(true));
    if (tree_graph_slot* slot = find_slot_at(p)) {
        slot->highlighted = true;
        set_tooltip(slot->type + " " + slot->name);
    }
}

void tree_graph::mouse_leave()
{
    container::mouse_leave();
    clear_hover_flags();
    set_tooltip("");
    set_texture(gl::texture_rectangle(true));
}

// --- Mouse ------------------------------------------------------------------------------------------------

bool tree_graph::mouse_event(const vglui::mouse_event& mouse)
{
    const point p = canvas_point(mouse.local_position);
    bool result = false;
    if (mouse.button == mouse_button::right)
        result = right_button(mouse);
    else if (mouse.button == mouse_button::left)
        result = left_button(mouse, p);
    if (mouse.state == mouse_state::wheel_forward || mouse.state == mouse_state::wheel_backward) {
        zoom_with_wheel(mouse);
        result = true;
    }
    previous_position_ = mouse.position;
    return result;
}

bool tree_graph::right_button(const vglui::mouse_event& mouse)
{
    switch (mouse.state) {
    case mouse_state::press:
    case mouse_state::double_click: right_press_armed_ = true; return false;
    case mouse_state::drag: {
        right_press_armed_ = false;
        // The zoom part of the view transform of two window positions: the canvas follows the pointer.
        const point before = zoomed_point(previous_position_);
        const point now = zoomed_point(mouse.position);
        scroll_x_ += before.x - now.x;
        scroll_y_ += before.y - now.y;
        clamp_scroll();
        send_event(make_event(event_value_changed, 0));
        return false;
    }
    case mouse_state::release:
        if (right_press_armed_) {
            for (tree_graph_box& box : boxes_)
                box.selected = false;
            if (tree_graph_box* box = find_box_at(canvas_point(mouse.local_position), 0)) {
                box->selected = true;
                set_contextual_menu(box->menu);
                send_selection_event(mouse.state);
            } else {
                set_contextual_menu(graph_menu_);
            }
        } else {
            remove_contextual_menu();
        }
        return false;
    default: return false;
    }
}

bool tree_graph::left_button(const vglui::mouse_event& mouse, point p)
{
    switch (mouse.state) {
    case mouse_state::press: {
        box_drag_armed_ = box_drag_moved_ = rubber_band_armed_ = rubber_band_moved_ = link_drag_ = false;
        for (tree_graph_box& box : boxes_) {
            box.start_x = box.x;
            box.start_y = box.y;
        }
        if (tree_graph_slot* slot = find_slot_at(p)) {
            link_drag_ = true;
            picked_link_ = tree_graph_link{};
            drag_origin_ = *slot;
            if (!slot->multiple) {
                for (tree_graph_link& link : links_) {
                    if (!link.visible)
                        continue;
                    const bool uses = slot->kind == tree_graph_output
                                          ? (link.from_box == slot->box_id && link.from_slot == slot->id)
                                          : (link.to_box == slot->box_id && link.to_slot == slot->id);
                    if (!uses)
                        continue;
                    link.visible = false;
                    picked_link_ = link;
                    if (slot->kind == tree_graph_input) {
                        // The link is re-routed from its source: the drag continues from that output.
                        drag_origin_.kind = tree_graph_output;
                        drag_origin_.box_id = link.from_box;
                        drag_origin_.id = link.from_slot;
                    }
                    break;
                }
            }
            const point anchor = slot_anchor(drag_origin_.kind, drag_origin_.box_id, drag_origin_.id);
            link_drag_anchor_x_ = anchor.x;
            link_drag_anchor_y_ = anchor.y;
            link_drag_end_x_ = p.x;
            link_drag_end_y_ = p.y;
            return true;
        }
        if (tree_graph_box* box = find_box_at(p, 0)) {
            if (!mouse.ctrl) {
                if (!box->selected) {
                    clear_selection();
                    box->selected = true;
                    send_selection_event(mouse.state);
                }
                box_drag_armed_ = true;
            } else if (mouse.shift) {
                clear_selection();
                box->selected = true;
                send_selection_event(mouse.state);
            } else {
                box->selected = !box->selected;
                send_selection_event(mouse.state);
                box_drag_armed_ = box->selected;
            }
            if (box_drag_armed_) {
                box_drag_start_x_ = p.x;
                box_drag_start_y_ = p.y;
            }
            return true;
        }
        if (tree_graph_link* link = find_link_at(p)) {
            if (mouse.ctrl && mouse.shift) {
                clear_selection();
                link->selected = true;
            } else if (mouse.ctrl) {
                link->selected = !link->selected;
            } else {
                clear_selection();
                link->selected = true;
            }
            send_selection_event(mouse.state);
            return true;
        }
        if (!mouse.ctrl) {
            clear_selection();
            send_selection_event(mouse.state);
        }
        rubber_start_x_ = rubber_end_x_ = p.x;
        rubber_start_y_ = rubber_end_y_ = p.y;
        rubber_band_armed_ = true;
        return true;
    }
    case mouse_state::double_click:
        if (mouse.ctrl && !mouse.shift) {
            if (tree_graph_box* box = find_box_at(p, 0)) {
                clear_selection();
                box->selected = true;
                send_selection_event(mouse.state);
            }
        }
        return true;
    case mouse_state::drag: left_move(mouse, p); return true;
    case mouse_state::release: left_release(mouse, p); return true;
    default: return false;
    }
}

void tree_graph::auto_scroll(point& e, point& p)
{
    using tree_graph_input_detail::auto_scroll_step;
    const point extent = size();
    const double z = zoom_ratio_;
    const int32_t left = int32_t(extent.x / 2.0 * (1.0 - z));
    const int32_t top = int32_t(extent.y / 2.0 * (1.0 - z));
    const int32_t right = int32_t(extent.x / 2.0 * (1.0 + z));
    const int32_t bottom = int32_t(extent.y / 2.0 * (1.0 + z));
    if (e.x < left)
        scroll_x_ += std::max(e.x - left, -auto_scroll_step);
    if (e.y < top)
        scroll_y_ += std::max(e.y - top, -auto_scroll_step);
    if (e.x > right)
        scroll_x_ += std::min(e.x - right, auto_scroll_step);
    if (e.y > bottom)
        scroll_y_ += std::min(e.y - bottom, auto_scroll_step);
    clamp_scroll();
    p = e + point{scroll_x_, scroll_y_};
}

void tree_graph::left_move(const vglui::mouse_event& mouse, point p)
{
    namespace d = tree_graph_input_detail;
    point e = zoomed_point(mouse.local_position);
    auto_scroll(e, p);

    if (link_drag_) {
        link_drag_end_x_ = p.x;
        link_drag_end_y_ = p.y;
        clear_hover_flags();
        tree_graph_box* box = find_box_at(p, 4);
        tree_graph_slot* slot = find_slot_at(p);
        if (box && slot) {
            set_tooltip(slot->type + " " + slot->name);
            if (auto* ui = dynamic_cast<vglui_interface*>(&host()))
                ui->force_tooltip(true);
            if (can_connect(box, slot, mouse.shift)) {
                box->hovered = true;
                slot->highlighted = true;
                set_texture(tooltip_icon(d::icon_can_connect));
            } else {
                set_texture(tooltip_icon(d::icon_cannot_connect));
            }
        } else if (box) {
            if (tree_graph_slot* free_slot = find_free_slot(box, mouse.shift)) {
                box->hovered = true;
                free_slot->highlighted = true;
            }
        }
    } else if (box_drag_armed_) {
        box_drag_moved_ = true;
        int32_t dx = p.x - box_drag_start_x_;
        int32_t dy = p.y - box_drag_start_y_;
        for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
            if (it->selected)
                limit_displacement(*it, dx, dy);
        for (tree_graph_box& box : boxes_) {
            if (!box.selected)
                continue;
            if (is_snap_to_grid_enabled_) {
                double x = box.start_x + dx;
                double y = box.start_y + dy;
                box.snapped = snap_position(x, y, {box.width, box.height});
                box.x = int32_t(x);
                box.y = int32_t(y);
            } else {
                box.x = box.start_x + dx;
                box.y = box.start_y + dy;
                box.snapped = false;
            }
        }
        for (tree_graph_link& link : links_)
            link.insert_highlight = false;
        if (d::selected_count(boxes_) == 1 && !mouse.ctrl && mouse.shift) {
            auto selected =
                std::find_if(boxes_.begin(), boxes_.end(), [](const tree_graph_box& b) { return b.selected; });
            if (tree_graph_link* link = find_link_under_box(&*selected))
                link->insert_highlight = true;
        }
        send_boxes_moved_event({dx, dy}, mouse_state::drag, -1, -1);
    } else if (rubber_band_armed_) {
        rubber_band_moved_ = true;
        rubber_end_x_ = p.x;
        rubber_end_y_ = p.y;
    }
}

void tree_graph::left_release(const vglui::mouse_event& mouse, point p)
{
    namespace d = tree_graph_input_detail;
    if (link_drag_) {
        clear_hover_flags();
        tree_graph_box* target = find_box_at(p, 4);
        if (target && target->selected && mouse.shift) {
            // One link per selected box, in list order. Indices: request_link does not touch the list.
            for (tree_graph_box& box : boxes_)
                if (box.selected)
                    request_link(&box, find_free_slot(&box, true), true);
        } else {
            tree_graph_slot* slot = target ? find_slot_at(p) : nullptr;
            if (target && !slot)
                slot = find_free_slot(target, mouse.shift);
            if (slot && !can_connect(target, slot, mouse.shift))
                slot = nullptr;
            request_link(target, slot, mouse.shift);
        }
    } else if (box_drag_armed_ && box_drag_moved_) {
        int32_t dx = p.x - box_drag_start_x_;
        int32_t dy = p.y - box_drag_start_y_;
        for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
            if (!it->selected)
                continue;
            if (is_snap_to_grid_enabled_ && it->snapped) {
                dx = it->x - it->start_x;
                dy = it->y - it->start_y;
                send_box_moved_event(it->id, true);
            } else {
                send_box_moved_event(it->id, false);
            }
            limit_displacement(*it, dx, dy);
        }
        for (tree_graph_link& link : links_)
            link.insert_highlight = false;
        int32_t insert_box = -1;
        int32_t insert_link = -1;
        if (d::selected_count(boxes_) == 1 && !mouse.ctrl && mouse.shift) {
            auto selected =
                std::find_if(boxes_.begin(), boxes_.end(), [](const tree_graph_box& b) { return b.selected; });
            if (tree_graph_link* link = find_link_under_box(&*selected)) {
                insert_box = selected->id;
                insert_link = link->id;
            }
        }
        send_boxes_moved_event({dx, dy}, mouse_state::release, insert_box, insert_link);
    } else if (box_drag_armed_ && !mouse.ctrl) {
        if (tree_graph_box* box = find_box_at(p, 0)) {
            clear_selection();
            box->selected = true;
            send_selection_event(mouse.state);
        }
    } else if (rubber_band_armed_ && rubber_band_moved_) {
        if (!mouse.ctrl || mouse.shift)
            clear_selection();
        const int32_t left = std::max(std::min(rubber_start_x_, rubber_end_x_), 0);
        const int32_t top = std::max(std::min(rubber_start_y_, rubber_end_y_), 0);
        const int32_t right = std::min(std::max(rubber_start_x_, rubber_end_x_), canvas_width_);
        const int32_t bottom = std::min(std::max(rubber_start_y_, rubber_end_y_), canvas_height_);
        for (tree_graph_box& box : boxes_)
            if (box.x < right && left < box.x + box.width && box.y < bottom && top < box.y + box.height)
                box.selected = true;
        for (tree_graph_link* link : find_links_in_rect({left, top}, {right, bottom}))
            link->selected = true;
        send_selection_event(mouse.state);
    }
    box_drag_armed_ = box_drag_moved_ = rubber_band_armed_ = rubber_band_moved_ = link_drag_ = false;
}

void tree_graph::zoom_with_wheel(const vglui::mouse_event& mouse)
{
    using tree_graph_input_detail::wheel_factor;
    const point extent = size();
    const double cx = extent.x / 2.0;
    const double cy = extent.y / 2.0;
    const point l = mouse.local_position;
    const double old_x = cx + (l.x - cx) * zoom_ratio_;
    const double old_y = cy + (l.y - cy) * zoom_ratio_;
    const bool forward = mouse.state == mouse_state::wheel_forward;
    zoom_ratio_ = forward ? std::max(zoom_ratio_ / wheel_factor, min_zoom_ratio)
                          : std::min(zoom_ratio_ * wheel_factor, max_zoom_ratio);
    const double new_x = cx + (l.x - cx) * zoom_ratio_;
    const double new_y = cy + (l.y - cy) * zoom_ratio_;
    scroll_x_ += int32_t(old_x - new_x);
    scroll_y_ += int32_t(old_y - new_y);
    clamp_scroll();
    event value = make_event(event_zoom, type_tree_graph);
    value.d_value = forward ? -1.0 : 1.0;
    send_event(std::move(value));
}

// --- Drag and drop ----------------------------------------------------------------------------------------

event tree_graph::make_drop_event(int32_t kind, const drag_data& drag, point p, bool snap_now, bool& snapped)
{
    double x = p.x;
    double y = p.y;
    snapped = false;
    if (snap_now)
        snapped = snap_position(x, y, {preview_box_.width, preview_box_.height});
    event value = make_event(kind, 0);
    value.caller_id = drag.item_id;
    value.caller_string_id = drag.item_text;
    value.i_value = drag.source_id;
    value.s_value = drag.source_string_id;
    value.a_data = x;
    value.b_data = y;
    return value;
}

void tree_graph::drag_enter(const drag_data& drag, point local)
{
    const point p = canvas_point(local);
    item::drag_enter(drag, p);
    if (!item::accepts_drop(drag, local))
        return;
    bool snapped = false;
    event value = make_drop_event(tree_graph_input_detail::event_drag_over, drag, p,
                                  !drag_fresh_ && is_snap_to_grid_enabled_, snapped);
    value.b_value = drag_fresh_;
    const double x = value.a_data;
    const double y = value.b_data;
    send_event(std::move(value));
    drag_fresh_ = false;
    preview_box_.active = true;
    preview_box_.x = int32_t(x);
    preview_box_.y = int32_t(y);
    for (tree_graph_link& link : links_)
        link.insert_highlight = false;
    const system::key_modifiers_state held = host().key_modifiers();
    if (!held.ctrl && held.shift)
        if (tree_graph_link* link = find_link_under_box(&preview_box_))
            link->insert_highlight = true;
}

void tree_graph::drag_leave()
{
    item::drag_leave();
    for (tree_graph_link& link : links_)
        link.insert_highlight = false;
    preview_box_.active = false;
    drag_fresh_ = true;
}

void tree_graph::drop(const drag_data& drag, point local)
{
    const point p = canvas_point(local);
    if (item::accepts_drop(drag, local)) {
        drop_position_ = p;
        bool snapped = false;
        event value = make_drop_event(event_drop, drag, p, is_snap_to_grid_enabled_, snapped);
        value.b_value = snapped;
        value.c_data = -1;
        value.d_data = -1;
        const system::key_modifiers_state held = host().key_modifiers();
        if (!held.ctrl && held.shift)
            if (const tree_graph_link* link = find_link_under_box(&preview_box_))
                value.d_data = link->id;
        send_event(std::move(value));
    }
    drag_leave();
}

} // namespace vesk::vglui
