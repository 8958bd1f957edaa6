#pragma once

// What the items, containers and widgets of the toolkit ask of the interface that runs them: focus, hover
// and pop-up pointers, the shown state and clock, the default font and colours, the colour and text
// drawing calls, the view transform, the skin, the keyboard modifiers and cursor, the event queues, the
// top-level containers and the loader of unknown XML elements.
//
// The interface singleton implements it and installs itself with item_host::install; until then (and in
// tests) a basic_item_host stands in: nothing focused, the UI shown, the default font "default_font" 11,
// colour factors 1, an identity view, no skin, modifiers from the window layer, events kept in two queues
// that deliver() hands out.
//
// Hooks the interface calls on the items (its entry points into this component): item::draw (drawing a
// top-level container each frame), container::get_item_at (hit test), item::mouse_event, mouse_enter,
// mouse_leave, key_event, char_event, focus_gained, focus_lost, accepts_drop, drag_enter, drag_leave,
// drop, process_event.
//
// Threads: the thread that runs the UI; nothing here is locked.

#include "vesk/font/font_description.h"
#include "vesk/font/text_image.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/mouse_data.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/system/os_window_system.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk::vglui {

class item;
class container;

using event_callback = std::function<void(const event&)>;

class item_host {
public:
    virtual ~item_host() = default;

    // The installed host, or the built-in basic host when none is installed.
    static item_host& current();
    // Installs a host (null puts the basic host back). The host must outlive its installation.
    static void install(item_host* host);

    // --- Focus, hover, pop-up (no pointer is owned) ---
    virtual item* focused_item() = 0;
    // Moves the focus: the old focus gets focus_lost(new), the new one focus_gained(itself).
    virtual void set_focus(item* target) = 0;
    virtual item* hovered_item() = 0;
    // The open pop-up and the item it was opened for (null when none).
    virtual container* pop_up() = 0;
    virtual item* pop_up_owner() = 0;
    // Closes the open pop-up (it is hidden) and opens another one (null: none); the new one takes the focus.
    virtual void set_pop_up(container* pop_up, item* owner) = 0;
    // The item is being destroyed: every pointer to it (focus, hover, drop target, pop-up) is cleared and
    // the callbacks it queued are dropped. True when it held the focus; the focus is then empty.
    virtual bool forget_item(const item* it) = 0;
    // Sets the focus pointer without telling anybody (used when a focused item goes away).
    virtual void set_focused_item_silently(item* target) = 0;

    // --- Shown state, clock, frame ---
    virtual bool is_shown() = 0;
    // The millisecond clock reading of the last show or hide of the whole UI.
    virtual uint64_t shown_changed_time_ms() = 0;
    // The millisecond clock the toolkit's fades and time stamps read.
    virtual uint64_t now_ms() = 0;
    virtual uint64_t frame_count() = 0;

    // --- Fonts, colours and drawing (GL thread with a current context) ---
    virtual font::font_description default_font() = 0;
    // Colour factor set 0 or 1 (red, green, blue, alpha).
    virtual rgba color_factors(int32_t set) = 0;
    virtual rgba gradient_color() = 0;
    virtual float widget_opacity() = 0;
    // The interface's colour setter: the drawing mode of the UI program, the colour's red, green and blue
    // times the brightness, the given alpha.
    virtual void set_color(const rgba& colour, int32_t mode, float alpha, float brightness) = 0;
    // Draws a text whose line ends at y (the font manager's drawing position: glyphs between y - line height
    // and y) from x on, in the UI text colour, rebuilding the image when its text or the font changed.
    virtual void draw_text(font::text_image& image, int32_t x, int32_t y, const std::string& text, float alpha,
                           const font::font_description& font, bool zoomable) = 0;
    // UI coordinates to window pixels (y downwards) and back; zoomable items follow the zoom and pan.
    virtual point to_window(point ui, bool zoomable) = 0;
    virtual point from_window(point window, bool zoomable) = 0;
    virtual point surface_size() = 0;
    // The skin picture of an element in a state (state 2 and 3 fall back to 1); null when none.
    virtual const gl::texture_rectangle* skin_texture(int32_t element, int32_t state) = 0;

    // --- Input state ---
    virtual system::key_modifiers_state key_modifiers() = 0;
    virtual vglui::mouse_state mouse_state() = 0;
    // The mouse position in interface coordinates.
    virtual point mouse_position() = 0;
    virtual void set_cursor(int32_t cursor_id) = 0;

    // --- Events ---
    // An event for the application's handlers (delivered later).
    virtual void queue_event(event value) = 0;
    // An event for an item's own callback (delivered later, unless the owner goes away first).
    virtual void queue_item_callback(const item* owner, event value, event_callback callback) = 0;
    virtual void publish_mouse_data(const mouse_data& data) = 0;

    // --- Top-level containers ---
    virtual std::vector<container*> top_level_containers() = 0;
    // The container drawn as the front window (the newest message box, else the last top-level
    // container); null when none.
    virtual container* front_container() = 0;
    virtual void set_foreground_container(container* target) = 0;
    virtual int32_t snap_distance() = 0;

    // --- Persistence and checks ---
    // A new item for an XML root tag the toolkit does not know; null when none.
    virtual item* load_unknown_item(const std::string& root_tag) = 0;
    // The "Dev Mode Debug" menu setting.
    virtual bool dev_mode_debug() = 0;
};

// The host that stands in for the interface: plain state the caller can set, two event queues.
class basic_item_host : public item_host {
public:
    struct queued_callback {
        const item* owner = nullptr;
        event value;
        event_callback callback;
    };

    item* focused_item() override { return focused_; }
    void set_focus(item* target) override;
    item* hovered_item() override { return hovered_; }
    container* pop_up() override { return pop_up_; }
    item* pop_up_owner() override { return pop_up_owner_; }
    void set_pop_up(container* pop_up, item* owner) override;
    bool forget_item(const item* it) override;
    void set_focused_item_silently(item* target) override { focused_ = target; }

    bool is_shown() override { return shown_; }
    uint64_t shown_changed_time_ms() override { return shown_changed_ms_; }
    uint64_t now_ms() override;
    uint64_t frame_count() override { return frame_count_; }

    font::font_description default_font() override { return default_font_; }
    rgba color_factors(int32_t set) override { return set == 0 ? factors_[0] : factors_[1]; }
    rgba gradient_color() override { return gradient_; }
    float widget_opacity() override { return widget_opacity_; }
    void set_color(const rgba& colour, int32_t mode, float alpha, float brightness) override;
    void draw_text(font::text_image& image, int32_t x, int32_t y, const std::string& text, float alpha,
                   const font::font_description& font, bool zoomable) override;
    point to_window(point ui, bool zoomable) override;
    point from_window(point window, bool zoomable) override;
    point surface_size() override { return surface_; }
    const gl::texture_rectangle* skin_texture(int32_t element, int32_t state) override;

    system::key_modifiers_state key_modifiers() override;
    vglui::mouse_state mouse_state() override { return mouse_state_; }
    point mouse_position() override { return mouse_position_; }
    void set_cursor(int32_t cursor_id) override { cursor_ = cursor_id; }

    void queue_event(event value) override { events_.push_back(std::move(value)); }
    void queue_item_callback(const item* owner, event value, event_callback callback) override;
    void publish_mouse_data(const mouse_data& data) override { mouse_data_.push_back(data); }

    std::vector<container*> top_level_containers() override { return containers_; }
    container* front_container() override { return containers_.empty() ? nullptr : containers_.back(); }
    void set_foreground_container(container* target) override;
    int32_t snap_distance() override { return snap_distance_; }

    item* load_unknown_item(const std::string& root_tag) override;
    bool dev_mode_debug() override { return dev_mode_debug_; }

    // Hands the queued item callbacks their events, then returns (and empties) the application's queue.
    std::vector<event> deliver();

    // Plain state, free for the owner to set.
    item* focused_ = nullptr;
    item* hovered_ = nullptr;
    container* pop_up_ = nullptr;
    item* pop_up_owner_ = nullptr;
    bool shown_ = true;
    uint64_t shown_changed_ms_ = 0;
    // When set, the clock the host reports (tests); otherwise the monotonic millisecond clock.
    std::function<uint64_t()> clock;
    uint64_t frame_count_ = 0;
    font::font_description default_font_{"default_font", 11};
    rgba factors_[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    rgba gradient_ = {0, 0, 0, 1};
    rgba text_color_ = {1, 1, 1, 1};
    float widget_opacity_ = 1.0f;
    point surface_{0, 0};
    // When set, the modifiers the host reports (tests); otherwise the window layer's.
    bool use_modifiers_ = false;
    system::key_modifiers_state modifiers_;
    vglui::mouse_state mouse_state_ = vglui::mouse_state::release;
    point mouse_position_;
    int32_t cursor_ = cursor_arrow;
    std::vector<event> events_;
    std::vector<queued_callback> callbacks_;
    std::vector<mouse_data> mouse_data_;
    std::vector<container*> containers_;
    int32_t snap_distance_ = 10;
    bool dev_mode_debug_ = false;
    // Skin pictures by element * 4 + state (not owned).
    std::vector<std::pair<int32_t, const gl::texture_rectangle*>> skin_;
    std::function<item*(const std::string&)> loader;
};

// Shorthand for item_host::current().
inline item_host& host()
{
    return item_host::current();
}

} // namespace vesk::vglui
