// Container construction, children, the id index and lookups.

#include "vesk/gl/ui/vglui/container.h"

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/find_item.h"
#include "vesk/gl/ui/vglui/slider.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::vglui {

container::container(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position)
    : item(std::move(name), id), bar_visible_(bar_visible), fixed_(fixed), closable_(!fixed), minimizable_(!fixed)
{
    auto_color_ = false;
    foreground_color_ = {1, 1, 1, 1};
    second_color_ = {1, 1, 1, 1};
    position_ = position;
    icon_size_ = {16, 16};
    bar_size_.y = default_item_height;
    set_visible(visible);
    const rgba factors = host().color_factors(0);
    tint_ = {factors[0], factors[1], factors[2], 0.25};
}

container::~container()
{
    clear_items(false);
    item_host& h = host();
    if (horizontal_bar_) {
        horizontal_bar_->parent_ = nullptr;
        h.forget_item(horizontal_bar_);
        delete horizontal_bar_;
        horizontal_bar_ = nullptr;
    }
    if (vertical_bar_) {
        vertical_bar_->parent_ = nullptr;
        h.forget_item(vertical_bar_);
        delete vertical_bar_;
        vertical_bar_ = nullptr;
    }
    if (menu_bar_) {
        if (menu_bar_->parent_ == this)
            menu_bar_->parent_ = nullptr;
        menu_bar_.reset();
    }
    if (label_editor_w_) {
        label_editor_w_->parent_ = nullptr;
        delete label_editor_w_;
        label_editor_w_ = nullptr;
    }
}

int32_t container::type() const
{
    VESK_ASSERT(0, "Call to unimplemented function");
    return 0;
}

point container::size() const
{
    return minimized_ ? bar_size() : size_;
}

point container::bar_size() const
{
    return bar_visible_ ? bar_size_ : point(0, 0);
}

void container::set_visible(bool value)
{
    set_visible_in_place(value);
    if (value && !parent_)
        host().set_foreground_container(this);
}

void container::set_visible_in_place(bool value)
{
    if (value != visible_) {
        visibility_time_ = host().now_ms();
        visible_ = value;
        if (parent_)
            static_cast<item*>(parent_)->compute_size();
    }
    if (!visible_)
        alpha_ = 0.0f;
}

void container::minimize()
{
    if (minimized_)
        return;
    minimized_ = true;
    visibility_time_ = host().now_ms();
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
}

void container::restore()
{
    if (!minimized_)
        return;
    minimized_ = false;
    visibility_time_ = host().now_ms();
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
}

void container::set_string_id(const std::string& text, bool recursive, bool overwrite)
{
    if (!overwrite && !string_id_.empty())
        return;
    item::set_string_id(text);
    if (!recursive)
        return;
    for (item* child : items_) {
        if (child->kind() == 2)
            static_cast<container*>(child)->set_string_id(text, recursive, overwrite);
        else if (overwrite || child->string_id().empty())
            child->set_string_id(text);
    }
}

void container::set_zoomable(bool value)
{
    zoomable_ = value;
    for (item* child : items_)
        child->set_zoomable(value);
}

// --- Id index ----------------------------------------------------------------------------------------------

namespace container_detail {

bool has_ids(const item* it)
{
    return it->id() != invalid_id || !it->string_id().empty();
}

} // namespace container_detail

void container::register_item(item* it)
{
    if (!it)
        return;
    if (container_detail::has_ids(it))
        ids_.insert({it->id(), it});
    if (it->kind() == 2)
        for (item* child : static_cast<container*>(it)->items_)
            register_item(child);
}

void container::register_item_everywhere(item* it)
{
    for (container* c = this; c; c = c->parent_)
        c->register_item(it);
}

void container::unregister_item(item* it)
{
    if (!it)
        return;
    if (it->kind() == 2) {
        const auto& children = static_cast<container*>(it)->items_;
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            unregister_item(*child);
    }
    if (container_detail::has_ids(it))
        ids_.erase({it->id(), it});
}

void container::unregister_item_everywhere(item* it)
{
    std::vector<container*> chain;
    for (container* c = this; c; c = c->parent_)
        chain.push_back(c);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c)
        (*c)->unregister_item(it);
}

// --- Children ----------------------------------------------------------------------------------------------

void container::insert_item(item* child)
{
    insert_item(-1, child);
}

void container::insert_item(int32_t index, item* child)
{
    if (!VESK_ASSERT(child != 0, "container::insert_item : null item"))
        return;
    if (child == this || (child->kind() == 2 && static_cast<container*>(child)->contains(this))) {
        VESK_ASSERT(false, "container::insert_item : an item cannot be inserted into itself");
        return;
    }
    child->set_parent(this);
    if (index >= 0 && index < item_count())
        items_.insert(items_.begin() + index, child);
    else
        items_.push_back(child);
    register_item_everywhere(child);
    compute_size();
}

void container::insert_items(std::vector<item*> children)
{
    for (item* child : children) {
        if (!child || child == this)
            continue;
        child->set_parent(this);
        items_.push_back(child);
        register_item_everywhere(child);
    }
    compute_size();
}

void container::detach(item* child, bool destroy)
{
    const auto found = std::find(items_.begin(), items_.end(), child);
    if (found == items_.end())
        return;
    unregister_item_everywhere(child);
    items_.erase(found);
    child->parent_ = nullptr;
    fold_items_.erase(std::remove(fold_items_.begin(), fold_items_.end(), child), fold_items_.end());
    if (destroy)
        delete child;
}

void container::remove_item(item* child, bool destroy)
{
    if (child)
        detach(child, destroy);
    compute_size();
}

void container::remove_item_by_id(int32_t id, bool destroy)
{
    remove_item(get_item(id, 0), destroy);
}

void container::remove_item_at(int32_t index, bool destroy)
{
    if (index < 0 || index >= item_count())
        return;
    detach(items_[static_cast<size_t>(index)], destroy);
    compute_size();
}

void container::remove_items(const std::vector<int32_t>& indices, bool destroy)
{
    std::vector<item*> chosen;
    for (int32_t index : indices)
        if (index >= 0 && index < item_count())
            chosen.push_back(items_[static_cast<size_t>(index)]);
    remove_items(chosen, destroy);
}

void container::remove_items(const std::vector<item*>& children, bool destroy)
{
    const bool was_locked = size_locked_;
    size_locked_ = true;
    for (item* child : children)
        detach(child, destroy);
    size_locked_ = was_locked;
    compute_size();
}

void container::remove_item_range(int32_t start, int32_t count)
{
    if (start < 0)
        return;
    const int32_t n = std::min(count, item_count() - start);
    if (n <= 0)
        return;
    const std::vector<item*> chosen(items_.begin() + start, items_.begin() + start + n);
    const bool was_locked = size_locked_;
    size_locked_ = true;
    for (item* child : chosen)
        detach(child, true);
    size_locked_ = was_locked;
    compute_size();
}

void container::clear_items(bool recompute)
{
    // Every child leaves the index and the list before any is destroyed, so that no destructor finds a
    // sibling or itself half removed.
    const std::vector<item*> children = items_;
    for (item* child : children)
        unregister_item_everywhere(child);
    items_.clear();
    fold_items_.clear();
    for (item* child : children) {
        child->parent_ = nullptr;
        delete child;
    }
    if (recompute)
        compute_size();
}

item* container::item_at(int32_t index) const
{
    if (index < 0 || index >= item_count())
        return nullptr;
    return items_[static_cast<size_t>(index)];
}

item* container::item_at(int32_t index, int32_t type) const
{
    item* found = item_at(index);
    if (found && type != 0 && !check_item_type(found, type))
        return nullptr;
    return found;
}

bool container::all_children_hidden() const
{
    return std::none_of(items_.begin(), items_.end(), [](const item* child) { return child->visible_flag(); });
}

void container::set_children_enabled(bool value)
{
    for (item* child : items_)
        child->set_enabled(value);
}

void container::set_children_visible(bool value)
{
    for (item* child : std::vector<item*>(items_))
        child->set_visible(value);
}

// --- Lookup ------------------------------------------------------------------------------------------------

std::vector<item*> container::find_items(int32_t id, int32_t type) const
{
    std::vector<item*> found;
    if (id == invalid_id)
        return found;
    if (id_ == id)
        found.push_back(const_cast<container*>(this));
    for (auto entry = ids_.lower_bound({id, nullptr}); entry != ids_.end() && entry->first == id; ++entry)
        if (type == 0 || check_item_type(entry->second, type))
            found.push_back(entry->second);
    return found;
}

std::vector<item*> container::get_items(int32_t type)
{
    std::vector<item*> found;
    if (type == 0 || type == this->type())
        found.push_back(this);
    for (item* child : items_) {
        if (child->kind() == 2) {
            const std::vector<item*> below = static_cast<container*>(child)->get_items(type);
            found.insert(found.end(), below.begin(), below.end());
        } else if (type == 0 || child->type() == type) {
            found.push_back(child);
        }
    }
    return found;
}

item* container::get_item(int32_t id, int32_t type)
{
    if (id == invalid_id)
        return nullptr;
    if (id_ == id)
        return this;
    for (auto entry = ids_.lower_bound({id, nullptr}); entry != ids_.end() && entry->first == id; ++entry)
        if (type == 0 || check_item_type(entry->second, type))
            return entry->second;
    return nullptr;
}

item* container::get_item(int32_t id, const std::string& string_id, int32_t type)
{
    if (id == invalid_id && string_id.empty())
        return nullptr;
    if (id_ == id && string_id_ == string_id)
        return this;
    for (auto entry = ids_.lower_bound({id, nullptr}); entry != ids_.end() && entry->first == id; ++entry)
        if (entry->second->string_id() == string_id && (type == 0 || check_item_type(entry->second, type)))
            return entry->second;
    return nullptr;
}

item* container::first_item(int32_t type)
{
    const std::vector<item*> found = get_items(type);
    return found.empty() ? nullptr : found.front();
}

bool container::contains(const item* target) const
{
    if (!target)
        return false;
    if (target == this || target == horizontal_bar_ || target == vertical_bar_)
        return true;
    if (menu_bar_ && menu_bar_->contains(target))
        return true;
    for (const item* child : items_) {
        if (child == target)
            return true;
        if (child->kind() == 2 && static_cast<const container*>(child)->contains(target))
            return true;
    }
    return false;
}

bool container::set_label_text(int32_t id, const std::string& text, bool direct)
{
    if (direct) {
        for (item* child : items_) {
            if (child->id() == id) {
                child->set_label(text);
                return true;
            }
        }
        return false;
    }
    const std::vector<item*> found = find_items(id, 0);
    for (item* it : found)
        it->set_label(text);
    return !found.empty();
}

// --- Settings ----------------------------------------------------------------------------------------------

void container::set_margin(int32_t margin)
{
    margin_ = margin;
    compute_size();
}

void container::set_item_spacing(int32_t spacing)
{
    item_spacing_ = spacing;
    compute_size();
}

void container::set_layout(int32_t kind)
{
    layout_ = kind;
    compute_size();
}

void container::set_items_alignment(int32_t horizontal, int32_t second)
{
    items_alignment_ = horizontal;
    second_alignment_ = second;
    compute_size();
}

void container::set_bar_visible(bool value)
{
    bar_visible_ = value;
    compute_size();
}

void container::set_closable(bool value, int32_t close_style)
{
    closable_ = value;
    close_style_ = close_style;
}

void container::set_minimizable(bool value)
{
    minimizable_ = value;
    if (!value)
        restore();
}

void container::set_title_icon(const gl::texture_rectangle& icon)
{
    title_icon_ = icon;
    compute_size();
}

void container::set_fold_items(bool enable, const std::vector<item*>& fold_items)
{
    if (!enable) {
        fold_items_.clear();
        fold_enabled_ = false;
        return;
    }
    for (item* it : fold_items)
        if (it && contains(it))
            fold_items_.push_back(it);
    fold_enabled_ = !fold_items_.empty();
}

void container::set_scroll_bar_modes(int32_t horizontal, int32_t vertical)
{
    horizontal_bar_mode_ = horizontal;
    vertical_bar_mode_ = vertical;
    compute_size();
}

void container::set_close_on_focus_loss(bool value)
{
    close_on_focus_loss_ = value;
    set_visible(!value);
}

void container::set_menu_bar(std::shared_ptr<container> menu)
{
    if (menu == menu_bar_)
        return;
    if (menu_bar_ && menu_bar_->parent_ == this)
        menu_bar_->parent_ = nullptr;
    menu_bar_ = std::move(menu);
    if (menu_bar_) {
        // The menu bar is not a child: it only learns who holds it.
        if (menu_bar_->parent_ && menu_bar_->parent_ != this)
            menu_bar_->parent_->remove_item(menu_bar_.get(), false);
        menu_bar_->parent_ = this;
    }
    compute_size();
}

void container::set_forward_mouse_event_to_parent(bool value, bool recursive)
{
    for (item* child : items_) {
        child->set_forward_mouse_event_to_parent_flag(value);
        if (recursive && child->type() == type_widget)
            static_cast<container*>(child)->set_forward_mouse_event_to_parent(value, recursive);
    }
}

} // namespace vesk::vglui
