#include "vesk/gl/ui/vglui/table_header.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/ui/vglui/label.h"

#include <algorithm>

namespace vesk::vglui {

namespace table_header_detail {

// The skin picture of a sort arrow with its own size, else the small-button size.
void apply_arrow(button& target, int32_t element)
{
    target.apply_style(element);
    const gl::texture_rectangle* picture = host().skin_texture(element, state_free);
    if (!picture || picture->width() <= 0 || picture->height() <= 0)
        target.set_size(small_button_size, small_button_size);
}

} // namespace table_header_detail

table_header::sort_button::sort_button() : button("default button", invalid_id) {}

table_header::sort_button::~sort_button() = default;

void table_header::sort_button::mouse_enter(point local)
{
    mouse_over_ = true;
    host().set_cursor(cursor_);
    if (parent_)
        static_cast<item*>(parent_)->mouse_enter(local + position_);
}

void table_header::sort_button::mouse_leave()
{
    mouse_over_ = false;
    host().set_cursor(cursor_arrow);
    if (parent_)
        static_cast<item*>(parent_)->mouse_leave();
}

table_header::table_header(int32_t id) : table_cell(id)
{
    lock_size();
    set_layout(layout_vertical);
    sort_button_ = new sort_button();
    sort_button_->set_visible(false);
    sort_button_->apply_style(style_sort_ascending);
    sort_button_->set_size(small_button_size, small_button_size);
    sort_button_->set_forward_mouse_event_to_parent_flag(true);
    // The header takes the press that sorts.
    sort_button_->set_accept_focus(false);
    if (content_ && label_) {
        content_->remove_item(label_, false);
        content_->insert_item(sort_button_);
        content_->insert_item(label_);
    } else {
        delete sort_button_;
        sort_button_ = nullptr;
    }
    unlock_size(false);
    changed_ = true;
}

table_header::~table_header() = default;

int32_t table_header::minimum_width() const
{
    const std::string text = label_ ? label_->text() : std::string();
    const int32_t text_extent =
        text.empty() ? 0 : font::font_manager::instance()->get_text_width(text, font::font_description("arial", 16));
    return text_extent + small_button_size + 8;
}

void table_header::set_width(int32_t width)
{
    set_size(std::max(width, minimum_width()), size_.y);
    changed_ = true;
}

bool table_header::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.state != mouse_state::press || mouse.button != mouse_button::left)
        return false;
    if (sort_callback_) {
        // The callback may refill the table; it runs on a copy so that it can replace itself.
        auto callback = sort_callback_;
        callback();
    }
    return true;
}

void table_header::refresh_colors()
{
    rgba colour = base_color_;
    if (sortable_ && mouse_over_)
        for (int i = 0; i < 3; ++i)
            colour[size_t(i)] += 1.0;
    set_auto_color(false);
    set_colors(colour, colour);
}

void table_header::set_sort_state(int32_t state)
{
    sort_state_ = state;
    changed_ = true;
}

void table_header::update_sort_icon()
{
    if (!sort_button_)
        return;
    if (sort_state_ == unsorted) {
        sort_button_->set_visible(false);
        return;
    }
    table_header_detail::apply_arrow(*sort_button_,
                                     sort_state_ == sorted_ascending ? style_sort_ascending : style_sort_descending);
    sort_button_->set_visible(sortable_);
}

} // namespace vesk::vglui
