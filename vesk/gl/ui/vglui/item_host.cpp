#include "vesk/gl/ui/vglui/item_host.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/system/os_tools.h"
#include "vesk/timing/clock/clocks.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::vglui {

namespace item_host_detail {

item_host* installed = nullptr;

basic_item_host& fallback()
{
    static basic_item_host host;
    return host;
}

} // namespace item_host_detail

item_host& item_host::current()
{
    return item_host_detail::installed ? *item_host_detail::installed : item_host_detail::fallback();
}

void item_host::install(item_host* host)
{
    item_host_detail::installed = host;
}

void basic_item_host::set_focus(item* target)
{
    if (target == focused_)
        return;
    item* previous = focused_;
    focused_ = target;
    if (previous)
        previous->focus_lost(target);
    if (target)
        target->focus_gained(target);
}

void basic_item_host::set_pop_up(container* pop_up, item* owner)
{
    container* previous = pop_up_;
    pop_up_ = pop_up;
    pop_up_owner_ = pop_up ? owner : nullptr;
    if (previous && previous != pop_up)
        previous->hide();
    if (pop_up) {
        pop_up->show();
        set_focus(pop_up);
    }
}

bool basic_item_host::forget_item(const item* it)
{
    const bool had_focus = focused_ == it;
    if (had_focus)
        focused_ = nullptr;
    if (hovered_ == it)
        hovered_ = nullptr;
    if (pop_up_ == it) {
        pop_up_ = nullptr;
        pop_up_owner_ = nullptr;
    }
    if (pop_up_owner_ == it)
        pop_up_owner_ = nullptr;
    callbacks_.erase(std::remove_if(callbacks_.begin(), callbacks_.end(),
                                    [it](const queued_callback& entry) { return entry.owner == it; }),
                     callbacks_.end());
    containers_.erase(std::remove(containers_.begin(), containers_.end(), it), containers_.end());
    return had_focus;
}

uint64_t basic_item_host::now_ms()
{
    return clock ? clock() : timing::get_milliseconds64();
}

void basic_item_host::set_color(const rgba& colour, int32_t, float alpha, float brightness)
{
    glColor4d(colour[0] * brightness, colour[1] * brightness, colour[2] * brightness, alpha);
}

void basic_item_host::draw_text(font::text_image& image, int32_t x, int32_t y, const std::string& text, float alpha,
                                const font::font_description& font, bool)
{
    if (text.empty())
        return;
    glColor4d(text_color_[0], text_color_[1], text_color_[2], text_color_[3] * alpha);
    font::font_manager* fonts = font::font_manager::instance();
    if (image.text == text && image.vertices) {
        fonts->draw_text_image(image, float(x), float(y));
        return;
    }
    image = fonts->render_text(text, x, y, font, font::font_manager::left_bottom);
}

point basic_item_host::to_window(point ui, bool)
{
    return ui;
}

point basic_item_host::from_window(point window, bool)
{
    return window;
}

const gl::texture_rectangle* basic_item_host::skin_texture(int32_t element, int32_t state)
{
    auto find = [this](int32_t key) -> const gl::texture_rectangle* {
        for (const auto& entry : skin_)
            if (entry.first == key)
                return entry.second;
        return nullptr;
    };
    if (const gl::texture_rectangle* found = find(element * 4 + state))
        return found;
    if (state == state_mouse_over || state == state_selected)
        return find(element * 4 + state_free);
    return nullptr;
}

system::key_modifiers_state basic_item_host::key_modifiers()
{
    return use_modifiers_ ? modifiers_ : system::system_tools::get_key_modifiers();
}

void basic_item_host::queue_item_callback(const item* owner, event value, event_callback callback)
{
    callbacks_.push_back({owner, std::move(value), std::move(callback)});
}

void basic_item_host::set_foreground_container(container* target)
{
    const auto found = std::find(containers_.begin(), containers_.end(), target);
    if (found == containers_.end() || found + 1 == containers_.end())
        return;
    containers_.erase(found);
    containers_.push_back(target);
}

item* basic_item_host::load_unknown_item(const std::string& root_tag)
{
    return loader ? loader(root_tag) : nullptr;
}

std::vector<event> basic_item_host::deliver()
{
    // A callback may queue more: the lists are taken out first.
    std::vector<queued_callback> callbacks;
    callbacks.swap(callbacks_);
    for (queued_callback& entry : callbacks)
        if (entry.callback)
            entry.callback(entry.value);
    std::vector<event> events;
    events.swap(events_);
    return events;
}

} // namespace vesk::vglui
