#include "vesk/gl/ui/vglui/list.h"

#include "vesk/core/assert.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace list_detail {

// Reads a 0/1 flag and its closing tag.
void read_flag(std::istream& in, bool& value, const char* close)
{
    int number = 0;
    if (in >> number)
        value = number != 0;
    xml_text::expect_close(in, close, __FILE__, __LINE__);
}

void read_int(std::istream& in, int32_t& value, const char* close)
{
    int32_t number = 0;
    if (in >> number)
        value = number;
    xml_text::expect_close(in, close, __FILE__, __LINE__);
}

} // namespace list_detail

list::list(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position)
    : container(std::move(name), id, visible, bar_visible, fixed, position)
{
}

list::~list()
{
    items_contextual_menu_.reset();
}

void list::register_tags()
{
    list_item::register_tags();
    register_item_creator("<list>", []() -> item* { return new list("", invalid_id, true, false, true); });
}

// --- Rows -------------------------------------------------------------------------------------------------

list_item* list::row_item(int32_t index) const
{
    return static_cast<list_item*>(get_cell_item(index));
}

std::vector<list_item*> list::row_items() const
{
    std::vector<list_item*> rows;
    for (item* it : get_list_items())
        rows.push_back(static_cast<list_item*>(it));
    return rows;
}

item* list::build_row(list_item* row)
{
    auto* holder = new widget(row->label(), invalid_id, true, false, true);
    holder->set_margin(0);
    holder->set_item_spacing(0);
    holder->set_layout(layout_horizontal);
    holder->set_items_alignment(1, 0);
    holder->set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    holder->set_forward_mouse_event_to_parent_flag(true);
    holder->set_accept_focus(accept_focus_);

    // The fold arrow: hidden until the list is a tree; it reports its row index and folded state.
    auto* arrow = new sub_list_button("default button", invalid_id);
    arrow->set_visible(false);
    arrow->set_row_index(row->row_index());
    arrow->set_collapsed(row->collapsed());
    arrow->set_callback([this](const event& value) { on_row_event(value); });
    holder->insert_item(arrow);
    holder->insert_item(row);

    if (!row->columns().empty()) {
        const auto& texts = row->columns();
        auto* strip = new widget("", invalid_id, true, false, true);
        strip->set_accept_focus(false);
        strip->set_margin(0);
        strip->set_layout(layout_horizontal);
        strip->set_items_alignment(2, 0);
        strip->set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
        strip->set_colors(row->foreground_color(), row->second_color());
        strip->set_auto_color(false);
        strip->set_position_policy(policy_absolute);
        strip->set_position(columns_x_, 0);
        for (size_t i = 0; i < texts.size(); ++i) {
            auto* column = new vglui::label(texts[i], int32_t(i + 1));
            column->set_colors(row->foreground_color(), row->second_color());
            column->apply_style(row->style());
            column->set_size(column_width_, row->height());
            strip->insert_item(column);
        }
        strip->set_size(int32_t(texts.size()) * column_width_, row->height());
        holder->insert_item(strip);
        holder->set_colors(row->foreground_color(), row->second_color());
        holder->set_auto_color(false);
    }
    return holder;
}

void list::insert_item(list_item* row)
{
    insert_item_at(row, item_count(), 0);
}

void list::insert_item_at(list_item* row, int32_t index, int32_t level)
{
    if (!row || index < 0)
        return;
    const int32_t count = item_count();
    max_level_ = std::max(max_level_, level);
    row->set_row_index(index);
    row->set_level(level);
    row->set_position_policy(policy_layout);
    row->set_accept_focus(accept_focus_);
    row->set_editable(editable_);
    row->set_callback([this](const event& value) { on_row_event(value); });
    row->set_contextual_menu(items_contextual_menu_);

    if (auto_size_mode_) {
        if (row->width() < max_item_width_) {
            row->set_size(max_item_width_, row->height());
        } else {
            max_item_width_ = row->width();
            items_size_.x = max_item_width_;
            for (list_item* other : row_items())
                other->set_size(max_item_width_, other->height());
        }
    } else {
        row->set_size(items_size_);
    }

    item* holder = build_row(row);
    if (index < count)
        container::insert_item(index, holder);
    else
        container::insert_item(holder);

    for (int32_t& entry : selection_)
        if (entry >= index)
            ++entry;
    if (current_index_ >= index)
        ++current_index_;
    if (anchor_index_ >= index)
        ++anchor_index_;
    if (index < count)
        renumber_rows();
    else
        row->set_row_index(count);
    if (auto* arrow = dynamic_cast<sub_list_button*>(static_cast<container*>(holder)->item_at(0)))
        arrow->set_row_index(row->row_index());
}

void list::insert_child_item(list_item* parent, list_item* row)
{
    if (!row)
        return;
    const std::vector<list_item*> rows = row_items();
    const auto found = parent ? std::find(rows.begin(), rows.end(), parent) : rows.end();
    if (found == rows.end()) {
        insert_item_at(row, item_count(), 0);
        return;
    }
    size_t next = size_t(found - rows.begin()) + 1;
    while (next < rows.size() && rows[next]->level() > parent->level())
        ++next;
    insert_item_at(row, int32_t(next), parent->level() + 1);
}

std::vector<item*> list::children_for_saving() const
{
    return get_list_items();
}

bool list::insert_loaded_list_item(item* row)
{
    auto* loaded = dynamic_cast<list_item*>(row);
    if (!loaded)
        return false;
    insert_item(loaded);
    return true;
}

void list::remove_list_item(list_item* row)
{
    if (!row)
        return;
    if (row->level() < max_level_) {
        std::vector<list_item*> children;
        for (item* child : list_rows::child_rows(*this, row))
            children.push_back(static_cast<list_item*>(child));
        remove_list_items(children);
    }
    container* holder = row->get_parent();
    if (!VESK_ASSERT(holder != nullptr, "it->get_parent() != 0"))
        return;
    const std::vector<item*>& rows = items_;
    const auto found = std::find(rows.begin(), rows.end(), static_cast<item*>(holder));
    if (found == rows.end())
        return;
    const int32_t index = int32_t(found - rows.begin());
    deselect_row(index);
    container::remove_item(holder, true);
    for (int32_t& entry : selection_)
        if (entry > index)
            --entry;
    for (int32_t* kept : {&current_index_, &anchor_index_}) {
        if (*kept == index)
            *kept = -1;
        else if (*kept > index)
            --*kept;
    }
    renumber_rows();
    update_max_level();
    compute_size();
}

void list::remove_list_items(const std::vector<list_item*>& rows)
{
    if (rows.empty())
        return;
    lock_size();
    for (list_item* row : rows)
        remove_list_item(row);
    unlock_size(true);
}

void list::remove_items(int32_t index, int32_t count)
{
    lock_size();
    int32_t removed = 0;
    while (list_item* row = row_item(index)) {
        if (count >= 0 && removed >= count)
            break;
        remove_list_item(row);
        ++removed;
    }
    unlock_size(true);
}

void list::remove_item(int32_t index)
{
    remove_list_item(row_item(index));
}

bool list::has_children(list_item* row) const
{
    if (!row)
        return false;
    if (row->has_children())
        return true;
    const list_item* next = row_item(row->row_index() + 1);
    return next && row_item(row->row_index()) == row && next->level() > row->level();
}

std::vector<list_item*> list::get_descendants(list_item* row) const
{
    std::vector<list_item*> result;
    if (!row)
        return result;
    const std::vector<list_item*> rows = row_items();
    const auto found = std::find(rows.begin(), rows.end(), row);
    if (found == rows.end())
        return result;
    for (auto it = found + 1; it != rows.end() && (*it)->level() > row->level(); ++it)
        result.push_back(*it);
    return result;
}

void list::renumber_rows()
{
    const std::vector<list_item*> rows = row_items();
    VESK_ASSERT(rows.size() == items_.size(), "list_items.size() == items_.size()");
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->set_row_index(int32_t(i));
    std::vector<sub_list_button*> arrows;
    for (item* child : items_)
        if (auto* holder = dynamic_cast<container*>(child))
            if (auto* arrow = dynamic_cast<sub_list_button*>(holder->item_at(0)))
                arrows.push_back(arrow);
    VESK_ASSERT(arrows.size() == items_.size(), "sub_list_buttons.size() == items_.size()");
    for (size_t i = 0; i < arrows.size(); ++i)
        arrows[i]->set_row_index(int32_t(i));
}

void list::update_max_level()
{
    const std::vector<list_item*> rows = row_items();
    VESK_ASSERT(rows.size() == items_.size(), "list_items.size() == items_.size()");
    max_level_ = 0;
    for (const list_item* row : rows)
        max_level_ = std::max(max_level_, row->level());
}

void list::collapse_row(int32_t index)
{
    list_item* row = row_item(index);
    if (!row || row->collapsed())
        return;
    row->set_collapsed(true);
    compute_size();
    bool deselected = false;
    for (list_item* descendant : get_descendants(row)) {
        const int32_t at = descendant->row_index();
        if (is_selected(at)) {
            deselect_row(at);
            deselected = true;
        }
        if (current_index_ == at)
            current_index_ = -1;
    }
    if (deselected)
        send_list_event(event_selection_changed);
    event folded;
    folded.type = type_list;
    folded.event_type = event_minimize;
    folded.id = id_;
    folded.string_id = string_id_;
    folded.event_name = row->label();
    folded.caller_id = row->custom_id();
    folded.caller_string_id = row->string_id();
    send_event(std::move(folded));
}

void list::expand_row(int32_t index)
{
    list_rows::expand_row(*this, index);
}

void list::set_editable(bool value)
{
    editable_ = value;
    for (list_item* row : row_items())
        row->set_editable(value);
}

void list::set_items_contextual_menu(std::shared_ptr<container> menu)
{
    items_contextual_menu_ = std::move(menu);
    for (list_item* row : row_items())
        row->set_contextual_menu(items_contextual_menu_);
}

void list::set_items_size(point size)
{
    auto_size_mode_ = false;
    items_size_ = size;
    for (list_item* row : row_items())
        row->set_size(size);
    compute_size();
}

void list::set_accept_focus(bool value)
{
    container::set_accept_focus(value);
    for (list_item* row : row_items())
        row->set_accept_focus(value);
}

// --- Layout and drawing -----------------------------------------------------------------------------------

void list::compute_layout()
{
    const std::vector<list_item*> rows = row_items();
    if (auto_size_mode_) {
        max_item_width_ = 0;
        for (list_item* row : rows) {
            row->set_auto_size(true);
            max_item_width_ = std::max(max_item_width_, row->width());
        }
        items_size_.x = max_item_width_;
        for (list_item* row : rows)
            row->set_size(max_item_width_, row->height());
    }
    constexpr int32_t no_fold = 1 << 30;
    int32_t folding = no_fold;
    for (item* child : items_) {
        auto* holder = dynamic_cast<container*>(child);
        if (!holder)
            continue;
        auto* arrow = dynamic_cast<sub_list_button*>(holder->item_at(0));
        auto* row = dynamic_cast<list_item*>(holder->item_at(1));
        if (!arrow || !row)
            continue;
        if (max_level_ == 0) {
            arrow->set_visible(false);
            row->set_position_policy(policy_absolute);
            row->set_position(0, 0);
            holder->set_visible(row->visible_flag());
            continue;
        }
        const int32_t level = row->level();
        if (level <= folding)
            folding = no_fold;
        const int32_t x = items_size_.y + level * level_indent_;
        if (has_children(row)) {
            if (row->collapsed())
                folding = std::min(folding, level);
            arrow->set_position_policy(policy_absolute);
            arrow->set_position(level * level_indent_, 0);
            arrow->set_size(items_size_.y, items_size_.y);
            arrow->set_collapsed(row->collapsed());
            arrow->set_visible(true);
            row->set_position_policy(policy_absolute);
            row->set_position(x, 0);
            row->compute_size();
            holder->set_visible(level <= folding);
        } else {
            arrow->set_visible(false);
            row->set_position_policy(policy_absolute);
            row->set_position(x, 0);
            row->compute_size();
            holder->set_visible(row->visible_flag() && level <= folding);
        }
    }
    container::compute_layout();
}

void list::draw_children(point origin, float alpha)
{
    container::draw_children(origin, alpha);
    if (!drop_hover_ || !internal_drag_over_ || items_.empty())
        return;
    auto_scroll_during_drag();
    const std::vector<list_item*> rows = row_items();
    VESK_ASSERT(rows.size() == items_.size(), "list_items.size() == items_.size()");
    for (list_item* row : rows)
        row->drag_leave();
    if (allow_drop_into_ && host().key_modifiers().ctrl) {
        if (list_item* target = row_item(list_rows::row_at(*this, drop_position_)))
            target->set_drop_hover(true);
        return;
    }
    if (!show_drop_line_)
        return;
    const point at = origin + list_rows::drop_marker_position(*this);
    const bool horizontal = layout_ == layout_horizontal;
    host().set_color({1, 1, 1, 1}, 4, alpha_ * alpha, 1.0f);
    gl::engine::instance()->draw_filled_rectangle(float(at.x), float(at.y), horizontal ? 2.0f : float(items_size_.x),
                                                  horizontal ? float(items_size_.y) : 2.0f);
}

// --- Selection --------------------------------------------------------------------------------------------

bool list::is_selected(int32_t index) const
{
    return std::find(selection_.begin(), selection_.end(), index) != selection_.end();
}

void list::select_row(int32_t index)
{
    list_item* row = row_item(index);
    if (!row)
        return;
    if (!is_selected(index))
        selection_.push_back(index);
    row->set_value(true);
}

void list::deselect_row(int32_t index)
{
    const auto found = std::find(selection_.begin(), selection_.end(), index);
    if (found == selection_.end())
        return;
    selection_.erase(found);
    if (list_item* row = row_item(index))
        row->set_value(false);
}

void list::add_to_selection(int32_t index)
{
    if (selection_mode_ == select_multiple)
        select_row(index);
}

void list::remove_from_selection(int32_t index)
{
    if (selection_mode_ == select_multiple)
        deselect_row(index);
}

void list::clear_check_states()
{
    selection_.clear();
    for (list_item* row : row_items())
        row->set_value(false);
}

void list::set_selected_index(int32_t index)
{
    if (selection_mode_ == select_none)
        return;
    const std::vector<int32_t> previous = selection_;
    for (int32_t entry : previous)
        deselect_row(entry);
    if (row_item(index)) {
        current_index_ = anchor_index_ = index;
        select_row(index);
    } else {
        current_index_ = anchor_index_ = -1;
    }
}

void list::set_selected_item(list_item* row)
{
    const std::vector<list_item*> rows = row_items();
    const auto found = std::find(rows.begin(), rows.end(), row);
    if (row && found != rows.end())
        set_selected_index(int32_t(found - rows.begin()));
}

void list::set_selected_value(int32_t custom_id)
{
    set_selected_index(list_rows::row_index_of_value(*this, custom_id));
}

void list::set_selected_indices(std::vector<int32_t> indices, int32_t current)
{
    if (selection_mode_ == select_multiple) {
        clear_check_states();
        if (current != -1)
            current_index_ = anchor_index_ = -1;
        for (int32_t index : indices) {
            list_item* row = row_item(index);
            if (!row)
                continue;
            if (index == current)
                current_index_ = anchor_index_ = index;
            selection_.push_back(index);
            row->set_value(true);
        }
    }
    indices.clear();
}

void list::set_selected_values(std::vector<int32_t> custom_ids, int32_t current_custom_id)
{
    std::vector<int32_t> indices;
    for (int32_t id : custom_ids) {
        const int32_t index = list_rows::row_index_of_value(*this, id);
        if (index >= 0)
            indices.push_back(index);
    }
    custom_ids.clear();
    set_selected_indices(std::move(indices), list_rows::row_index_of_value(*this, current_custom_id));
}

void list::set_selection_mode(const int32_t& mode)
{
    selection_mode_ = mode;
    if (mode == select_none) {
        current_index_ = anchor_index_ = -1;
        clear_check_states();
    } else if (mode == select_single) {
        selection_.clear();
        if (row_item(current_index_))
            selection_.push_back(current_index_);
        for (list_item* row : row_items())
            row->set_value(row->row_index() == current_index_);
    }
}

void list::select_with_children(list_item* row, bool include_self)
{
    if (selection_mode_ != select_multiple || !row)
        return;
    const std::vector<int32_t> previous = selection_;
    for (int32_t entry : previous)
        deselect_row(entry);
    set_selected_index(row->row_index() + (include_self ? 0 : 1));
    for (list_item* descendant : get_descendants(row))
        if (descendant->visible_flag())
            select_row(descendant->row_index());
}

std::vector<list_item*> list::get_selected_items() const
{
    std::vector<list_item*> rows;
    for (int32_t entry : selection_)
        if (list_item* row = row_item(entry))
            rows.push_back(row);
    return rows;
}

list_item* list::edit_current_item()
{
    list_item* row = get_current_item();
    if (row && row->editable()) {
        set_selected_index(current_index_);
        row->start_label_editing();
        return nullptr;
    }
    return row;
}

void list::focus_current_item()
{
    list_item* row = get_current_item();
    if (!row || host().focused_item() == row)
        return;
    // The host tells the old focus item it lost the focus, then the row that it gained it.
    host().set_focus(row);
}

void list::set_hovered_list_item(int32_t index)
{
    for (list_item* row : row_items()) {
        if (row->row_index() == index)
            row->mouse_enter({0, 0});
        else
            row->mouse_leave();
    }
}

void list::set_item_style(int32_t index, const int32_t& style)
{
    if (list_item* row = row_item(index))
        row->apply_style(style);
}

void list::send_list_event(int32_t event_type)
{
    event value;
    value.type = type_list;
    value.event_type = event_type;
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
    send_event(std::move(value));
}

// --- Input ------------------------------------------------------------------------------------------------

void list::on_row_event(const event& value)
{
    if (value.type == type_list_item) {
        if (value.event_type != event_button_pressed && value.event_type != event_rename &&
            value.event_type != event_drop)
            return;
        event copy(value);
        copy.i_value = value.id;
        copy.id = id_;
        copy.string_id = string_id_;
        copy.type = type_list;
        send_event(std::move(copy));
        return;
    }
    if (value.type == type_button && value.event_type == event_button_pressed && row_item(value.id)) {
        if (value.b_value)
            expand_row(value.id);
        else
            collapse_row(value.id);
    }
}

void list::toggle_row(int32_t target)
{
    current_index_ = anchor_index_ = target;
    if (is_selected(target))
        deselect_row(target);
    else
        select_row(target);
}

void list::select_range(int32_t target)
{
    const int32_t from = std::min(std::max(anchor_index_, 0), target);
    const int32_t to = std::max(std::max(anchor_index_, 0), target);
    const int32_t count = item_count();
    for (int32_t i = 0; i < count; ++i) {
        if (i >= from && i <= to)
            select_row(i);
        else
            deselect_row(i);
    }
    current_index_ = target;
}

bool list::mouse_event(const vglui::mouse_event& mouse)
{
    if (container::mouse_event(mouse))
        return true;
    int32_t target = -1;
    list_item* target_row = nullptr;
    if (item* focused = host().focused_item()) {
        for (list_item* row : row_items())
            if (row == focused) {
                target_row = row;
                target = row->row_index();
            }
    }
    if (target_row && target_row->icon_pressed())
        return true;
    switch (mouse.state) {
    case mouse_state::double_click:
        clear_gesture();
        if (target_row)
            send_list_event(event_mouse_double_click);
        return true;
    case mouse_state::press:
        clear_gesture();
        if (!target_row)
            return true;
        pressed_on_row_ = true;
        if (selection_mode_ == select_single) {
            set_selected_index(target);
            send_list_event(event_selection_changed);
        } else if (selection_mode_ == select_multiple) {
            if (mouse.button == mouse_button::right && is_selected(target)) {
                current_index_ = target;
            } else if (items_draggable_ && target_row->draggable() && is_selected(target) &&
                       (mouse.button != mouse_button::middle || mouse.ctrl)) {
                // Wait for the release, so that dragging keeps the selection.
                selection_deferred_ = true;
                current_index_ = target;
            } else if (mouse.ctrl && !mouse.shift) {
                toggle_row(target);
                send_list_event(event_selection_changed);
            } else if (!mouse.ctrl && !mouse.shift) {
                if (mouse.button == mouse_button::middle)
                    select_with_children(target_row, true);
                else
                    set_selected_index(target);
                send_list_event(event_selection_changed);
            } else {
                if (mouse.ctrl && mouse.button == mouse_button::middle && has_children(target_row))
                    select_with_children(target_row, false);
                else
                    select_range(target);
                send_list_event(event_selection_changed);
            }
        }
        return true;
    case mouse_state::release:
        if (target_row && selection_mode_ == select_multiple && selection_deferred_ && !drag_started_) {
            if (mouse.ctrl && !mouse.shift)
                toggle_row(target);
            else if (!mouse.ctrl && !mouse.shift)
                set_selected_index(target);
            else
                select_range(target);
            send_list_event(event_selection_changed);
        }
        clear_gesture();
        return true;
    case mouse_state::drag: start_row_drag(mouse); return false;
    default: return false;
    }
}

void list::bring_into_view(int32_t row)
{
    container* scroller = this;
    while (scroller && !scroller->vertical_bar_shown())
        scroller = scroller->get_parent();
    if (!scroller)
        return;
    const int32_t h = items_size_.y;
    const int32_t s = item_spacing_;
    const int32_t content = scroller->content_size().y;
    const int32_t visible = scroller->height();
    const int32_t range = content - visible;
    if (range <= 0)
        return;
    const int32_t scrolled = int32_t(double(range) * scroller->vertical_scroll());
    int32_t position = scrolled;
    if ((row + 1) * h + row * s > visible + scrolled)
        position = scrolled + h + s;
    else if (row * (h + s) < scrolled)
        position = scrolled - (h + s);
    else
        return;
    scroller->set_vertical_scroll(double(position) / double(range));
    scroller->update_scroll_offsets();
}

bool list::key_event(int32_t key, vglui::key_state key_state)
{
    const bool handled = container::key_event(key, key_state);
    if (key_state != key_state::pressed)
        return handled;
    const auto modifiers = host().key_modifiers();
    const bool plain = !modifiers.ctrl && !modifiers.shift && !modifiers.alt;
    if (keyboard_navigation_ && plain && (key == key_up || key == key_down)) {
        const int32_t step = key == key_up ? -1 : 1;
        int32_t candidate = current_index_ + step;
        while (candidate >= 0 && candidate < item_count() && !items_[size_t(candidate)]->visible_flag())
            candidate += step;
        if (row_item(candidate)) {
            set_selected_index(candidate);
            focus_current_item();
            send_list_event(event_selection_changed);
            bring_into_view(candidate);
        }
        return true;
    }
    if (selection_mode_ == select_multiple && key == key_a && modifiers.ctrl && !modifiers.shift && !modifiers.alt) {
        for (int32_t i = 0; i < item_count(); ++i)
            if (items_[size_t(i)]->visible_flag())
                select_row(i);
        send_list_event(event_selection_changed);
        return true;
    }
    return handled;
}

void list::apply_selection_event(const event& value)
{
    if (selection_mode_ == select_single)
        set_selected_index(value.i_value);
    else if (selection_mode_ == select_multiple)
        set_selected_indices(value.l_value, value.i_value);
}

void list::process_event(const event& value)
{
    if (value.id != id_)
        return;
    switch (value.event_type) {
    case event_selection_changed: apply_selection_event(value); break;
    case event_selection_moved:
        apply_selection_event(value);
        move_selection(int32_t(value.a_data), value.c_data > 0.5, value.d_data > 0.5);
        break;
    case event_rename:
        set_selected_index(value.i_value);
        if (list_item* row = get_current_item())
            row->set_label(value.s_value);
        break;
    default: break;
    }
}

// --- Text form --------------------------------------------------------------------------------------------

std::ostream& list::save(std::ostream& out) const
{
    out << "<list>\n<list_container> ";
    container::save(out);
    out << " </list_container> <selected> " << current_index_ << " </selected> <selection_mode> " << selection_mode_
        << " </selection_mode> <editable> " << (editable_ ? 1 : 0) << " </editable> <items_draggable> "
        << (items_draggable_ ? 1 : 0) << " </items_draggable> <allow_internal_drops> "
        << (allow_internal_drops_ ? 1 : 0) << " </allow_internal_drops> <auto_size_mode> " << (auto_size_mode_ ? 1 : 0)
        << " </auto_size_mode> <items_size> " << items_size_.x << " " << items_size_.y << " </items_size> ";
    for (int32_t entry : selection_)
        out << "<msi> " << entry << "</msi> ";
    out << "</list>\n";
    return out;
}

std::istream& list::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<list>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    selection_.clear();
    while (in >> token && token != "</list>") {
        if (token == "<list_container>") {
            container::load(in);
            xml_text::expect_close(in, "</list_container>", __FILE__, __LINE__);
        } else if (token == "<msi>") {
            int32_t index = -1;
            list_detail::read_int(in, index, "</msi>");
            select_row(index);
        } else if (token == "<selected>") {
            int32_t index = -1;
            list_detail::read_int(in, index, "</selected>");
            set_selected_index(index);
        } else if (token == "<selection_mode>") {
            int32_t mode = selection_mode_;
            list_detail::read_int(in, mode, "</selection_mode>");
            set_selection_mode(mode);
        } else if (token == "<editable>") {
            list_detail::read_flag(in, editable_, "</editable>");
            set_editable(editable_);
        } else if (token == "<items_draggable>") {
            list_detail::read_flag(in, items_draggable_, "</items_draggable>");
        } else if (token == "<allow_internal_drops>") {
            list_detail::read_flag(in, allow_internal_drops_, "</allow_internal_drops>");
        } else if (token == "<auto_size_mode>") {
            list_detail::read_flag(in, auto_size_mode_, "</auto_size_mode>");
            if (!auto_size_mode_)
                set_items_size(items_size_);
        } else if (token == "<items_size>") {
            point size = items_size_;
            if (in >> size.x >> size.y)
                set_items_size(size);
            xml_text::expect_close(in, "</items_size>", __FILE__, __LINE__);
        }
    }
    if (in)
        xml_text::check_close(token, "</list>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::vglui
