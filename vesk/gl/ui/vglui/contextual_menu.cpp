#include "vesk/gl/ui/vglui/contextual_menu.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/menu_toggle.h"
#include "vesk/gl/ui/vglui/sub_contextual_menu_toggle.h"

#include <algorithm>

namespace vesk::vglui {

namespace contextual_menu_detail {

// The thin line between groups of entries (a line item in the separator look: type 22, so that the row
// colours skip it).
class menu_separator : public item {
public:
    menu_separator() : item(std::string(), invalid_id)
    {
        accept_focus_ = false;
        set_colors({1, 1, 1, 0.2}, {1, 1, 1, 0.2});
        auto_color_ = false;
    }
    int32_t type() const override { return type_line; }
    void compute_size() override {}
    void on_draw(point origin, float alpha) override
    {
        host().set_color(foreground_color_, 4, float(foreground_color_[3] * alpha), 1.0f);
        gl::engine::instance()->draw_filled_rectangle(float(origin.x), float(origin.y + height() / 2), float(width()),
                                                      1.0f);
    }
};

constexpr item_filter any_item{false, true, false};

} // namespace contextual_menu_detail

contextual_menu::contextual_menu(std::string name, int32_t id, item* owner) : pop_up_widget(std::move(name), id, owner)
{
    hit_everywhere_ = true;
    margin_ = 0;
    item_spacing_ = 0;
    make_items_widget();
}

contextual_menu::~contextual_menu()
{
    clear_items(false);
    items_w_ = nullptr;
}

void contextual_menu::make_items_widget()
{
    items_w_ = new widget(std::string(), invalid_id, true, false, true);
    items_w_->set_background_without_bar(true);
    items_w_->set_position(0, 0);
    items_w_->set_accept_focus(false);
    container::insert_item(items_w_);
}

void contextual_menu::clear()
{
    clear_items(false);
    sub_menus_.clear();
    sub_menu_toggles_.clear();
    entry_width_ = 0;
    make_items_widget();
}

void contextual_menu::set_caller(int32_t id, const std::string& string_id)
{
    caller_id_ = id;
    caller_string_id_ = string_id;
    for (contextual_menu* sub : sub_menus_)
        sub->set_caller(id, string_id);
}

void contextual_menu::open_notification()
{
    event value;
    value.type = type_contextual_menu;
    value.event_type = event_menu_choice;
    value.id = id_;
    value.string_id = string_id_;
    value.i_value = caller_id_;
    value.caller_id = caller_id_;
    value.s_value = caller_string_id_;
    value.caller_string_id = caller_string_id_;
    send_event(std::move(value));
}

void contextual_menu::set_margin(int32_t margin)
{
    if (items_w_)
        items_w_->set_margin(margin);
}

void contextual_menu::set_item_spacing(int32_t spacing)
{
    if (items_w_)
        items_w_->set_item_spacing(spacing);
}

void contextual_menu::append_entry(item* entry)
{
    entry->set_position_policy(policy_layout);
    if (entry->width() < entry_width_) {
        entry->set_size(entry_width_, entry->height());
    } else if (entry->width() > entry_width_) {
        entry_width_ = entry->width();
        for (item* child : items_w_->items())
            child->set_size(entry_width_, child->height());
    }
    items_w_->insert_item(entry);
}

void contextual_menu::insert_item(const menu_button& entry)
{
    if (items_w_)
        append_entry(new menu_button(entry));
}

void contextual_menu::insert_item(const menu_toggle& entry)
{
    if (items_w_)
        append_entry(new menu_toggle(entry));
}

bool contextual_menu::insert_item(contextual_menu* sub_menu)
{
    if (!sub_menu || !items_w_)
        return false;
    if (!VESK_ASSERT(sub_menu->get_parent() == nullptr,
                     "contextual_menu::insert_item : contextual menu already have a parent")) {
        // Taking it would put it in two parents and destroy it twice: the caller keeps it.
        return false;
    }
    if (sub_menu == this || sub_menu->contains(this)) {
        log_error << log_module("vglui") << "contextual_menu::insert_item: the menu \"" << sub_menu->label()
                  << "\" cannot be its own sub-menu; it was not inserted" << log_end();
        return false;
    }
    sub_menu->set_position_policy(policy_absolute);
    sub_menu->hide();
    container::insert_item(sub_menu);
    sub_menu->set_caller(caller_id_, caller_string_id_);
    auto* entry = new sub_contextual_menu_toggle(sub_menu->label());
    entry->set_menu_index(static_cast<int32_t>(sub_menus_.size()));
    append_entry(entry);
    sub_menus_.push_back(sub_menu);
    sub_menu_toggles_.push_back(entry);
    return true;
}

void contextual_menu::insert_separator()
{
    if (!items_w_)
        return;
    auto* line = new contextual_menu_detail::menu_separator();
    line->set_size(std::clamp(120, line->min_size().x, line->max_size().x),
                   std::clamp(8, line->min_size().y, line->max_size().y));
    line->set_size(entry_width_, 6);
    items_w_->insert_item(line);
}

void contextual_menu::set_visible(bool value)
{
    for (contextual_menu* sub : sub_menus_)
        sub->hide();
    for (sub_contextual_menu_toggle* entry : sub_menu_toggles_)
        entry->set_checked(false);
    container::set_visible(value);
}

bool contextual_menu::is_inside(point local) const
{
    auto inside_of = [this, local](const container* target) {
        point p = local - target->position();
        if (horizontal_bar_shown_)
            p.x += static_cast<int32_t>((content_size_.x - size_.x) * horizontal_scroll());
        if (vertical_bar_shown_)
            p.y += static_cast<int32_t>((content_size_.y - size_.y) * vertical_scroll());
        return p.x >= 0 && p.y >= 0 && p.x <= target->width() && p.y <= target->height() && target->is_inside(p);
    };
    if (items_w_ && inside_of(items_w_))
        return true;
    for (const contextual_menu* sub : sub_menus_)
        if (sub->visible() && inside_of(sub))
            return true;
    return false;
}

item* contextual_menu::entry_at(point local)
{
    return container::get_item_at(local, contextual_menu_detail::any_item);
}

void contextual_menu::open_sub_menu(int32_t index)
{
    sub_contextual_menu_toggle* entry = sub_menu_toggles_[index];
    contextual_menu* sub = sub_menus_[index];
    const int32_t m = items_w_->margin();
    // The entry's place inside the menu: its place in the inner window, shifted by the window.
    const point at = entry->position() + items_w_->position();
    sub->set_position(at.x + entry->width() + m, at.y - m);
    opens_left_ = false;
    const point global = global_position();
    const point surface = host().surface_size();
    bool left = false;
    if (parent_ && parent_->type() == type_contextual_menu && static_cast<contextual_menu*>(parent_)->opens_left())
        left = true;
    else if (sub->position().x + global.x + sub->width() > surface.x)
        left = true;
    if (left) {
        sub->set_position(at.x - m - sub->width(), at.y - m);
        opens_left_ = true;
    }
    if (sub->position().y + global.y + sub->height() > surface.y)
        sub->set_position(sub->position().x, surface.y - global.y - sub->height());
    sub->show();
    sub->open_notification();
}

void contextual_menu::mouse_enter(point local)
{
    if (!VESK_ASSERT(items_w_ != nullptr))
        return;
    item* target = entry_at(local);
    if (!target || target == this || target == items_w_)
        return;
    const int32_t sub_count = static_cast<int32_t>(sub_menus_.size());
    for (item* child : items_w_->items()) {
        const bool under = child == target && child->enabled();
        switch (child->type()) {
        case type_sub_contextual_menu_toggle: {
            auto* entry = static_cast<sub_contextual_menu_toggle*>(child);
            const int32_t k = entry->menu_index();
            const bool valid = k >= 0 && k < sub_count;
            if (under) {
                entry->set_hovered(true);
                if (!entry->checked()) {
                    entry->set_checked(true);
                    if (valid)
                        open_sub_menu(k);
                }
            } else {
                entry->set_hovered(false);
                if (entry->checked()) {
                    entry->set_checked(false);
                    if (valid)
                        sub_menus_[k]->hide();
                }
            }
            break;
        }
        case type_menu_toggle: static_cast<menu_toggle*>(child)->set_hovered(under); break;
        case type_menu_button: static_cast<menu_button*>(child)->set_highlighted(under); break;
        default: break;
        }
    }
}

void contextual_menu::mouse_leave()
{
    if (!VESK_ASSERT(items_w_ != nullptr))
        return;
    for (item* child : items_w_->items()) {
        if (child->type() == type_sub_contextual_menu_toggle || child->type() == type_menu_toggle)
            static_cast<menu_toggle*>(child)->set_hovered(false);
        else if (child->type() == type_menu_button)
            static_cast<menu_button*>(child)->set_highlighted(false);
    }
}

bool contextual_menu::mouse_event(const vglui::mouse_event& mouse)
{
    if (container::mouse_event(mouse))
        return true;
    if (!VESK_ASSERT(items_w_ != nullptr))
        return false;
    switch (mouse.state) {
    case mouse_state::press:
    case mouse_state::double_click: return true;
    case mouse_state::release: {
        item* target = entry_at(mouse.local_position);
        if (!target)
            return false;
        bool chosen = false;
        for (item* child : items_w_->items()) {
            if (child != target || !child->enabled())
                continue;
            if (child->type() == type_menu_toggle) {
                auto* entry = static_cast<menu_toggle*>(child);
                entry->set_checked(!entry->checked());
                entry->chosen(caller_id_, caller_string_id_);
                chosen = true;
            } else if (child->type() == type_menu_button) {
                static_cast<menu_button*>(child)->chosen(caller_id_, caller_string_id_);
                chosen = true;
            }
        }
        return chosen;
    }
    case mouse_state::drag: return true;
    default: return false;
    }
}

} // namespace vesk::vglui
