#include "vesk/gl/ui/vglui/table_cell.h"

#include "vesk/gl/ui/vglui/icon.h"
#include "vesk/gl/ui/vglui/label.h"

#include <cstdlib>

namespace vesk::vglui {

namespace table_cell_detail {

// Every widget of a table sets both background colours to the same value and draws them itself.
void apply_cell_colour(item& target, const rgba& colour)
{
    target.set_auto_color(false);
    target.set_colors(colour, colour);
}

} // namespace table_cell_detail

// --- table_cell_base ----------------------------------------------------------------------------------------

table_cell_base::table_cell_base() : widget("", invalid_id, true, false, true)
{
    set_min_size(0, 0);
    set_margin(0);
    set_item_spacing(0);
    set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    set_size(0, 0);
    // The row and the table see the cell's mouse records too.
    set_forward_mouse_event_to_parent_flag(true);
    set_auto_color(false);
}

table_cell_base::~table_cell_base() = default;

void table_cell_base::set_data_id(int32_t value)
{
    data_id_ = value;
    changed_ = true;
}

void table_cell_base::set_base_color(double red, double green, double blue, double alpha)
{
    base_color_ = {red, green, blue, alpha};
    changed_ = true;
}

void table_cell_base::refresh_colors()
{
    rgba colour = base_color_;
    if (highlight_) {
        const double extra = (selected_ ? 2.0 : 0.0) + (mouse_over_ ? 1.0 : 0.0);
        for (int i = 0; i < 3; ++i)
            colour[size_t(i)] += extra;
    }
    table_cell_detail::apply_cell_colour(*this, colour);
}

void table_cell_base::send_cell_event(int32_t kind, mouse_button button)
{
    event value(type(), id_);
    value.event_type = kind;
    value.i_value = to_code(button);
    value.string_id = string_id_;
    send_event(std::move(value));
}

bool table_cell_base::mouse_event(const vglui::mouse_event& mouse)
{
    switch (mouse.state) {
    case mouse_state::press: send_cell_event(event_mouse_down, mouse.button); return true;
    case mouse_state::release: send_cell_event(event_mouse_up, mouse.button); return true;
    case mouse_state::double_click: send_cell_event(event_mouse_double_click, mouse.button); return true;
    case mouse_state::drag:
        send_cell_event(event_mouse_motion, mouse.button);
        if (draggable_ && (std::abs(mouse.position.x - mouse.press_position.x) > 2 ||
                           std::abs(mouse.position.y - mouse.press_position.y) > 2))
            send_cell_event(event_cell_drag_start, mouse.button);
        return true;
    default: return false;
    }
}

void table_cell_base::mouse_enter(point local)
{
    widget::mouse_enter(local);
    if (parent_)
        static_cast<item*>(parent_)->mouse_enter(local + position_);
    refresh_colors();
    send_cell_event(event_cell_mouse_enter, mouse_button::none);
}

void table_cell_base::mouse_leave()
{
    widget::mouse_leave();
    if (parent_)
        static_cast<item*>(parent_)->mouse_leave();
    refresh_colors();
    send_cell_event(event_cell_mouse_leave, mouse_button::none);
}

// --- table_cell ---------------------------------------------------------------------------------------------

table_cell::cell_item_container::cell_item_container() : widget("", invalid_id, true, false, true)
{
    set_min_size(0, 0);
    set_layout(layout_horizontal);
    set_item_spacing(0);
    set_margin(0);
    set_forward_mouse_event_to_parent_flag(true);
    // The cell, not its content, is what the pointer finds (labels take the focus only while editable).
    set_accept_focus(false);
}

void table_cell::cell_item_container::mouse_enter(point local)
{
    widget::mouse_enter(local);
    if (parent_)
        static_cast<item*>(parent_)->mouse_enter(local + position_);
}

void table_cell::cell_item_container::mouse_leave()
{
    widget::mouse_leave();
    if (parent_)
        static_cast<item*>(parent_)->mouse_leave();
}

table_cell::table_cell(int32_t id)
{
    lock_size();
    set_layout(layout_horizontal);
    set_margin(0);
    set_item_spacing(0);
    alignment_ = {align_centre, align_centre};

    content_ = new cell_item_container();

    icon_ = new vglui::icon("", id);
    icon_->set_accept_focus(false);
    icon_->set_keep_aspect_ratio(true);
    icon_->set_min_size(0, 0);
    icon_->set_size(0, 0);
    icon_->set_visible(false);
    insert_item(icon_);

    label_ = new vglui::label("", id);
    label_->set_accept_focus(false);
    label_->set_alignment(align_centre, align_centre);
    content_->insert_item(label_);
    insert_item(content_);
    unlock_size(false);
    changed_ = true;
    refresh_colors();
}

table_cell::~table_cell() = default;

std::string table_cell::text() const
{
    return label_ ? label_->text() : std::string();
}

void table_cell::set_label(const std::string& text)
{
    if (!label_ || label_->text() == text)
        return;
    label_->set_label(text);
    changed_ = true;
}

void table_cell::set_alignment(int32_t horizontal, int32_t vertical)
{
    alignment_ = {horizontal, vertical};
    changed_ = true;
}

void table_cell::set_icon_texture(const gl::texture_rectangle& picture)
{
    if (icon_)
        icon_->set_texture(picture, false);
    always_show_icon_ = false;
    changed_ = true;
}

void table_cell::set_always_show_icon(bool value)
{
    always_show_icon_ = value;
    changed_ = true;
}

void table_cell::set_editable(bool value)
{
    editable_for_edit_only_ = false;
    if (label_) {
        label_->set_editable(value);
        label_->set_cursor(value ? cursor_text : cursor_arrow);
    }
    changed_ = true;
}

void table_cell::begin_edit()
{
    if (!label_)
        return;
    if (!label_->editable())
        editable_for_edit_only_ = true;
    label_->set_editable(true);
    label_->set_accept_focus(true);
    label_->set_editing(true);
    changed_ = true;
}

void table_cell::end_edit()
{
    if (!label_ || label_->editing() || !editable_for_edit_only_)
        return;
    editable_for_edit_only_ = false;
    set_editable(false);
    label_->set_accept_focus(false);
}

void table_cell::set_start_offset(int32_t value)
{
    start_offset_ = value;
    changed_ = true;
}

void table_cell::set_style(int32_t style)
{
    if (label_)
        label_->apply_style(style);
    changed_ = true;
}

void table_cell::layout(int32_t width, int32_t height)
{
    lock_size();
    const int32_t start = start_offset_;
    int32_t x = start;
    if (icon_) {
        const int32_t h = icon_->height();
        if (h != 0) {
            int32_t icon_x = start;
            if (alignment_.x == align_centre)
                icon_x = start + (width - h) / 2;
            else if (alignment_.x == align_right)
                icon_x = start + width - h;
            icon_->set_position(icon_x, 0);
        } else {
            icon_->set_position(start, 0);
        }
        icon_->set_size(height, height);
        const bool shown = icon_->texture().is_valid() || always_show_icon_;
        icon_->set_visible(shown);
        if (shown)
            x = start + height;
    }
    if (content_) {
        content_->set_tooltip(tooltip_);
        if (contextual_menu_ != content_->contextual_menu()) {
            content_->remove_contextual_menu();
            if (contextual_menu_)
                content_->set_contextual_menu(contextual_menu_);
        }
        if (label_) {
            content_->set_visible(!label_->text().empty() || label_->editable());
            label_->set_max_size(std::max(0, width - x), label_->max_size().y);
            if (label_->style() != style_none && content_->item_count() == 1) {
                label_->set_size(std::max(0, width - x), height);
                label_->set_alignment(alignment_.x, alignment_.y);
            }
            label_->set_accept_focus(label_->editable());
            if (label_->editing() && host().focused_item() != label_)
                host().set_focus(label_);
        }
        content_->compute_size();
        const point extent = content_->size();
        const int32_t y = alignment_.y == align_centre ? (height - extent.y) / 2 : 0;
        // Centred or pushed to the end within the room right of the icon.
        int32_t content_x = x;
        if (alignment_.x == align_centre)
            content_x += (width - x - extent.x) / 2;
        else if (alignment_.x == align_right)
            content_x += width - x - extent.x;
        content_->set_position(content_x, y);
    }
    unlock_size(false);
    set_size(width, height);
    refresh_colors();
}

// --- table_cell_custom --------------------------------------------------------------------------------------

table_cell_custom::table_cell_custom() = default;

void table_cell_custom::layout(int32_t width, int32_t height)
{
    set_max_size(width, height);
    set_size(width, height);
    refresh_colors();
}

} // namespace vesk::vglui
