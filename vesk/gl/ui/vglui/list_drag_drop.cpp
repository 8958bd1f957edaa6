// Dragging rows of a list: the drag start, accepting and hovering drags, dropping (reordering, nesting,
// foreign drops), moving the selected rows with their subtrees, and auto-scrolling while an internal drag
// is near an edge.

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::vglui {

namespace list_drag_drop_detail {

constexpr int32_t drag_threshold = 2;
constexpr uint64_t unfold_rest_ms = 500;
constexpr int32_t style_single_file = 65;
constexpr int32_t style_multiple_file = 66;

} // namespace list_drag_drop_detail

drag_data list::make_drag_record() const
{
    drag_data drag;
    drag.source_id = id_;
    drag.source_string_id = string_id_;
    const list_item* current = get_current_item();
    drag.item_id = current ? current->custom_id() : -1;
    if (current && !current->string_id().empty()) {
        drag.item_text = current->string_id();
    } else {
        for (size_t i = 0; i < selection_.size(); ++i) {
            const list_item* row = row_item(selection_[i]);
            if (!row)
                continue;
            if (i > 0)
                drag.item_text += "|";
            if (row->draggable())
                drag.item_text += row->label();
        }
    }
    for (int32_t entry : selection_) {
        const list_item* row = row_item(entry);
        if (row && row->draggable()) {
            drag.indices.push_back(entry);
            drag.item_ids.push_back(row->custom_id());
        }
    }
    drag.source_list = const_cast<list*>(this);
    drag.picture_style =
        selection_.size() <= 1 ? list_drag_drop_detail::style_single_file : list_drag_drop_detail::style_multiple_file;
    return drag;
}

bool list::start_row_drag(const vglui::mouse_event& mouse)
{
    if (!items_draggable_ || !pressed_on_row_ || drag_started_)
        return false;
    const point moved = mouse.position - mouse.press_position;
    if (std::abs(moved.x) <= list_drag_drop_detail::drag_threshold &&
        std::abs(moved.y) <= list_drag_drop_detail::drag_threshold)
        return false;
    const drag_data drag = make_drag_record();
    if (drag.indices.empty())
        return false;
    bool taken = false;
    if (drag_starter_)
        taken = drag_starter_(drag);
    else if (auto* interface = dynamic_cast<vglui_interface*>(&host()))
        taken = interface->start_drag(drag);
    if (taken)
        drag_started_ = true;
    return taken;
}

bool list::is_in_subtree(list_item* ancestor, list_item* row) const
{
    if (!ancestor || !row)
        return false;
    const std::vector<list_item*> below = get_descendants(ancestor);
    return std::find(below.begin(), below.end(), row) != below.end();
}

bool list::is_row_outside_selection(int32_t row) const
{
    list_item* target = row_item(row);
    if (!target)
        return false;
    for (list_item* selected : get_selected_items())
        if (selected == target || is_in_subtree(selected, target))
            return false;
    return true;
}

bool list::is_row_outside_selected_subtrees(int32_t row) const
{
    list_item* target = row_item(row);
    if (!target)
        return true;
    for (list_item* selected : get_selected_items())
        if (is_in_subtree(selected, target))
            return false;
    return true;
}

bool list::accepts_drop(const drag_data& drag, point local)
{
    if (allow_internal_drops_ && drag.source_list == this) {
        if (allow_drop_into_ && host().key_modifiers().ctrl)
            return is_row_outside_selection(list_rows::row_at(*this, local));
        int32_t row = -1;
        bool after = false;
        list_rows::drop_index(*this, local, row, after);
        return is_row_outside_selected_subtrees(row);
    }
    return container::accepts_drop(drag, local);
}

void list::drag_enter(const drag_data& drag, point local)
{
    internal_drag_over_ = false;
    if (allow_internal_drops_ && drag.source_list == this) {
        const uint64_t now = host().now_ms();
        if (!(local == drop_position_) || !drop_hover_)
            last_drag_move_ms_ = now;
        drop_position_ = local;
        drop_hover_ = true;
        internal_drag_over_ = true;
        const int32_t row = list_rows::row_at(*this, local);
        if (row_item(row) && now > last_drag_move_ms_ + list_drag_drop_detail::unfold_rest_ms)
            expand_row(row);
        return;
    }
    container::drag_enter(drag, local);
    if (!drop_hover_)
        return;
    list_item* target = row_item(list_rows::row_at(*this, drop_position_));
    for (list_item* row : row_items())
        row->set_drop_hover(row == target);
}

void list::drag_leave()
{
    drop_hover_ = false;
    internal_drag_over_ = false;
    for (list_item* row : row_items())
        row->set_drop_hover(false);
}

void list::drop(const drag_data& drag, point local)
{
    if (allow_internal_drops_ && drag.source_list == this) {
        if (items_.empty())
            return;
        if (allow_drop_into_ && host().key_modifiers().ctrl) {
            const int32_t target = list_rows::row_at(*this, local);
            if (is_row_outside_selection(target)) {
                send_move_event(target, true, true);
                move_selection(target, true, true);
                send_list_event(event_selection_changed);
            }
        } else {
            int32_t row = -1;
            bool after = false;
            list_rows::drop_index(*this, local, row, after);
            if (is_row_outside_selected_subtrees(row)) {
                send_move_event(row, after, false);
                move_selection(row, after, false);
                send_list_event(event_selection_changed);
            }
        }
        drag_leave();
        return;
    }
    const bool by_id =
        std::find(accepted_drop_ids_.begin(), accepted_drop_ids_.end(), drag.source_id) != accepted_drop_ids_.end();
    const bool by_name = std::find(accepted_drop_string_ids_.begin(), accepted_drop_string_ids_.end(),
                                   drag.source_string_id) != accepted_drop_string_ids_.end();
    if (by_id || by_name) {
        const int32_t target = list_rows::row_at(*this, local);
        if (const list_item* row = row_item(target)) {
            event dropped;
            dropped.type = 0;
            dropped.event_type = event_drop;
            dropped.id = id_;
            dropped.string_id = string_id_;
            dropped.caller_id = drag.item_id;
            dropped.caller_string_id = drag.item_text;
            dropped.i_value = drag.source_id;
            dropped.s_value = drag.source_string_id;
            dropped.l_value = drag.indices;
            dropped.l_value_ids = drag.item_ids;
            dropped.a_data = local.x;
            dropped.b_data = local.y;
            dropped.c_data = target;
            dropped.d_data = -1;
            dropped.s_data = row->label();
            send_event(std::move(dropped));
        }
    }
    drag_leave();
}

void list::send_move_event(int32_t target, bool after, bool into)
{
    event value;
    value.type = type_list;
    value.event_type = event_selection_moved;
    value.id = id_;
    value.string_id = string_id_;
    value.i_value = -1;
    if (const list_item* current = get_current_item()) {
        value.event_name = current->label();
        value.caller_id = current->custom_id();
        value.caller_string_id = current->string_id();
        value.i_value = current_index_;
        value.s_value = current->label();
    }
    for (size_t i = 0; i < selection_.size(); ++i) {
        const list_item* row = row_item(selection_[i]);
        value.l_value.push_back(row ? selection_[i] : -1);
        value.l_value_ids.push_back(row ? row->custom_id() : -1);
        if (!row)
            continue;
        if (i > 0)
            value.s_data += "|";
        value.s_data += row->label();
    }
    const list_item* target_row = row_item(target);
    value.a_data = target;
    value.b_data = target_row ? target_row->custom_id() : -1;
    value.c_data = after ? 1 : 0;
    value.d_data = into ? 1 : 0;
    send_event(std::move(value));
}

void list::move_selection(int32_t target, bool after, bool into)
{
    list_item* target_row = row_item(target);
    if (!target_row)
        return;
    const int32_t new_level = target_row->level() + (into ? 1 : 0);
    std::vector<list_item*> selected = get_selected_items();
    list_item* current = get_current_item();
    const size_t target_descendants = get_descendants(target_row).size();

    std::vector<item*> moved;
    std::vector<item*> kept;
    int32_t insert_at = 0;
    const std::vector<item*> rows = items_;
    for (int32_t i = 0; i < int32_t(rows.size()); ++i) {
        item* holder = rows[size_t(i)];
        if (i == target)
            insert_at = int32_t(kept.size());
        if (std::find(moved.begin(), moved.end(), holder) != moved.end())
            continue;
        list_item* row = row_item(i);
        if (row && is_selected(i)) {
            const std::vector<list_item*> below = get_descendants(row);
            const int32_t shift = new_level - row->level();
            moved.push_back(holder);
            row->set_level(new_level);
            for (list_item* descendant : below) {
                descendant->set_level(descendant->level() + shift);
                moved.push_back(descendant->get_parent());
            }
            continue;
        }
        kept.push_back(holder);
        if (i == target && after)
            insert_at += into ? 1 : int32_t(target_descendants + 1);
    }
    if (!VESK_ASSERT(insert_at <= int32_t(kept.size()), "insert_index <= (int)moved_items.size()"))
        insert_at = int32_t(kept.size());
    kept.insert(kept.begin() + insert_at, moved.begin(), moved.end());
    items_ = kept;
    renumber_rows();
    update_max_level();
    selection_.clear();
    current_index_ = anchor_index_ = -1;
    const std::vector<list_item*> reordered = row_items();
    for (size_t i = 0; i < reordered.size(); ++i) {
        if (reordered[i] == current)
            current_index_ = int32_t(i);
        const auto found = std::find(selected.begin(), selected.end(), reordered[i]);
        if (found != selected.end()) {
            selection_.push_back(int32_t(i));
            selected.erase(found);
        }
        if (current_index_ >= 0 && selected.empty())
            break;
    }
    compute_size();
}

void list::auto_scroll_during_drag()
{
    container* scroller = this;
    while (scroller && !scroller->vertical_bar_shown())
        scroller = scroller->get_parent();
    if (!scroller || items_.empty())
        return;
    const int32_t pointer_y = host().mouse_position().y;
    const int32_t top = scroller->global_position().y;
    const int32_t bottom = top + scroller->height();
    const double rows = double(items_.size());
    double step = 0.0;
    if (pointer_y - top <= items_size_.y)
        step = -0.1 / rows;
    else if (bottom - pointer_y <= items_size_.y)
        step = 0.1 / rows;
    else
        return;
    scroller->set_vertical_scroll(std::clamp(scroller->vertical_scroll() + step, 0.0, 1.0));
    scroller->update_scroll_offsets();
}

} // namespace vesk::vglui
