#include "vesk/gl/ui/vglui/vglui_interface.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/standard_widgets.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/system/os_tools.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cmath>

namespace vesk::vglui {

vglui_interface::vglui_interface()
{
    item_host::install(this);
    loader_ = std::make_unique<vglui_loader>();
    register_standard_widgets();
    tooltip_time_ = double(now_ms());
}

vglui_interface::~vglui_interface()
{
    // Items tell the host when they go: the lists are taken out first so that those calls find nothing.
    std::vector<container*> containers;
    containers.swap(containers_);
    std::vector<container*> boxes;
    boxes.swap(message_boxes_);
    focused_item_ = hovered_item_ = drop_target_ = nullptr;
    pop_up_ = nullptr;
    pop_up_owner_ = nullptr;
    for (container* c : containers)
        delete c;
    for (container* c : boxes)
        delete c;
    delete tooltip_;
    tooltip_ = nullptr;
    delete menu_bar_;
    menu_bar_ = nullptr;
    delete status_bar_;
    status_bar_ = nullptr;
    internal_events_.clear();
    pending_events_.clear();
    deferred_events_.clear();
    if (&item_host::current() == this)
        item_host::install(nullptr);
}

// --- item_host services ----------------------------------------------------------------------------------

uint64_t vglui_interface::now_ms()
{
    return clock_ ? clock_() : timing::get_milliseconds64();
}

system::key_modifiers_state vglui_interface::key_modifiers()
{
    return modifiers_reader_ ? modifiers_reader_() : system::system_tools::get_key_modifiers();
}

bool vglui_interface::dev_mode_debug()
{
    return config_singleton::get_menu_setting(56);
}

item* vglui_interface::load_unknown_item(const std::string& root_tag)
{
    return loader_ ? loader_->load(root_tag) : nullptr;
}

const gl::texture_rectangle* vglui_interface::skin_texture(int32_t element, int32_t state)
{
    gl::texture_rectangle* texture = nullptr;
    if (!skin_.get_texture(texture, element, state, 0))
        return nullptr;
    return texture;
}

void vglui_interface::set_focus(item* target)
{
    if (target == focused_item_)
        return;
    if (!target && modal_)
        return;
    item* previous = focused_item_;
    focused_item_ = target;
    if (previous)
        previous->focus_lost(target);
    // The old focus may have moved the focus itself (a pop-up closing on focus loss).
    if (target && focused_item_ == target && !forgotten(target))
        target->focus_gained(target);
}

void vglui_interface::set_pop_up(container* new_pop_up, item* owner)
{
    container* previous = pop_up_;
    pop_up_ = new_pop_up;
    pop_up_owner_ = new_pop_up ? owner : nullptr;
    if (previous && previous != new_pop_up) {
        previous->set_visible_in_place(false);
        previous->send_container_event(event_hide);
    }
    if (new_pop_up) {
        new_pop_up->set_visible_in_place(true);
        if (focused_item_ != new_pop_up) {
            item* old = focused_item_;
            focused_item_ = new_pop_up;
            if (old)
                old->focus_lost(new_pop_up);
            if (focused_item_ == new_pop_up)
                new_pop_up->focus_gained(new_pop_up);
        }
    }
}

bool vglui_interface::forget_item(const item* it)
{
    if (!it)
        return false;
    forgotten_.push_back(it);
    const bool had_focus = focused_item_ == it;
    if (had_focus)
        focused_item_ = nullptr;
    if (hovered_item_ == it)
        hovered_item_ = nullptr;
    if (drop_target_ == it) {
        drop_target_ = nullptr;
        drop_accepted_ = false;
    }
    if (pop_up_ == it) {
        pop_up_ = nullptr;
        pop_up_owner_ = nullptr;
    }
    if (pop_up_owner_ == it)
        pop_up_owner_ = nullptr;
    if (open_menu_bar_ == it) {
        open_menu_bar_ = nullptr;
        menu_open_ = false;
    }
    if (tooltip_ == it)
        tooltip_ = nullptr;
    if (menu_bar_ == it)
        menu_bar_ = nullptr;
    if (status_bar_ == it)
        status_bar_ = nullptr;
    if (contextual_menu_ == it)
        contextual_menu_ = nullptr;
    if (drag_.source_list == it)
        drag_.source_list = nullptr;
    internal_events_.erase(std::remove_if(internal_events_.begin(), internal_events_.end(),
                                          [it](const internal_event& entry) { return entry.owner == it; }),
                           internal_events_.end());
    containers_.erase(std::remove(containers_.begin(), containers_.end(), it), containers_.end());
    message_boxes_.erase(std::remove(message_boxes_.begin(), message_boxes_.end(), it), message_boxes_.end());
    message_box_modal_.erase(it);
    finder_.clear_cache();
    return had_focus;
}

bool vglui_interface::forgotten(const item* it) const
{
    return std::find(forgotten_.begin(), forgotten_.end(), it) != forgotten_.end();
}

void vglui_interface::queue_event(event value)
{
    value.mouse_state = to_code(mouse_state_);
    pending_events_.push_back(std::move(value));
}

void vglui_interface::queue_item_callback(const item* owner, event value, event_callback callback)
{
    value.mouse_state = to_code(mouse_state_);
    internal_events_.push_back({owner, std::move(value), std::move(callback)});
}

void vglui_interface::publish_mouse_data(const mouse_data& data)
{
    mouse_events_.push_back(data);
    std::vector<mouse_data> records;
    records.swap(mouse_events_);
    const system::key_modifiers_state held = key_modifiers();
    for (mouse_data& record : records) {
        record.mouse_ctrl_down = held.ctrl;
        record.mouse_shift_down = held.shift;
        try {
            if (mouse_function_)
                mouse_function_(record);
            else if (mouse_callback_)
                mouse_callback_(record);
        } catch (const std::exception& error) {
            ++failed_deliveries_;
            log_error << log_module("gl.ui")
                      << "vglui_interface::publish_mouse_data : the mouse listener failed: " << error.what()
                      << log_end();
        } catch (...) {
            ++failed_deliveries_;
            log_error << log_module("gl.ui") << "vglui_interface::publish_mouse_data : the mouse listener failed"
                      << log_end();
        }
    }
}

container* vglui_interface::front_container()
{
    if (!message_boxes_.empty())
        return message_boxes_.back();
    return containers_.empty() ? nullptr : containers_.back();
}

// --- Top-level containers ---------------------------------------------------------------------------------

void vglui_interface::insert_container(container* target)
{
    if (!target)
        return;
    if (std::find(containers_.begin(), containers_.end(), target) != containers_.end()) {
        target->show();
        return;
    }
    target->set_position(target->position().x, standard_bar_height);
    containers_.push_back(target);
}

void vglui_interface::add_container(container* target)
{
    if (!target)
        return;
    if (std::find(containers_.begin(), containers_.end(), target) != containers_.end()) {
        target->show();
        return;
    }
    containers_.push_back(target);
}

void vglui_interface::remove_container(container* target, bool destroy)
{
    const auto found = std::find(containers_.begin(), containers_.end(), target);
    if (found == containers_.end())
        return;
    containers_.erase(found);
    finder_.clear_cache();
    if (destroy)
        delete target;
}

void vglui_interface::set_foreground_container(container* target)
{
    if (!VESK_ASSERT(target != nullptr, "vglui_interface::set_foreground_container : invalid top container"))
        return;
    const auto found = std::find(containers_.begin(), containers_.end(), target);
    if (found == containers_.end() || found + 1 == containers_.end())
        return;
    containers_.erase(found);
    containers_.push_back(target);
    target->set_visible_in_place(true);
    if (focused_item_ != target)
        set_focus(target);
}

void vglui_interface::cycle_containers(bool forward)
{
    if (containers_.size() < 2 || !shown_)
        return;
    int counter = 0;
    for (; counter < 100; ++counter) {
        container* moved = nullptr;
        if (forward) {
            moved = containers_.front();
            containers_.erase(containers_.begin());
            containers_.push_back(moved);
        } else {
            moved = containers_.back();
            containers_.pop_back();
            containers_.insert(containers_.begin(), moved);
        }
        if (moved->visible())
            break;
    }
    VESK_ASSERT(counter < 100, "assert_loop_counter < 100");
}

void vglui_interface::set_all_visible(bool visible)
{
    const std::vector<container*> list = containers_;
    for (container* c : list)
        c->set_visible_in_place(visible);
}

void vglui_interface::hide_all()
{
    const std::vector<container*> list = containers_;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)->set_visible_in_place(false);
}

item_finder::sources vglui_interface::finder_sources()
{
    item_finder::sources from;
    from.containers = containers_;
    from.menu_bar = menu_bar_;
    from.contextual_menu = contextual_menu_;
    from.status_bar = status_bar_;
    from.message_boxes = message_boxes_;
    from.pop_up = pop_up_;
    return from;
}

std::vector<item*> vglui_interface::find_items(int32_t id, int32_t type)
{
    std::vector<item*> found;
    if (id == invalid_id)
        return found;
    std::vector<container*> sources;
    sources.push_back(menu_bar_);
    sources.push_back(contextual_menu_);
    sources.push_back(status_bar_);
    sources.insert(sources.end(), message_boxes_.begin(), message_boxes_.end());
    sources.push_back(pop_up_);
    sources.insert(sources.end(), containers_.begin(), containers_.end());
    for (container* source : sources) {
        if (!source)
            continue;
        for (item* it : source->find_items(id, 0)) {
            if (type != 0 && !check_item_type(it, type))
                continue;
            if (std::find(found.begin(), found.end(), it) == found.end())
                found.push_back(it);
        }
    }
    return found;
}

item* vglui_interface::get_item(int32_t id, int32_t type)
{
    return finder_.get_item(finder_sources(), id, type);
}

item* vglui_interface::get_item(int32_t id, const std::string& string_id, int32_t type)
{
    return finder_.get_item(finder_sources(), id, string_id, type);
}

container* vglui_interface::get_container(int32_t id)
{
    for (auto it = containers_.rbegin(); it != containers_.rend(); ++it)
        if ((*it)->id() == id)
            return *it;
    return nullptr;
}

container* vglui_interface::find_container(int32_t id)
{
    if (id == invalid_id)
        return nullptr;
    for (container* c : containers_)
        if (c->id() == id || !c->find_items(id, 0).empty())
            return c;
    return nullptr;
}

container* vglui_interface::find_container(int32_t id, const std::string& string_id, int32_t type)
{
    for (container* c : containers_) {
        item* found = c->get_item(id, string_id, type);
        if (found && found->kind() == 2)
            return static_cast<container*>(found);
    }
    return nullptr;
}

void vglui_interface::set_menu_bar(container* menu)
{
    if (menu_bar_ != menu)
        delete menu_bar_;
    menu_bar_ = menu;
    if (!menu)
        return;
    menu->set_position(0, 0);
    menu->set_zoomable(false);
    menu->set_size(width_, menu->height());
}

void vglui_interface::set_status_bar(vglui::status_bar* bar)
{
    if (status_bar_ != bar)
        delete status_bar_;
    status_bar_ = bar;
    input_lock_shown_ = false;
    if (!bar)
        return;
    bar->set_zoomable(false);
    bar->set_position(0, height_ - bar->height());
    bar->set_size(width_, bar->height());
}

void vglui_interface::set_scale(float value)
{
    scale_ = std::max(1.0f, value);
    const double cx = double(width_ / 2);
    const double cy = double(height_ / 2);
    scale_offset_ = {int32_t(std::trunc((0 - cx) / scale_ + cx)), int32_t(std::trunc((0 - cy) / scale_ + cy))};
}

void vglui_interface::set_zoom(float value)
{
    if (value >= min_zoom && value <= max_zoom)
        zoom_ = value;
}

void vglui_interface::resize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    set_scale(scale_);
    if (menu_bar_)
        menu_bar_->set_size(width, menu_bar_->height());
    if (status_bar_) {
        const double cx = double(width_ / 2);
        const double cy = double(height_ / 2);
        auto u = [this](double v, double c) { return int32_t(std::trunc((v - c) / scale_ + c)); };
        const int32_t bar_height = status_bar_->height();
        status_bar_->set_position(u(0, cx) - scale_offset_.x, u(height, cy) - scale_offset_.y - bar_height);
        status_bar_->set_size(u(width, cx) - scale_offset_.x, bar_height);
    }
}

bool vglui_interface::dock(container* target, int32_t direction)
{
    if (!target || screens_.empty())
        return false;
    size_t chosen = 0;
    if (direction == 0) {
        int64_t best = -1;
        for (size_t i = 0; i < screens_.size(); ++i) {
            const int64_t area = int64_t(screens_[i].width) * screens_[i].height;
            if (area > best) {
                best = area;
                chosen = i;
            }
        }
    } else {
        const double tx = target->position().x + target->width() / 2.0;
        const double ty = target->position().y + target->height() / 2.0;
        double best = -1;
        size_t nearest = 0;
        for (size_t i = 0; i < screens_.size(); ++i) {
            const double sx = screens_[i].x + screens_[i].width / 2.0 - tx;
            const double sy = screens_[i].y + screens_[i].height / 2.0 - ty;
            const double d = sx * sx + sy * sy;
            if (best < 0 || d < best) {
                best = d;
                nearest = i;
            }
        }
        const int64_t index = int64_t(nearest) + direction;
        if (index < 0 || index >= int64_t(screens_.size()))
            return false;
        chosen = size_t(index);
    }
    const screen_rect& s = screens_[chosen];
    const point top_left = to_interface({s.x, s.y});
    const point bottom_right = to_interface({s.x + s.width, s.y + s.height});
    dock_container(target, {top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y});
    return true;
}

void vglui_interface::dock_container(container* target, const screen_rect& area)
{
    // Only windows that offer a maximise button are docked; there is no public reading of that flag, so a
    // container answers through its title-bar buttons: resizable windows are the ones that can be docked.
    if (!target->resizable())
        return;
    const bool was_auto = target->auto_size();
    const int32_t menu_height = menu_bar_ ? menu_bar_->height() : 0;
    const int32_t status_height = status_bar_ ? status_bar_->height() : 0;
    target->set_position(area.x, area.y + menu_height);
    target->set_size(area.width, area.height - status_height - menu_height);
    event resized(target->type(), target->id());
    resized.event_type = event_resize;
    resized.string_id = target->string_id();
    resized.a_data = target->width();
    resized.b_data = target->height();
    send_event(resized);
    target->set_auto_size(was_auto);
}

void vglui_interface::show_message_box(container* box, bool modal, bool centre)
{
    if (!box)
        return;
    if (!shown_)
        box->set_alpha(0.0f);
    set_focus(box);
    if (pop_up_)
        set_pop_up(nullptr, nullptr);
    close_menu();
    modal_ = modal;
    message_box_modal_[box] = modal;
    if (centre) {
        const double ratio = height_ > 0 ? double(width_) / double(height_) : 0.0;
        const bool side_by_side =
            std::fabs(ratio - 32.0 / 9.0) < 0.1 || std::fabs(ratio - 3.2) < 0.1 || std::fabs(ratio - 8.0 / 3.0) < 0.1;
        const int32_t tx = side_by_side ? width_ / 4 : width_ / 2;
        const int32_t ty = height_ / 2;
        const double cx = double(width_ / 2);
        const double cy = double(height_ / 2);
        const double factor = std::max(0.1, double(zoom_) * double(scale_));
        const int32_t x = int32_t(std::trunc((tx - cx) / factor + cx));
        const int32_t y = int32_t(std::trunc((ty - cy) / factor + cy));
        box->set_position(x - box->width() / 2 - (pan_.x + scale_offset_.x),
                          y - box->height() / 2 - (pan_.y + scale_offset_.y));
    }
    if (std::find(message_boxes_.begin(), message_boxes_.end(), box) == message_boxes_.end())
        message_boxes_.push_back(box);
    box->set_visible_in_place(true);
}

void vglui_interface::set_shown(bool value)
{
    shown_ = value;
    shown_changed_ms_ = now_ms();
}

} // namespace vesk::vglui
