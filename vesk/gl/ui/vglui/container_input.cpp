// Container input: the hit test that routes the mouse, the wheel, the title-bar buttons, moving with snapping,
// resizing from a corner, the in-place title editor, cursors, the close shortcut, focus loss of pop-ups and
// the replay of the container's own events.

#include "vesk/gl/ui/vglui/container.h"

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/mouse_data.h"
#include "vesk/gl/ui/vglui/slider.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::vglui {

namespace container_input_detail {

enum title_button : int32_t {
    button_close = 1,
    button_maximize = 2,
    button_minimize = 3,
    button_info = 4,
    button_fold = 5
};

bool inside(point local, point extent)
{
    return local.x >= 0 && local.x <= extent.x && local.y >= 0 && local.y <= extent.y;
}

} // namespace container_input_detail

std::vector<int32_t> container::enabled_title_buttons() const
{
    using namespace container_input_detail;
    std::vector<int32_t> buttons;
    if (closable_)
        buttons.push_back(button_close);
    if (maximizable_)
        buttons.push_back(button_maximize);
    if (minimizable_)
        buttons.push_back(button_minimize);
    if (info_button_)
        buttons.push_back(button_info);
    if (fold_enabled_)
        buttons.push_back(button_fold);
    return buttons;
}

int32_t container::title_button_at(point local) const
{
    if (!bar_visible_)
        return 0;
    const point bar = bar_size();
    if (local.y < 0 || local.y > bar.y)
        return 0;
    const std::vector<int32_t> buttons = enabled_title_buttons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int32_t right = bar.x - int32_t(i) * icon_size_.x;
        if (local.x > right - icon_size_.x && local.x < right)
            return buttons[i];
    }
    return 0;
}

bool container::is_in_resize_handle(point local) const
{
    if (!resizable_)
        return false;
    const point extent = size();
    const int32_t iw = icon_size_.x;
    const int32_t ih = icon_size_.y;
    const bool right = local.x >= extent.x - iw && local.x <= extent.x;
    const bool left = local.x >= 0 && local.x <= iw;
    const bool bottom = local.y >= extent.y - ih && local.y <= extent.y;
    const bool top = local.y >= 0 && local.y <= ih;
    switch (resize_corner_) {
    case policy_bottom_right: return right && bottom;
    case policy_bottom_left: return left && bottom;
    case policy_top_left: return left && top;
    case policy_top_right: return right && top;
    default: return false;
    }
}

item* container::get_item_at(point local, const item_filter& filter)
{
    if (!visible_ || !enabled_)
        return nullptr;
    const point extent = minimized_ ? bar_size() : size_;
    if (!hit_everywhere_ && (local.x < 0 || local.x > extent.x || local.y < 0 || local.y > extent.y))
        return nullptr;
    // Children are hit where they are drawn, even after a bar changed without the container seeing it.
    update_scroll_offsets();
    const bool may_take = !filter.focusable_only || accept_focus_;
    if (bar_visible_ && may_take && local.y <= bar_size().y)
        return this;
    if (may_take && is_in_resize_handle(local))
        return this;
    if (minimized_)
        return (is_inside(local) && may_take) ? this : nullptr;
    if (menu_bar_ && !filter.containers_only && may_take)
        if (item* found = menu_bar_->get_item_at(local - menu_bar_->position(), filter))
            return found;
    if (!filter.containers_only && may_take) {
        for (slider* bar : {horizontal_bar_, vertical_bar_}) {
            const bool shown = bar == horizontal_bar_ ? horizontal_bar_shown_ : vertical_bar_shown_;
            if (bar && shown && container_input_detail::inside(local - bar->position(), bar->size()))
                return bar;
        }
    }
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        item* child = *it;
        if (!child->visible_flag())
            continue;
        const point child_local = local - child->position() - child->scroll_offset();
        if (child->kind() == 2 && filter.recursive) {
            if (item* found = static_cast<container*>(child)->get_item_at(child_local, filter))
                return found;
            continue;
        }
        if (filter.containers_only && child->kind() != 2)
            continue;
        if (filter.focusable_only && !child->accept_focus())
            continue;
        if (container_input_detail::inside(child_local, child->size()) && child->is_inside(child_local))
            return child;
    }
    return (is_inside(local) && may_take) ? this : nullptr;
}

void container::send_container_event(int32_t kind)
{
    event value;
    value.type = type();
    value.event_type = kind;
    value.id = id_;
    value.string_id = string_id_;
    value.s_value = label_;
    value.a_data = width();
    value.b_data = height();
    send_event(std::move(value));
}

void container::toggle_fold()
{
    if (fold_items_.empty()) {
        fold_enabled_ = false;
    } else {
        folded_ = !folded_;
        for (item* it : std::vector<item*>(fold_items_)) {
            if (it->kind() == 2)
                folded_ ? static_cast<container*>(it)->hide() : static_cast<container*>(it)->show();
            else
                it->set_visible(!folded_);
        }
        if (parent_)
            static_cast<item*>(parent_)->compute_size();
    }
    send_container_event(event_fold);
}

slider* container::scroll_bar_for(const vglui::mouse_event& mouse) const
{
    const std::pair<slider*, bool> bars[] = {{horizontal_bar_, horizontal_bar_shown_},
                                             {vertical_bar_, vertical_bar_shown_}};
    // A gesture started on a bar stays with it wherever the pointer goes.
    if (mouse.state == mouse_state::drag || mouse.state == mouse_state::release) {
        for (const auto& [bar, shown] : bars)
            if (bar && bar->pressed())
                return bar;
        return nullptr;
    }
    if (minimized_)
        return nullptr;
    for (const auto& [bar, shown] : bars)
        if (bar && shown && container_input_detail::inside(mouse.local_position - bar->position(), bar->size()))
            return bar;
    return nullptr;
}

bool container::mouse_event(const vglui::mouse_event& mouse)
{
    using namespace container_input_detail;
    if (!visible())
        return false;
    // Presses, drags and releases go first to the focused item: when that is one of the bars, the interface
    // has already given it this record and passes it on here for the children to follow.
    const bool button_record = mouse.state == mouse_state::press || mouse.state == mouse_state::double_click ||
                               mouse.state == mouse_state::drag || mouse.state == mouse_state::release;
    if (button_record && (horizontal_bar_ || vertical_bar_)) {
        const item* focus = host().focused_item();
        if (focus && (focus == horizontal_bar_ || focus == vertical_bar_)) {
            update_scroll_offsets();
            return true;
        }
    }
    if (slider* bar = scroll_bar_for(mouse)) {
        vglui::mouse_event forwarded = mouse;
        forwarded.local_position = mouse.local_position - bar->position();
        forwarded.press_local_position = mouse.press_local_position - bar->position();
        const bool taken = bar->mouse_event(forwarded);
        // The bar only changes its value: the children follow here.
        update_scroll_offsets();
        return taken;
    }
    bool handled = false;
    const point local = mouse.local_position;
    const bool on_bar = bar_visible_ && inside(local, bar_size());
    switch (mouse.state) {
    case mouse_state::wheel_forward:
    case mouse_state::wheel_backward:
        if (vertical_bar_shown_ && content_size_.y > 0) {
            const double v = vertical_bar_->value();
            if ((mouse.state == mouse_state::wheel_forward && v > 0.0) ||
                (mouse.state == mouse_state::wheel_backward && v < 1.0)) {
                const double step = 0.3 * double(size_.y) / double(content_size_.y);
                vertical_bar_->set_value(mouse.state == mouse_state::wheel_forward ? v - step : v + step);
                update_scroll_offsets();
                handled = true;
            }
        }
        break;
    case mouse_state::press:
        if (mouse.button != mouse_button::left)
            break;
        if (mouse.alt) {
            moving_ = true;
            move_origin_ = position_;
            handled = true;
        } else if (const int32_t button = title_button_at(local)) {
            switch (button) {
            case button_close: close_pressed_ = true; break;
            case button_maximize: maximize_pressed_ = true; break;
            case button_minimize: minimize_pressed_ = true; break;
            case button_info: info_pressed_ = true; break;
            default: fold_pressed_ = true; break;
            }
            handled = true;
        } else if (!fixed_ && on_bar) {
            moving_ = true;
            move_origin_ = position_;
            handled = true;
            break;
        }
        if (!minimized_ && resizable_ && is_in_resize_handle(local)) {
            resizing_ = true;
            resize_origin_ = size_;
            handled = true;
        }
        break;
    case mouse_state::double_click:
        if (mouse.button != mouse_button::left)
            break;
        if (mouse.alt) {
            moving_ = true;
            move_origin_ = position_;
            handled = true;
        } else if (title_editable_ && on_bar) {
            edit_title();
            handled = true;
        } else if (minimizable_ && on_bar) {
            if (minimized_) {
                restore();
                send_container_event(event_restore);
            } else {
                minimize();
                send_container_event(event_minimize);
            }
            handled = true;
        }
        break;
    case mouse_state::release: {
        if (mouse.button != mouse_button::left)
            break;
        switch (title_button_at(local)) {
        case button_close:
            hide();
            send_container_event(event_close);
            break;
        case button_maximize: {
            event value;
            value.type = type();
            value.event_type = event_maximize_request;
            value.id = id_;
            value.string_id = string_id_;
            value.s_value = label_;
            value.a_data = mouse.press_position.x;
            value.b_data = mouse.press_position.y;
            send_event(std::move(value));
            break;
        }
        case button_minimize:
            if (minimized_) {
                restore();
                send_container_event(event_restore);
            } else {
                minimize();
                send_container_event(event_minimize);
            }
            break;
        case button_info: send_container_event(event_info); break;
        case button_fold: toggle_fold(); break;
        default: break;
        }
        handled = moving_ || resizing_ || close_pressed_ || minimize_pressed_ || info_pressed_ || fold_pressed_;
        close_pressed_ = minimize_pressed_ = maximize_pressed_ = info_pressed_ = fold_pressed_ = false;
        moving_ = resizing_ = false;
        break;
    }
    case mouse_state::drag:
        if (mouse.button != mouse_button::left)
            break;
        if (!fixed_ && bar_visible_ && moving_) {
            drag_move(mouse);
            handled = true;
        } else if (!minimized_ && resizable_ && resizing_) {
            resize_drag(mouse);
            handled = true;
        } else {
            handled = moving_ || resizing_ || close_pressed_ || minimize_pressed_ || info_pressed_ || fold_pressed_;
        }
        break;
    default: break;
    }
    if (!handled && !resizing_ && id_ != invalid_id) {
        const point extent = size();
        host().publish_mouse_data(mouse_data(local.x, local.y, extent.x, extent.y, to_code(mouse.button),
                                             to_code(mouse.state), id_, string_id_, false, false, false, false));
    }
    return handled;
}

void container::resize_drag(const vglui::mouse_event& mouse)
{
    const point moved = mouse.position - mouse.press_position;
    const point origin = resize_origin_;
    point target = origin;
    switch (resize_corner_) {
    case policy_bottom_right: target = {origin.x + moved.x, origin.y + moved.y}; break;
    case policy_bottom_left: target = {origin.x - moved.x, origin.y + moved.y}; break;
    case policy_top_left: target = {origin.x - moved.x, origin.y - moved.y}; break;
    case policy_top_right: target = {origin.x + moved.x, origin.y - moved.y}; break;
    default: break;
    }
    if ((mouse.shift || keep_aspect_) && size_.x > 0) {
        const double ratio = double(size_.y) / double(size_.x);
        if (moved.x > moved.y)
            target.y = static_cast<int32_t>(target.x * ratio);
        else if (ratio > 0.0)
            target.x = static_cast<int32_t>(target.y / ratio);
    }
    set_size(target);
    send_container_event(event_resize);
}

void container::drag_move(const vglui::mouse_event& mouse)
{
    point place = move_origin_ + (mouse.position - mouse.press_position);
    cache_dirty_ = true;
    item_host& h = host();
    const std::vector<container*> tops = h.top_level_containers();
    const int32_t e = h.snap_distance();
    if (e >= 1 && std::find(tops.begin(), tops.end(), this) != tops.end()) {
        const point a_extent = size();
        const int32_t a_left = place.x;
        const int32_t a_top = place.y;
        const int32_t a_right = place.x + a_extent.x;
        const int32_t a_bottom = place.y + a_extent.y;
        int32_t best_x = e + 1;
        int32_t best_y = e + 1;
        auto within = [e](int32_t value, int32_t edge) { return value > edge - e && value < edge + e; };
        auto consider = [](int32_t& best, int32_t candidate) {
            if (std::abs(candidate) < std::abs(best))
                best = candidate;
        };
        for (container* other : tops) {
            if (other == this || !other->visible_flag() || !h.is_shown() || (other->parent_ && !other->visible()))
                continue;
            const point b_extent = other->size();
            const int32_t b_left = other->position_.x;
            const int32_t b_top = other->position_.y;
            const int32_t b_right = b_left + b_extent.x;
            const int32_t b_bottom = b_top + b_extent.y;
            if (a_bottom > b_top - e && a_top < b_bottom + e) {
                if (within(a_left, b_left))
                    consider(best_x, a_left - b_left);
                if (within(a_right, b_right))
                    consider(best_x, a_right - b_right);
                if (within(a_right, b_left))
                    consider(best_x, a_right - b_left);
                if (within(a_left, b_right))
                    consider(best_x, a_left - b_right);
            }
            if (a_right > b_left - e && a_left < b_right + e) {
                if (within(a_top, b_bottom))
                    consider(best_y, a_top - b_bottom);
                if (within(a_bottom, b_top))
                    consider(best_y, a_bottom - b_top);
                if (within(a_top, b_top))
                    consider(best_y, a_top - b_top);
                if (within(a_bottom, b_bottom))
                    consider(best_y, a_bottom - b_bottom);
            }
        }
        if (std::abs(best_x) <= e)
            place.x -= best_x;
        if (std::abs(best_y) <= e)
            place.y -= best_y;
    }
    set_position(place);
}

std::function<container*(container& owner)>& container::title_editor_maker()
{
    static std::function<container*(container & owner)> maker;
    return maker;
}

void container::edit_title()
{
    if (title_editing_ || !title_editable_)
        return;
    if (!title_editor_maker()) {
        VESK_LOG_ONCE(1, "gl.ui", "container::edit_title : no title editor is available in this build");
        return;
    }
    VESK_ASSERT(label_editor_w_ == 0);
    title_editing_ = true;
    previous_label_ = label_;
    container* editor = title_editor_maker()(*this);
    if (!editor) {
        title_editing_ = false;
        return;
    }
    if (label_editor_w_) {
        label_editor_w_->parent_ = nullptr;
        delete label_editor_w_;
    }
    label_editor_w_ = editor;
    editor->set_margin(0);
    editor->set_position(global_position());
    item_host& h = host();
    h.set_pop_up(editor, this);
    if (!editor->items_.empty())
        h.set_focus(editor->items_.front());
}

void container::on_title_editor_event(const event& value)
{
    if (value.event_type != event_rename && value.event_type != event_hide)
        return;
    item_host& h = host();
    if (h.pop_up() == label_editor_w_)
        h.set_pop_up(nullptr, nullptr);
    if (label_editor_w_) {
        container* editor = label_editor_w_;
        label_editor_w_ = nullptr;
        editor->parent_ = nullptr;
        delete editor;
    }
    if (!h.focused_item()) {
        h.set_focused_item_silently(this);
        focus_gained(this);
    }
    title_editing_ = false;
    if (value.event_type == event_rename) {
        set_label(value.s_value);
        send_rename_event();
    }
}

void container::mouse_enter(point local)
{
    item_host& h = host();
    if (!minimized_ && resizable_ && is_in_resize_handle(local)) {
        cursor_ = (resize_corner_ == policy_top_left || resize_corner_ == policy_bottom_right) ? cursor_size_nwse
                                                                                               : cursor_size_nesw;
        resize_hover_ = true;
    } else if (resize_hover_) {
        cursor_ = cursor_arrow;
        h.set_cursor(cursor_arrow);
        resize_hover_ = false;
    }
    mouse_over_ = true;
    if (cursor_ != cursor_arrow)
        h.set_cursor(cursor_);
}

void container::mouse_leave()
{
    item_host& h = host();
    mouse_over_ = false;
    if (cursor_ != cursor_arrow)
        h.set_cursor(cursor_arrow);
    if (resize_hover_) {
        cursor_ = cursor_arrow;
        h.set_cursor(cursor_arrow);
        resize_hover_ = false;
    }
}

bool container::key_event(int32_t key, vglui::key_state key_state)
{
    if (item::key_event(key, key_state))
        return true;
    if (key_state == key_state::pressed && closable_ && key == key_f4) {
        const system::key_modifiers_state modifiers = host().key_modifiers();
        if (modifiers.ctrl && !modifiers.shift && !modifiers.alt) {
            hide();
            send_container_event(event_close);
            return true;
        }
    }
    return false;
}

void container::focus_lost(item* new_focus)
{
    if (close_on_focus_loss_ && !contains(new_focus)) {
        item_host& h = host();
        container* pop_up = h.pop_up();
        item* owner = h.pop_up_owner();
        bool stay = false;
        if (pop_up && pop_up->contains(new_focus) && owner) {
            if (owner == this)
                stay = true;
            for (item* child : items_)
                if (child == owner || (child->kind() == 2 && static_cast<container*>(child)->contains(owner)))
                    stay = true;
        }
        if (!stay) {
            set_visible(false);
            send_container_event(event_hide);
        }
    }
    item::focus_lost(new_focus);
}

void container::process_event(const event& value)
{
    if (value.id != id_)
        return;
    switch (value.event_type) {
    case event_rename: set_label(value.s_value); break;
    case event_resize: set_size(static_cast<int32_t>(value.a_data), static_cast<int32_t>(value.b_data)); break;
    case event_close: hide(); break;
    case event_minimize: minimize(); break;
    case event_restore: restore(); break;
    default: break;
    }
}

} // namespace vesk::vglui
