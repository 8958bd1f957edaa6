#include "vesk/gl/ui/vglui/menu.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/find_item.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/menu_open_state.h"
#include "vesk/gl/ui/vglui/sub_menu_toggle.h"

#include <algorithm>

namespace vesk::vglui {

namespace menu_detail {
constexpr item_filter any_item{false, true, false};
}

menu::menu(std::string name, int32_t id) : container(std::move(name), id, true, false, true, point{0, 0})
{
    set_layout(layout_horizontal);
    set_items_alignment(align_left, second_alignment_);
    set_margin(1);
    set_item_spacing(1);
    set_background_without_bar(true);
    set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    compute_size();
    size_.y = 14;
}

menu::~menu()
{
    clear();
    // Whatever bar had a menu open, the state must not point at a bar that goes away.
    menu_open_state::set(false, nullptr);
}

void menu::clear()
{
    clear_items(true);
    titles_.clear();
    const std::vector<vglui::contextual_menu*> drop_downs = std::move(menus_);
    menus_.clear();
    for (vglui::contextual_menu* drop_down : drop_downs) {
        host().forget_item(drop_down);
        delete drop_down;
    }
}

void menu::insert_item(vglui::contextual_menu* drop_down)
{
    if (!drop_down)
        return;
    drop_down->set_position_policy(policy_absolute);
    drop_down->hide();
    auto* title = new sub_menu_toggle(drop_down->label());
    title->set_menu_index(static_cast<int32_t>(menus_.size()));
    title->set_zoomable(zoomable_);
    title->set_position_policy(policy_layout);
    title->set_size(title->size());
    container::insert_item(title);
    menus_.push_back(drop_down);
    titles_.push_back(title);
}

void menu::close_all()
{
    for (sub_menu_toggle* title : titles_)
        title->set_checked(false);
    for (vglui::contextual_menu* drop_down : menus_)
        drop_down->hide();
}

void menu::set_visible(bool value)
{
    close_all();
    container::set_visible(value);
}

void menu::set_zoomable(bool value)
{
    zoomable_ = value;
    for (item* child : items_)
        child->set_zoomable(value);
    for (vglui::contextual_menu* drop_down : menus_)
        drop_down->set_zoomable(value);
    for (sub_menu_toggle* title : titles_)
        title->item::set_zoomable(value);
}

void menu::set_string_id(const std::string& text, bool recursive, bool overwrite)
{
    (void)overwrite;
    item::set_string_id(text);
    if (recursive) {
        for (item* child : items_) {
            if (child->kind() == 2)
                static_cast<container*>(child)->set_string_id(text, recursive, true);
            else
                child->set_string_id(text);
        }
    }
    for (vglui::contextual_menu* drop_down : menus_)
        drop_down->set_string_id(text, recursive, true);
    for (sub_menu_toggle* title : titles_)
        title->set_string_id(text);
}

std::vector<item*> menu::items() const
{
    std::vector<item*> all = items_;
    all.insert(all.end(), menus_.begin(), menus_.end());
    return all;
}

bool menu::contains(const item* target) const
{
    if (container::contains(target))
        return true;
    return std::any_of(menus_.begin(), menus_.end(),
                       [target](const vglui::contextual_menu* drop_down) { return drop_down->contains(target); });
}

std::vector<item*> menu::find_items(int32_t id, int32_t type) const
{
    std::vector<item*> found;
    if (id == invalid_id)
        return found;
    if (id_ == id)
        found.push_back(const_cast<menu*>(this));
    for (item* child : items_) {
        if (child->kind() == 2) {
            const std::vector<item*> below = static_cast<container*>(child)->find_items(id, 0);
            found.insert(found.end(), below.begin(), below.end());
        } else if (child->id() == id) {
            found.push_back(child);
        }
    }
    for (vglui::contextual_menu* drop_down : menus_) {
        const std::vector<item*> below = drop_down->find_items(id, 0);
        found.insert(found.end(), below.begin(), below.end());
    }
    if (type != 0)
        std::erase_if(found, [type](const item* it) { return !check_item_type(it, type); });
    return found;
}

item* menu::get_item(int32_t id, int32_t type)
{
    const std::vector<item*> found = find_items(id, 0);
    if (found.empty())
        return nullptr;
    return (type == 0 || check_item_type(found.front(), type)) ? found.front() : nullptr;
}

item* menu::get_item(int32_t id, const std::string& string_id, int32_t type)
{
    for (item* candidate : find_items(id, 0))
        if (candidate->string_id() == string_id)
            return (type == 0 || check_item_type(candidate, type)) ? candidate : nullptr;
    return nullptr;
}

item* menu::child_at(point local)
{
    return container::get_item_at(local, menu_detail::any_item);
}

bool menu::opened_by_this_bar() const
{
    return menu_open_state::is_open() && menu_open_state::open_bar() == this;
}

void menu::open_drop_down(int32_t index, bool propagate_zoom)
{
    sub_menu_toggle* title = titles_[index];
    vglui::contextual_menu* drop_down = menus_[index];
    title->set_checked(true);
    point at = global_position();
    at.x += title->position().x - margin_;
    at.y += title->position().y + title->height() + margin_;
    drop_down->set_position(at);
    drop_down->show();
    drop_down->open_notification();
    if (propagate_zoom)
        drop_down->set_zoomable(zoomable_);
    host().set_pop_up(drop_down, nullptr);
}

bool menu::mouse_event(const vglui::mouse_event& mouse)
{
    switch (mouse.state) {
    case mouse_state::press:
    case mouse_state::double_click: {
        if (opened_by_this_bar()) {
            close_all();
            menu_open_state::set(false, nullptr);
            show();
            return true;
        }
        item* target = child_at(mouse.local_position);
        for (size_t i = 0; i < titles_.size(); ++i) {
            sub_menu_toggle* title = titles_[i];
            if (title != target || !title->enabled())
                continue;
            title->set_hovered(true);
            if (!title->checked())
                open_drop_down(static_cast<int32_t>(i), true);
            menu_open_state::set(true, this);
        }
        return true;
    }
    case mouse_state::release: {
        item* target = child_at(mouse.local_position);
        return std::find(titles_.begin(), titles_.end(), target) == titles_.end();
    }
    case mouse_state::drag: return true;
    default: return false;
    }
}

void menu::mouse_enter(point local)
{
    item* target = child_at(local);
    if (!target || target == this)
        return;
    const bool open_here = opened_by_this_bar();
    for (size_t i = 0; i < titles_.size(); ++i) {
        sub_menu_toggle* title = titles_[i];
        if (title == target && title->enabled()) {
            title->set_hovered(true);
            if (open_here && !title->checked())
                open_drop_down(static_cast<int32_t>(i), false);
        } else {
            title->set_hovered(false);
            if (open_here && title->checked()) {
                title->set_checked(false);
                menus_[i]->hide();
            }
        }
    }
}

void menu::mouse_leave()
{
    for (sub_menu_toggle* title : titles_)
        title->set_hovered(false);
}

void menu::container_draw(point origin, float alpha)
{
    const int32_t w = width(), ht = height();
    if (w <= 0 || ht <= 0)
        return;
    const float a = std::min(alpha, alpha_);
    if (minimized_)
        return;
    item_host& h = host();
    const rgba factors = h.color_factors(0);
    const float opacity = h.widget_opacity();
    h.set_color({0.55 * factors[0], 0.55 * factors[1], 0.55 * factors[2], 1}, 4, a * opacity, 1.0f);
    gl::engine::instance()->draw_filled_rectangle(float(origin.x + 1), float(origin.y), float(w - 2), float(ht));

    // Children clipped to the inner rectangle (and to the clip already in force).
    gl::scissor_state* scissor = gl::scissor_state::instance();
    gl::scissor_rectangle saved;
    bool saved_enabled = false;
    scissor->get(saved, saved_enabled);
    const point surface = h.surface_size();
    const gl::scissor_rectangle current = saved_enabled ? saved : gl::scissor_rectangle{0, 0, surface.x, surface.y};
    const int32_t b = std::min(margin_, 1);
    const point window_a = h.to_window({origin.x + b, origin.y + b}, zoomable_);
    const point window_b = h.to_window({origin.x + w - b, origin.y + ht - b}, zoomable_);
    const int32_t x0 = std::max(current.x, window_a.x);
    const int32_t x1 = std::min(current.x + current.width, window_b.x);
    const int32_t y0 = std::max(current.y, surface.y - window_b.y);
    const int32_t y1 = std::min(current.y + current.height, surface.y - window_a.y);
    if (x1 - x0 > 0 && y1 - y0 > 0) {
        scissor->set_rectangle(x0, y0, x1 - x0, y1 - y0);
        scissor->set_enabled(true);
        draw_children(origin, a);
        if (!label_.empty()) {
            const int32_t label_width = text_width(label_);
            const int32_t f = font_height();
            const int32_t x = origin.x + w - label_width;
            const int32_t y = origin.y + ht / 2 - f / 2;
            // draw_text takes the line's bottom: the label's top at y.
            h.draw_text(text_label_, x, y + f, label_, a, font_, zoomable_);
        }
    }
    scissor->set_rectangle(saved.x, saved.y, saved.width, saved.height);
    scissor->set_enabled(saved_enabled);
}

} // namespace vesk::vglui
