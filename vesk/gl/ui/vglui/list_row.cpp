#include "vesk/gl/ui/vglui/list_row.h"

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/container.h"

#include <algorithm>

namespace vesk::vglui {

list_row_item* as_row(item* it)
{
    if (!it || it->type() != type_list_item)
        return nullptr;
    return dynamic_cast<list_row_item*>(it);
}

namespace list_row_detail {

item* row_item_of(const item* child)
{
    if (!child || child->type() != type_widget)
        return nullptr;
    item* candidate = static_cast<const container*>(child)->item_at(1);
    return as_row(candidate) ? candidate : nullptr;
}

} // namespace list_row_detail

std::vector<item*> container::get_list_items() const
{
    std::vector<item*> rows;
    for (const item* child : items_)
        if (item* row = list_row_detail::row_item_of(child))
            rows.push_back(row);
    return rows;
}

item* container::get_cell_item(int32_t index) const
{
    return list_row_detail::row_item_of(item_at(index));
}

item* container::find_list_item(int32_t custom_id) const
{
    for (item* row : get_list_items())
        if (as_row(row)->custom_id() == custom_id)
            return row;
    return nullptr;
}

item* container::parent_list_item(item* row_item) const
{
    list_row_item* row = as_row(row_item);
    if (!row || row->level() == 0)
        return nullptr;
    const std::vector<item*> rows = get_list_items();
    const auto found = std::find(rows.begin(), rows.end(), row_item);
    if (found == rows.end())
        return nullptr;
    for (auto it = std::make_reverse_iterator(found); it != rows.rend(); ++it)
        if (as_row(*it)->level() < row->level())
            return *it;
    return nullptr;
}

namespace list_rows {

void clear(container& list, list_row_state& state)
{
    state.selection.clear();
    state.current_row = -1;
    state.anchor_row = -1;
    state.tree_mode = 0;
    list.clear_items(true);
    state.rows_width = list.width() - 2 * list.margin();
    if (state.auto_item_size)
        state.item_size_width = state.rows_width;
}

std::vector<item*> child_rows(container& list, item* row_item)
{
    std::vector<item*> children;
    list_row_item* row = as_row(row_item);
    if (!row)
        return children;
    const std::vector<item*> rows = list.get_list_items();
    auto found = std::find(rows.begin(), rows.end(), row_item);
    if (found == rows.end())
        return children;
    const int32_t level = row->level();
    for (++found; found != rows.end(); ++found) {
        const int32_t below = as_row(*found)->level();
        if (below <= level)
            break;
        if (below == level + 1)
            children.push_back(*found);
    }
    return children;
}

void remove_rows(container& list, const std::vector<item*>& row_items)
{
    std::vector<item*> row_widgets;
    for (item* row_item : row_items)
        if (row_item && row_item->get_parent() && row_item->get_parent()->get_parent() == &list)
            row_widgets.push_back(row_item->get_parent());
    list.remove_items(row_widgets, true);
}

void remove_child_rows(container& list, item* row_item)
{
    remove_rows(list, child_rows(list, row_item));
}

void send_fold_event(container& list, item* row_item)
{
    event value;
    value.type = list.type();
    value.event_type = event_restore;
    value.id = list.id();
    value.string_id = list.string_id();
    value.event_name = row_item->label();
    value.caller_id = as_row(row_item)->custom_id();
    value.caller_string_id = row_item->string_id();
    list.send_event(std::move(value));
}

void collapse_row(container& list, int32_t index)
{
    item* row_item = list.get_cell_item(index);
    list_row_item* row = as_row(row_item);
    if (!row || row->collapsed())
        return;
    row->set_collapsed(true);
    list.compute_size();
    send_fold_event(list, row_item);
}

void expand_row(container& list, int32_t index)
{
    item* row_item = list.get_cell_item(index);
    list_row_item* row = as_row(row_item);
    if (!row || !row->collapsed())
        return;
    row->set_collapsed(false);
    list.compute_size();
    send_fold_event(list, row_item);
}

void fold_ancestors(container& list, int32_t value, bool collapse)
{
    item* row_item = list.find_list_item(value);
    if (!row_item)
        return;
    const int32_t steps = as_row(row_item)->level();
    item* ancestor = row_item;
    for (int32_t step = 0; step < steps; ++step) {
        ancestor = list.parent_list_item(ancestor);
        if (!ancestor)
            break;
        const int32_t index = row_index_of_value(list, as_row(ancestor)->custom_id());
        const std::vector<item*> rows = list.get_list_items();
        const auto position = std::find(rows.begin(), rows.end(), ancestor);
        const int32_t row_index = position == rows.end() ? index : int32_t(position - rows.begin());
        if (collapse)
            collapse_row(list, row_index);
        else
            expand_row(list, row_index);
    }
}

int32_t row_index_of_value(container& list, int32_t value)
{
    const std::vector<item*> rows = list.get_list_items();
    for (size_t i = 0; i < rows.size(); ++i)
        if (as_row(rows[i])->custom_id() == value)
            return int32_t(i);
    return -1;
}

int32_t row_at(container& list, point local)
{
    const std::vector<item*> rows = list.get_list_items();
    if (rows.empty())
        return -1;
    item* hit = list.get_item_at(local, item_filter{});
    const auto found = std::find(rows.begin(), rows.end(), hit);
    return found == rows.end() ? -1 : int32_t(found - rows.begin());
}

void drop_index(container& list, point local, int32_t& index, bool& after)
{
    index = -1;
    after = false;
    const int32_t count = list.item_count();
    if (count == 0)
        return;
    const bool vertical_axis = list.layout() == layout_vertical;
    // The point in content coordinates: the scroll offset taken back out.
    int32_t c = vertical_axis ? local.y : local.x;
    const point extent = list.item::size();
    const point content = list.content_size();
    if (vertical_axis && list.vertical_bar_shown())
        c -= static_cast<int32_t>(double(content.y - extent.y) * -list.vertical_scroll());
    if (!vertical_axis && list.horizontal_bar_shown())
        c -= static_cast<int32_t>(double(content.x - extent.x) * -list.horizontal_scroll());
    const std::vector<item*> rows = list.get_list_items();
    if (!VESK_ASSERT(rows.size() == size_t(count), "list_items.size() == items_.size()"))
        return;
    auto along = [vertical_axis](const item* it) { return vertical_axis ? it->position().y : it->position().x; };
    auto extent_of = [vertical_axis](const item* it) { return vertical_axis ? it->height() : it->width(); };
    auto mid = [&](int32_t r) {
        const item* w = list.item_at(r);
        return along(w) + extent_of(w) / 2;
    };
    int32_t last = -1;
    for (int32_t r = count - 1; r >= 0; --r)
        if (list.item_at(r)->visible_flag()) {
            last = r;
            break;
        }
    if (last < 0)
        return;
    if (c <= mid(0)) {
        index = 0;
        return;
    }
    if (c >= mid(last)) {
        index = last;
        after = true;
        return;
    }
    int32_t previous = 0;
    for (int32_t r = 1; r < count; ++r) {
        const item* row_widget = list.item_at(r);
        if (!row_widget->visible_flag())
            continue;
        const item* previous_widget = list.item_at(previous);
        if (as_row(rows[size_t(previous)])->level() > as_row(rows[size_t(r)])->level() &&
            c <= along(previous_widget) + extent_of(previous_widget)) {
            index = previous;
            after = true;
            return;
        }
        if (c <= mid(r)) {
            index = r;
            return;
        }
        previous = r;
    }
}

point drop_marker_position(container& list)
{
    int32_t index = -1;
    bool after = false;
    drop_index(list, list.drop_position(), index, after);
    item* row_item = list.get_cell_item(index);
    if (index < 0 || !row_item)
        return {0, 0};
    const item* row_widget = list.item_at(index);
    const item* first = list.item_at(0);
    point p = row_item->position() + row_widget->position() + first->scroll_offset();
    const bool vertical_axis = list.layout() == layout_vertical;
    int32_t& axis = vertical_axis ? p.y : p.x;
    if (after)
        axis += (vertical_axis ? row_widget->height() : row_widget->width()) - 2;
    else if (index > 0)
        axis -= list.item_spacing() / 2 + 2;
    return p;
}

} // namespace list_rows

} // namespace vesk::vglui
