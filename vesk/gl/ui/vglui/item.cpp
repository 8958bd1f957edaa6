#include "vesk/gl/ui/vglui/item.h"

#include "vesk/core/assert.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/ui/vglui/container.h"

#include <algorithm>

namespace vesk::vglui {

item::item(std::string name, int32_t id)
    : id_(id), label_(name), display_label_(std::move(name)), font_(host().default_font())
{
    VESK_ASSERT(id_ != -1);
    label_size_ = {text_width(label_), font_height()};
    size_ = {default_item_width, default_item_height};
    size_.x = std::max(size_.x, label_size_.x + 8);
}

item::item(const item& other)
    : buffers_ready_(other.buffers_ready_), parent_(other.parent_), visibility_time_(other.visibility_time_),
      id_(other.id_), string_id_(other.string_id_), style_(other.style_), label_(other.label_),
      display_label_(other.display_label_), previous_label_(other.previous_label_), skinless_(other.skinless_),
      label_image_(other.label_image_), enabled_(other.enabled_), visible_(other.visible_),
      last_drawn_frame_(other.last_drawn_frame_), layer_(other.layer_), position_(other.position_),
      scroll_offset_(other.scroll_offset_), position_policy_(other.position_policy_), auto_size_(other.auto_size_),
      size_locked_(false), size_(other.size_), min_size_(other.min_size_), max_size_(other.max_size_),
      label_size_(other.label_size_), accept_drop_(other.accept_drop_), accepted_drop_ids_(other.accepted_drop_ids_),
      accepted_drop_string_ids_(other.accepted_drop_string_ids_), drop_position_(other.drop_position_),
      ask_confirmation_(other.ask_confirmation_), confirmation_message_(other.confirmation_message_),
      tooltip_(other.tooltip_), texture_(other.texture_), contextual_menu_(other.contextual_menu_),
      accept_scroll_event_(other.accept_scroll_event_),
      forward_mouse_event_to_parent_(other.forward_mouse_event_to_parent_),
      use_label_as_tooltip_(other.use_label_as_tooltip_), auto_color_(other.auto_color_),
      foreground_color_(other.foreground_color_), second_color_(other.second_color_),
      auto_text_color_(other.auto_text_color_), text_color_(other.text_color_),
      copy_paste_enabled_(other.copy_paste_enabled_), accept_focus_(other.accept_focus_), mouse_over_(false),
      focused_(false), drop_hover_(false), shortcuts_(other.shortcuts_), callback_(other.callback_),
      cache_enabled_(other.cache_enabled_), cache_dirty_(true), zoomable_(other.zoomable_), font_(other.font_),
      cursor_(other.cursor_), alignment_(other.alignment_), geometry_cache_(other.geometry_cache_)
{
}

item::~item()
{
    // Nothing may keep pointing at an item that is gone: the host forgets it (focus, hover, drop target,
    // pop-up, queued callbacks) and a focused item hands the focus to its parent.
    item_host& h = host();
    const bool had_focus = h.forget_item(this);
    if (had_focus && parent_) {
        h.set_focused_item_silently(parent_);
        static_cast<item*>(parent_)->focus_gained(static_cast<item*>(parent_));
    }
    if (parent_) {
        container* parent = parent_;
        parent->remove_item(this, false);
        parent_ = nullptr;
    }
}

int32_t item::text_width(const std::string& text) const
{
    if (text.empty())
        return 0;
    return font::font_manager::instance()->get_text_width(text, font_);
}

int32_t item::font_height() const
{
    return font::font_manager::instance()->get_font_height(font_);
}

// --- Text ------------------------------------------------------------------------------------------------

void item::set_label(const std::string& text)
{
    if (text == label_)
        return;
    std::string cleaned = text;
    std::replace(cleaned.begin(), cleaned.end(), '\n', ' ');
    label_ = std::move(cleaned);
    display_label_ = label_;
    if (auto_size_)
        compute_size();
    else
        update_label();
    if (use_label_as_tooltip_)
        set_tooltip(text);
}

void item::set_alignment(int32_t horizontal, int32_t vertical)
{
    alignment_ = {horizontal, vertical};
}

void item::update_label()
{
    display_label_ = label_;
    label_size_ = {text_width(display_label_), font_height()};
    const int32_t ellipsis = text_width("...");
    const int32_t available = size().x - 8;
    if (label_size_.x > available && available >= ellipsis) {
        int32_t measured = label_size_.x;
        while (!display_label_.empty() && measured + ellipsis > available) {
            display_label_.pop_back();
            measured = text_width(display_label_);
        }
        display_label_ += "...";
        label_size_.x = measured + ellipsis;
    } else if (!display_label_.empty() && ellipsis > available) {
        display_label_.clear();
        label_size_.x = 0;
    }
}

void item::set_tooltip(const std::string& text)
{
    if (&text != &tooltip_)
        tooltip_ = text;
}

// --- Size and place ----------------------------------------------------------------------------------------

void item::set_size(int32_t width, int32_t height)
{
    if (width == size_.x && height == size_.y && !auto_size_)
        return;
    size_ = {width, height};
    if (min_size_.x > size_.x)
        size_.x = min_size_.x;
    if (max_size_.x < size_.x)
        size_.x = max_size_.x;
    if (min_size_.y > size_.y)
        size_.y = min_size_.y;
    if (max_size_.y < size_.y)
        size_.y = max_size_.y;
    auto_size_ = false;
    compute_size();
}

void item::set_min_size(int32_t width, int32_t height)
{
    if (min_size_ == point(width, height))
        return;
    min_size_ = {width, height};
    max_size_.x = std::max(max_size_.x, width);
    max_size_.y = std::max(max_size_.y, height);
    size_.x = std::max(size_.x, width);
    size_.y = std::max(size_.y, height);
    compute_size();
}

void item::set_max_size(int32_t width, int32_t height)
{
    if (max_size_ == point(width, height))
        return;
    max_size_ = {width, height};
    min_size_.x = std::min(min_size_.x, width);
    min_size_.y = std::min(min_size_.y, height);
    size_.x = std::min(size_.x, width);
    size_.y = std::min(size_.y, height);
    compute_size();
}

void item::set_auto_size(bool value)
{
    auto_size_ = value;
    if (value)
        compute_size();
}

void item::compute_size()
{
    if (size_locked_)
        return;
    size_locked_ = true;
    if (auto_size_) {
        const int32_t h = font_height();
        size_.x = text_width(label_) + 8;
        size_.y = static_cast<int32_t>(h * 0.25 + h);
        if (size_.x < min_size_.x)
            size_.x = min_size_.x;
        if (size_.x > max_size_.x)
            size_.x = max_size_.x;
    }
    update_label();
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
    size_locked_ = false;
}

void item::unlock_size(bool recompute)
{
    size_locked_ = false;
    if (recompute)
        compute_size();
}

void item::set_position(int32_t x, int32_t y)
{
    position_ = {x, y};
    position_policy_ = policy_absolute;
}

bool item::is_inside(point local) const
{
    return local.x >= 0 && local.x < width() && local.y >= 0 && local.y < height();
}

point item::global_position() const
{
    point result;
    for (const item* it = this; it; it = static_cast<const item*>(it->parent_))
        result += it->position_ + it->scroll_offset_;
    return result;
}

// --- State ---------------------------------------------------------------------------------------------

void item::set_visible(bool value)
{
    if (visible_ == value)
        return;
    visibility_time_ = host().now_ms();
    visible_ = value;
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
}

bool item::visible() const
{
    if (!host().is_shown())
        return false;
    for (const item* it = this; it; it = static_cast<const item*>(it->parent_))
        if (!it->visible_)
            return false;
    return true;
}

bool item::has_focus() const
{
    for (const item* it = host().focused_item(); it; it = static_cast<const item*>(it->parent_))
        if (it == this)
            return true;
    return false;
}

bool item::drawn_this_frame() const
{
    return last_drawn_frame_ == host().frame_count();
}

void item::apply_style(int32_t style)
{
    if (style == style_button || style == style_button_clip || style == style_none) {
        skinless_ = true;
    } else {
        skinless_ = false;
        const gl::texture_rectangle* picture = host().skin_texture(style, state_free);
        if (picture && picture->width() > 0 && picture->height() > 0)
            set_size(picture->width(), picture->height());
    }
    style_ = style;
}

void item::set_colors(const rgba& foreground, const rgba& second)
{
    foreground_color_ = foreground;
    second_color_ = second;
    auto_color_ = false;
}

void item::set_text_color(const rgba& colour)
{
    text_color_ = colour;
    auto_text_color_ = false;
}

void item::set_font(const font::font_description& value)
{
    if (value.name != font_.name || value.size != font_.size)
        label_image_.text.clear();
    font_ = value;
    if (auto_size_)
        compute_size();
    else
        update_label();
}

void item::set_contextual_menu(std::shared_ptr<container> menu)
{
    if (menu == contextual_menu_)
        return;
    VESK_ASSERT(menu.get() == 0 || menu->get_parent() == 0,
                "item::set_contextual_menu : contextual menu already have a parent");
    contextual_menu_ = std::move(menu);
}

void item::set_accept_drop(bool accept, std::vector<int32_t> source_ids, std::vector<std::string> source_string_ids)
{
    accept_drop_ = accept;
    accepted_drop_ids_ = std::move(source_ids);
    accepted_drop_string_ids_ = std::move(source_string_ids);
}

void item::set_confirmation(bool ask, const std::string& message)
{
    ask_confirmation_ = ask;
    confirmation_message_ = message;
}

void item::set_shortcuts(const std::vector<key_shortcut>& shortcuts)
{
    if (&shortcuts != &shortcuts_)
        shortcuts_ = shortcuts;
}

void item::render_to_image(const std::string&) {}

// --- Tree and ids --------------------------------------------------------------------------------------

container* item::get_root_container()
{
    item* top = this;
    while (top->parent_)
        top = static_cast<item*>(top->parent_);
    return top->kind() == 2 ? static_cast<container*>(top) : nullptr;
}

void item::set_parent(container* parent)
{
    VESK_ASSERT(parent != 0, "item::set_parent : item already have a parent");
    if (parent_) {
        container* previous = parent_;
        previous->remove_item(this, false);
    }
    parent_ = parent;
}

void item::unregister_from_ancestors()
{
    if (parent_)
        parent_->unregister_item_everywhere(this);
}

void item::register_with_ancestors()
{
    if (parent_)
        parent_->register_item_everywhere(this);
}

void item::set_id(int32_t id)
{
    if (id == id_)
        return;
    VESK_ASSERT(id != -1);
    unregister_from_ancestors();
    id_ = id;
    register_with_ancestors();
}

void item::set_string_id(const std::string& text)
{
    if (&text == &string_id_ || text == string_id_)
        return;
    unregister_from_ancestors();
    string_id_ = text;
    register_with_ancestors();
}

// --- Drawing -------------------------------------------------------------------------------------------

void item::draw(point origin, float alpha)
{
    if (!buffers_ready_) {
        buffers_ready_ = true;
        init_vertex_buffer();
    }
    if (cache_dirty_) {
        invalidate_cache(origin, alpha);
        if (cache_enabled_)
            cache_dirty_ = false;
    }
    on_draw(origin, alpha);
    last_drawn_frame_ = host().frame_count();
}

void item::on_draw(point, float) {}

void item::invalidate_cache(point, float)
{
    geometry_cache_.clear();
}

// --- Focus and drops -------------------------------------------------------------------------------------

bool item::focus_gained(item* target)
{
    focused_ = (this == target);
    if (parent_)
        return static_cast<item*>(parent_)->focus_gained(target);
    return this == target;
}

void item::focus_lost(item* new_focus)
{
    focused_ = false;
    if (parent_)
        static_cast<item*>(parent_)->focus_lost(new_focus);
}

namespace item_detail {

bool accepted_by_id(const std::vector<int32_t>& ids, const drag_data& drag)
{
    return std::find(ids.begin(), ids.end(), drag.source_id) != ids.end();
}

bool accepted_by_name(const std::vector<std::string>& names, const drag_data& drag)
{
    return std::find(names.begin(), names.end(), drag.source_string_id) != names.end();
}

} // namespace item_detail

bool item::accepts_drop(const drag_data& drag, point)
{
    if (!accept_drop_)
        return false;
    return item_detail::accepted_by_id(accepted_drop_ids_, drag) ||
           item_detail::accepted_by_name(accepted_drop_string_ids_, drag);
}

void item::drag_enter(const drag_data& drag, point local)
{
    drop_hover_ = false;
    if (item_detail::accepted_by_id(accepted_drop_ids_, drag) ||
        item_detail::accepted_by_name(accepted_drop_string_ids_, drag)) {
        drop_position_ = local;
        drop_hover_ = true;
    }
}

void item::drop(const drag_data& drag, point local)
{
    const bool by_id = item_detail::accepted_by_id(accepted_drop_ids_, drag);
    if (by_id || item_detail::accepted_by_name(accepted_drop_string_ids_, drag)) {
        drop_position_ = local;
        event value;
        value.type = by_id ? 0 : type();
        value.event_type = event_drop;
        value.id = id_;
        value.string_id = string_id_;
        value.caller_id = drag.item_id;
        value.caller_string_id = drag.item_text;
        value.i_value = drag.source_id;
        value.s_value = drag.source_string_id;
        value.a_data = local.x;
        value.b_data = local.y;
        value.l_value = drag.indices;
        value.l_value_ids = drag.item_ids;
        send_event(std::move(value));
    }
    drop_hover_ = false;
}

void item::process_event(const event&) {}

} // namespace vesk::vglui
