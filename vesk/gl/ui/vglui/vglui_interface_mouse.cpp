// Mouse dispatch: coordinate conversion, hover, capture by the focused item, drag and drop, Alt navigation,
// menu and pop-up capture, contextual menus and the publication of every action to mouse listeners.

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/status_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesk::vglui {

// --- Coordinates ------------------------------------------------------------------------------------------

point vglui_interface::compute_interface_position(point raw) const
{
    const double cx = double(width_ / 2);
    const double cy = double(height_ / 2);
    const double factor = std::max(0.1, double(zoom_) * double(scale_));
    return {int32_t(std::trunc((raw.x - cx) / factor + cx)) - (pan_.x + scale_offset_.x),
            int32_t(std::trunc((raw.y - cy) / factor + cy)) - (pan_.y + scale_offset_.y)};
}

point vglui_interface::compute_unzoomed_position(point raw) const
{
    const double cx = double(width_ / 2);
    const double cy = double(height_ / 2);
    return {int32_t(std::trunc((raw.x - cx) / scale_ + cx)) - scale_offset_.x,
            int32_t(std::trunc((raw.y - cy) / scale_ + cy)) - scale_offset_.y};
}

point vglui_interface::to_interface(point window) const
{
    return compute_interface_position(window);
}

point vglui_interface::to_screen(point ui) const
{
    const double cx = double(width_ / 2);
    const double cy = double(height_ / 2);
    const double factor = std::max(0.1, double(zoom_) * double(scale_));
    const int32_t extra = factor != 1.0 ? 1 : 0;
    return {int32_t(std::trunc((ui.x + scale_offset_.x + pan_.x - cx) * factor + cx)) + extra,
            int32_t(std::trunc((ui.y + scale_offset_.y + pan_.y - cy) * factor + cy)) + extra};
}

point vglui_interface::to_window(point ui, bool zoomable)
{
    if (zoomable)
        return to_screen(ui);
    const double cx = double(width_ / 2);
    const double cy = double(height_ / 2);
    const int32_t extra = scale_ != 1.0f ? 1 : 0;
    return {int32_t(std::trunc((ui.x + scale_offset_.x - cx) * scale_ + cx)) + extra,
            int32_t(std::trunc((ui.y + scale_offset_.y - cy) * scale_ + cy)) + extra};
}

point vglui_interface::from_window(point window, bool zoomable)
{
    return zoomable ? compute_interface_position(window) : compute_unzoomed_position(window);
}

point vglui_interface::local_position(const item* receiver, bool press) const
{
    const bool zoomable = receiver->is_zoomable();
    const point chosen = press ? (zoomable ? mouse_.press_position : unzoomed_press_)
                               : (zoomable ? mouse_.position : unzoomed_position_);
    return chosen - receiver->global_position();
}

// --- Hit testing ------------------------------------------------------------------------------------------

bool vglui_interface::contains(const container* owner, const item* target) const
{
    return owner && target && owner->contains(target);
}

item* vglui_interface::get_item_at(const item_filter& query, bool bring_to_front)
{
    auto local_of = [this](const container* c) {
        return (c->is_zoomable() ? mouse_.position : unzoomed_position_) - c->global_position();
    };
    auto point_inside = [](const container* c, point local) {
        const point extent = c->size();
        return c->visible_flag() && local.x >= 0 && local.y >= 0 && local.x <= extent.x && local.y <= extent.y;
    };
    if (pop_up_) {
        if (item* found = pop_up_->get_item_at(local_of(pop_up_), query))
            return found;
    }
    for (size_t n = message_boxes_.size(); n > 0; --n) {
        container* box = message_boxes_[n - 1];
        const point local = mouse_.position - box->global_position();
        if (item* found = box->get_item_at(local, query)) {
            if (bring_to_front && n != message_boxes_.size()) {
                message_boxes_.erase(message_boxes_.begin() + std::ptrdiff_t(n - 1));
                message_boxes_.push_back(box);
            }
            return found;
        }
        if (point_inside(box, local))
            return nullptr;
        if (modal_)
            break;
    }
    if (!modal_) {
        if (menu_bar_)
            if (item* found = menu_bar_->get_item_at(local_of(menu_bar_), query))
                return found;
    }
    if (status_bar_) {
        const point local = local_of(status_bar_);
        if (item* found = status_bar_->get_item_at(local, query))
            return found;
        if (point_inside(status_bar_, local))
            return nullptr;
    }
    if (modal_)
        return nullptr;
    for (int32_t layer = layer_foreground; layer >= layer_background; --layer) {
        for (size_t n = containers_.size(); n > 0; --n) {
            container* c = containers_[n - 1];
            if (c->layer() != layer)
                continue;
            const point local = local_of(c);
            if (item* found = c->get_item_at(local, query)) {
                if (bring_to_front)
                    set_foreground_container(c);
                return found;
            }
            if (point_inside(c, local))
                return nullptr;
        }
    }
    return nullptr;
}

// --- Helpers ----------------------------------------------------------------------------------------------

void vglui_interface::update_hover(item* found)
{
    if (found != hovered_item_ && hovered_item_) {
        item* old = hovered_item_;
        hovered_item_ = nullptr;
        old->mouse_leave();
    }
    if (found && found->enabled() && !forgotten(found)) {
        hovered_item_ = found;
        found->mouse_enter(local_position(found, false));
    } else {
        hovered_item_ = nullptr;
    }
}

void vglui_interface::publish_no_item()
{
    publish_mouse_data(mouse_data(mouse_.position.x, mouse_.position.y, width_, height_, to_code(mouse_button_),
                                  to_code(mouse_state_), no_item_mouse_id, std::string(), false, false, false, false));
}

// Offers the current record to the item and, while it passes the mouse on, to its ancestors. Returns the
// last receiver's answer. A receiver destroyed during its own call ends the walk.
bool vglui_interface::deliver_mouse_to(item* start, bool stop_at_first_consumer)
{
    bool result = false;
    item* receiver = start;
    while (receiver) {
        container* parent = receiver->get_parent();
        const bool pass_on = receiver->forward_mouse_event_to_parent();
        if (receiver->enabled()) {
            vglui::mouse_event record = mouse_;
            if (!receiver->is_zoomable()) {
                record.press_position = unzoomed_press_;
                record.position = unzoomed_position_;
            }
            record.press_local_position = local_position(receiver, true);
            record.local_position = local_position(receiver, false);
            const size_t forgotten_before = forgotten_.size();
            result = receiver->mouse_event(record);
            if (forgotten_.size() != forgotten_before && (forgotten(receiver) || (parent && forgotten(parent))))
                return result;
            if (stop_at_first_consumer && result)
                return true;
        }
        if (!stop_at_first_consumer && !pass_on)
            break;
        receiver = parent;
    }
    return result;
}

void vglui_interface::close_menu()
{
    menu_open_ = false;
    if (open_menu_bar_)
        open_menu_bar_->show();
    open_menu_bar_ = nullptr;
}

void vglui_interface::set_menu_open(bool open, container* menu_bar)
{
    menu_open_ = open;
    open_menu_bar_ = open ? menu_bar : nullptr;
}

void vglui_interface::update_drop_target()
{
    item* old = drop_target_;
    item* target = nullptr;
    for (item* candidate = get_item_at(item_filter{}, false); candidate; candidate = candidate->get_parent()) {
        if (candidate->accepts_drop(drag_, local_position(candidate, false))) {
            target = candidate;
            drop_accepted_ = true;
            break;
        }
        drop_accepted_ = false;
    }
    drop_target_ = target;
    if (target != old && old)
        old->drag_leave();
    if (drop_target_ && drop_target_->enabled() && !forgotten(drop_target_))
        drop_target_->drag_enter(drag_, local_position(drop_target_, false));
    else
        drop_target_ = nullptr;
}

// --- Entry points -----------------------------------------------------------------------------------------

bool vglui_interface::mouse_event(int32_t x, int32_t y, vglui::mouse_button button, vglui::mouse_state state)
{
    forgotten_.clear();
    tooltip_forced_ = false;
    const system::key_modifiers_state held = key_modifiers();
    mouse_.ctrl = held.ctrl;
    mouse_.alt = held.alt;
    mouse_.shift = held.shift;
    previous_mouse_ = mouse_;

    mouse_signal_->emit(mouse_data(x, y, width_, height_, to_code(button), to_code(state), 0, std::string(), false,
                                   held.ctrl, held.alt, held.shift));

    if (scale_ < 1.0f)
        set_scale(1.0f);
    const point raw = point{x, y} - origin_;
    const point p = compute_interface_position(raw);
    if (std::abs(p.x - mouse_.position.x) > 1 || std::abs(p.y - mouse_.position.y) > 1) {
        tooltip_time_ = double(now_ms());
        tooltip_evaluated_ = false;
    }
    const point u = compute_unzoomed_position(raw);
    unzoomed_position_ = u;
    mouse_.position = p;

    const vglui::mouse_button effective =
        (to_code(button) >= 0 && state != mouse_state::wheel_forward && state != mouse_state::wheel_backward)
            ? button
            : mouse_button_;
    if (mouse_state_ != mouse_state::release && mouse_state_ != mouse_state::hover && effective != mouse_button_)
        return false;
    mouse_button_ = effective;
    mouse_.button = effective;

    switch (state) {
    case mouse_state::press:
        mouse_state_ = mouse_state::press;
        mouse_.press_position = p;
        unzoomed_press_ = u;
        raw_press_ = raw;
        break;
    case mouse_state::double_click:
        mouse_state_ = mouse_state::double_click;
        mouse_.press_position = p;
        unzoomed_press_ = u;
        break;
    case mouse_state::release:
    case mouse_state::wheel_forward:
    case mouse_state::wheel_backward: mouse_state_ = state; break;
    case mouse_state::unset:
    case mouse_state::drag: mouse_state_ = mouse_state::drag; break;
    default: break;
    }
    mouse_.state = mouse_state_;

    if (!shown_) {
        publish_mouse_data(mouse_data(p.x, p.y, width_, height_, to_code(effective), to_code(mouse_state_),
                                      no_item_mouse_id, std::string(), false, held.ctrl, held.alt, held.shift));
        return false;
    }

    if (mouse_state_ == mouse_state::release) {
        update_hover(get_item_at(item_filter{}, false));
    }

    // Wheel.
    if (mouse_state_ == mouse_state::wheel_forward || mouse_state_ == mouse_state::wheel_backward) {
        if (held.alt && wheel_zoom_enabled_) {
            const float new_zoom = zoom_ + (mouse_state_ == mouse_state::wheel_backward ? 0.1f : -0.1f);
            if (new_zoom >= min_zoom && new_zoom <= max_zoom) {
                zoom_ = new_zoom;
                view_transformed_ = true;
                const point p2 = compute_interface_position(raw);
                pan_.x += int32_t(float(p2.x - p.x));
                pan_.y += int32_t(float(p2.y - p.y));
                if (zoom_ >= 0.1f && std::fabs(zoom_ - 1.0f) < 0.1f) {
                    zoom_ = 1.0f;
                    view_transformed_ = false;
                }
            }
            mouse_.position = compute_interface_position(raw);
            process_pending_events();
            return true;
        }
        item* found = get_item_at(item_filter{}, false);
        if (!found || (pop_up_ && !pop_up_->contains(found))) {
            publish_no_item();
            process_pending_events();
            return false;
        }
        const bool taken = deliver_mouse_to(found, true);
        process_pending_events();
        return taken;
    }

    // Drag and drop.
    if (dragging_) {
        if (mouse_state_ == mouse_state::drag) {
            update_drop_target();
        } else if (mouse_state_ == mouse_state::release) {
            item* target = drop_target_;
            drop_target_ = nullptr;
            dragging_ = false;
            drop_accepted_ = false;
            drag_data payload = drag_;
            drag_ = drag_data{};
            if (target && !forgotten(target))
                target->drop(payload, local_position(target, false));
            if (target && !forgotten(target))
                target->drag_leave();
        }
        process_pending_events();
        return false;
    }

    // Navigation start: Alt + middle or right press.
    if (navigation_enabled_ && held.alt && mouse_state_ == mouse_state::press &&
        (effective == mouse_button::middle || effective == mouse_button::right)) {
        if (item* root = get_item(0, 0))
            set_focus(root);
        if (pop_up_)
            set_pop_up(nullptr, nullptr);
        close_menu();
        navigation_start_pan_ = pan_;
        navigation_start_zoom_ = zoom_;
        view_transformed_ = true;
        process_pending_events();
        return true;
    }
    // Navigation drag.
    if (view_transformed_ && (mouse_state_ == mouse_state::drag || mouse_state_ == mouse_state::release) &&
        (effective == mouse_button::middle || effective == mouse_button::right)) {
        bool result = false;
        if (held.alt && mouse_state_ == mouse_state::drag) {
            if (effective == mouse_button::middle) {
                const float new_zoom = float((raw.y - raw_press_.y) / 200.0 + navigation_start_zoom_);
                if (new_zoom >= min_zoom && new_zoom <= max_zoom)
                    zoom_ = new_zoom;
            } else {
                pan_ = navigation_start_pan_ + (raw - raw_press_);
            }
            result = true;
        }
        if (mouse_state_ == mouse_state::release)
            view_transformed_ = false;
        process_pending_events();
        return result;
    }

    bool result = false;
    if (mouse_state_ == mouse_state::press) {
        press_gave_focus_ = false;
        item_filter query;
        query.containers_only = held.alt && !held.ctrl;
        query.recursive = !query.containers_only;
        query.focusable_only = true;
        item* found = get_item_at(query, true);
        if (pop_up_ && (!found || !pop_up_->contains(found)))
            set_pop_up(nullptr, nullptr);
        if (found || !modal_)
            set_focus(found);
        press_gave_focus_ = focused_item_ != nullptr;
    }

    if (focused_item_ && (!menu_open_ || focused_item_->type() == type_slider)) {
        result = deliver_mouse_to(focused_item_, false);
    } else if (menu_open_) {
        auto in_menu = [this](item* it) { return it && (contains(pop_up_, it) || contains(open_menu_bar_, it)); };
        if (mouse_state_ == mouse_state::drag) {
            item* found = get_item_at(item_filter{}, false);
            update_hover(in_menu(found) ? found : nullptr);
        } else if (mouse_state_ == mouse_state::release) {
            item* found = get_item_at(item_filter{}, false);
            bool keep_open = false;
            if (in_menu(found)) {
                // Walk like the focused delivery; the menu stays open only when the walk ends at an item that
                // keeps the mouse to itself and declined it.
                item* receiver = found;
                while (receiver) {
                    const bool pass_on = receiver->forward_mouse_event_to_parent();
                    container* parent = receiver->get_parent();
                    bool answer = false;
                    if (receiver->enabled()) {
                        vglui::mouse_event record = mouse_;
                        record.press_local_position = local_position(receiver, true);
                        record.local_position = local_position(receiver, false);
                        answer = receiver->mouse_event(record);
                        result = answer;
                        if (forgotten(receiver))
                            break;
                    }
                    if (!pass_on) {
                        keep_open = !answer && parent != nullptr;
                        break;
                    }
                    receiver = parent;
                }
            }
            if (!keep_open) {
                if (open_menu_bar_)
                    open_menu_bar_->show();
                if (pop_up_)
                    set_pop_up(nullptr, nullptr);
                menu_open_ = false;
                open_menu_bar_ = nullptr;
            }
        } else if (mouse_state_ == mouse_state::press || mouse_state_ == mouse_state::double_click) {
            if (focused_item_ && in_menu(focused_item_)) {
                result = deliver_mouse_to(focused_item_, false);
            } else {
                if (open_menu_bar_)
                    open_menu_bar_->show();
                menu_open_ = false;
                open_menu_bar_ = nullptr;
                if (focused_item_)
                    result = deliver_mouse_to(focused_item_, false);
            }
        }
    } else {
        publish_no_item();
        result = false;
    }

    // Contextual menu on a short right click.
    if (mouse_state_ == mouse_state::release && mouse_button_ == mouse_button::right &&
        std::abs(mouse_.position.x - mouse_.press_position.x) < 4 &&
        std::abs(mouse_.position.y - mouse_.press_position.y) < 4) {
        container* menu = nullptr;
        item* owner = nullptr;
        if (focused_item_) {
            menu = focused_item_->contextual_menu().get();
            owner = focused_item_;
        } else if (!press_gave_focus_) {
            menu = contextual_menu_;
        }
        if (menu) {
            point at = mouse_.position;
            if (at.x + menu->width() > width_)
                at.x = width_ - menu->width();
            if (at.y + menu->height() > height_)
                at.y = height_ - menu->height();
            menu->set_position(at);
            event opened(menu->type(), menu->id());
            opened.event_type = event_menu_choice;
            opened.string_id = menu->string_id();
            if (owner) {
                opened.caller_id = owner->id();
                opened.caller_string_id = owner->string_id();
                // The menu's entries report the item they were opened for.
                if (menu->type() == type_contextual_menu)
                    static_cast<contextual_menu*>(menu)->set_caller(owner->id(), owner->string_id());
            }
            menu->send_event(opened);
            set_pop_up(menu, owner);
            menu_open_ = true;
            open_menu_bar_ = nullptr;
        }
    }

    process_pending_events();
    return result;
}

void vglui_interface::update_mouse(int32_t x, int32_t y)
{
    forgotten_.clear();
    tooltip_forced_ = false;
    const system::key_modifiers_state held = key_modifiers();
    mouse_.ctrl = previous_mouse_.ctrl = held.ctrl;
    mouse_.alt = previous_mouse_.alt = held.alt;
    mouse_.shift = previous_mouse_.shift = held.shift;
    mouse_signal_->emit(mouse_data(x, y, width_, height_, to_code(mouse_button::none), to_code(mouse_state::hover), 0,
                                   std::string(), false, held.ctrl, held.alt, held.shift));
    if (scale_ < 1.0f)
        set_scale(1.0f);
    const point raw = point{x, y} - origin_;
    const point p = compute_interface_position(raw);
    if (std::abs(p.x - mouse_.position.x) > 1 || std::abs(p.y - mouse_.position.y) > 1) {
        tooltip_time_ = double(now_ms());
        tooltip_evaluated_ = false;
    }
    mouse_.position = p;
    unzoomed_position_ = compute_unzoomed_position(raw);
    mouse_state_ = mouse_state::hover;
    mouse_.state = mouse_state::hover;
    if (shown_)
        update_hover(get_item_at(item_filter{}, false));
    process_pending_events();
}

} // namespace vesk::vglui
