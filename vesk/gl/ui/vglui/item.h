#pragma once

// vglui::item: the base of every element of the engine's own OpenGL user interface (buttons, labels,
// sliders, containers, windows). It holds what every element has: a numeric id and a string id, a label,
// a position and a size with limits, visibility and enabled flags, colours, a font, a tooltip, drag and drop
// acceptance, a contextual menu, keyboard shortcuts, an event callback and its parent container.
//
// Virtual operations, in two blocks:
//   required  type                             each concrete class answers its item type id
//   optional  everything else                  the base behaviour below, which derived classes call or replace
// Sizing: an item sizes itself from its label (auto size) until it is given an explicit size; every change of
// size, label or visibility recomputes sizes upward to the top-level container (compute_size, guarded by
// the size lock). Events an item raises go through send_event, which only queues them with the host
// (item_host.h): nothing they trigger runs inside the item's own handling.
//
// Text form: the "<item>" block (save/load). Multi-line texts (string id, label, display label, tooltip,
// confirmation message) are written escaped between their tags, so any text, empty lines and a trailing line
// feed included, reads back unchanged.
//
// Ownership: the parent container owns the item; the item owns its strings, lists, texture, callback, font
// and caches; the contextual menu is shared. Changing an item's id or string id while it is inside a
// container updates the id index of every ancestor.
//
// Threads: the thread that runs the UI (main thread, or a dialog's render thread while the main thread
// waits); nothing is locked.

#include "vesk/font/font_description.h"
#include "vesk/font/text_image.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/shortcut.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class container;

class item {
public:
    static constexpr const char* default_confirmation_message = "Are you sure you want to perform that action ?";

    item(std::string name, int32_t id);
    // Copies every member, parent and id included; the copy is in no container's list until inserted.
    item(const item& other);
    item& operator=(const item&) = delete;
    virtual ~item();

    // --- Required ---
    virtual int32_t type() const = 0;

    // --- Optional: identity and text ---
    // 1 for items, 2 for containers.
    virtual int32_t kind() const { return 1; }
    // Stores the text with every line feed turned into a blank; recomputes; with use_label_as_tooltip_ the
    // tooltip gets the text as given.
    virtual void set_label(const std::string& text);
    virtual void set_alignment(int32_t horizontal, int32_t vertical);
    // Fits display_label_ into the width (cut with "..." when too wide).
    virtual void update_label();

    // --- Optional: size and place ---
    virtual point size() const { return size_; }
    virtual int32_t width() const { return size().x; }
    virtual int32_t height() const { return size().y; }
    virtual point min_size() const { return min_size_; }
    virtual point max_size() const { return max_size_; }
    // Clamps to the limits, ends automatic sizing, recomputes.
    virtual void set_size(int32_t width, int32_t height);
    virtual void set_size(point value) { set_size(value.x, value.y); }
    virtual void set_width(int32_t width) { set_size(width, size_.y); }
    virtual void set_height(int32_t height) { set_size(size_.x, height); }
    virtual void set_min_size(int32_t width, int32_t height);
    virtual void set_min_size(point value) { set_min_size(value.x, value.y); }
    virtual void set_max_size(int32_t width, int32_t height);
    virtual void set_max_size(point value) { set_max_size(value.x, value.y); }
    virtual bool auto_size() const { return auto_size_; }
    virtual void set_auto_size(bool value);
    virtual void compute_size();
    virtual void lock_size() { size_locked_ = true; }
    virtual void unlock_size(bool recompute);
    // Sets the position and the policy 0 (absolute).
    virtual void set_position(int32_t x, int32_t y);
    virtual void set_position(point value) { set_position(value.x, value.y); }
    virtual void set_position_policy(int32_t policy) { position_policy_ = policy; }
    virtual bool is_inside(point local) const;

    // --- Optional: state ---
    virtual void set_enabled(bool value) { enabled_ = value; }
    virtual void set_visible(bool value);
    virtual void set_accept_focus(bool value) { accept_focus_ = value; }
    virtual void set_style(int32_t style) { style_ = style; }
    virtual void set_zoomable(bool value) { zoomable_ = value; }
    virtual void set_tooltip(const std::string& text);
    virtual std::string tooltip() const { return tooltip_; }
    virtual void set_texture(const gl::texture_rectangle& picture) { texture_ = picture; }
    virtual gl::texture_rectangle texture() const { return texture_; }
    // The menu is shared; a menu that already sits in a container is reported (and stored anyway).
    virtual void set_contextual_menu(std::shared_ptr<container> menu);
    virtual void remove_contextual_menu() { contextual_menu_.reset(); }
    virtual void render_to_image(const std::string& prefix);

    // --- Optional: drawing ---
    // Once per frame from the parent, at the item's absolute position.
    virtual void draw(point origin, float alpha);
    virtual void init_vertex_buffer() {}
    virtual void on_draw(point origin, float alpha);
    virtual void invalidate_cache(point origin, float alpha);

    // --- Optional: persistence ---
    virtual std::istream& load(std::istream& in);
    virtual std::ostream& save(std::ostream& out) const;

    // --- Optional: tree ---
    // Takes the item out of its previous container (without destroying it) and stores the new parent; the
    // container's insertion adds it to its children.
    virtual void set_parent(container* parent);

    // --- Optional: input (entry points of the interface's dispatchers) ---
    // The item's shortcuts, then Ctrl+C / Ctrl+V with copy_paste_enabled_; true when an event was raised.
    virtual bool key_event(int32_t key, vglui::key_state key_state);
    // A typed character; false: not taken.
    virtual bool char_event(char character);
    // false: not handled.
    virtual bool mouse_event(const vglui::mouse_event& mouse);
    virtual void mouse_enter(point local);
    virtual void mouse_leave();
    // Tells the item and its ancestors who has the focus now.
    virtual bool focus_gained(item* target);
    virtual void focus_lost(item* new_focus);
    virtual bool accepts_drop(const drag_data& drag, point local);
    virtual void drag_enter(const drag_data& drag, point local);
    virtual void drag_leave() { drop_hover_ = false; }
    virtual void drop(const drag_data& drag, point local);
    // Applies an event addressed to the item (undo, remote control); nothing in the base.
    virtual void process_event(const event& value);

    // --- Non-virtual ---
    container* get_parent() const { return parent_; }
    // The topmost ancestor when it is a container (the item itself when it has no parent); else null.
    container* get_root_container();
    int32_t id() const { return id_; }
    // Changes the id; the id index of every ancestor follows.
    void set_id(int32_t id);
    const std::string& string_id() const { return string_id_; }
    void set_string_id(const std::string& text);
    const std::string& label() const { return label_; }
    const std::string& display_label() const { return display_label_; }
    const std::string& previous_label() const { return previous_label_; }
    void set_previous_label(const std::string& text) { previous_label_ = text; }
    point label_size() const { return label_size_; }
    int32_t style() const { return style_; }
    // Styles 1, 15 and 46 are skinless; any other takes the size of its skin picture when it has one.
    void apply_style(int32_t style);
    void apply_style_virtual(int32_t style) { set_style(style); }
    bool& skinless_flag() { return skinless_; }
    point position() const { return position_; }
    point scroll_offset() const { return scroll_offset_; }
    void set_scroll_offset(point offset) { scroll_offset_ = offset; }
    int32_t position_policy() const { return position_policy_; }
    // Position plus scroll offset, added over the item and every ancestor: interface coordinates.
    point global_position() const;
    bool enabled() const { return enabled_; }
    bool visible_flag() const { return visible_; }
    // The item and every ancestor visible, and the UI shown.
    bool visible() const;
    uint64_t visibility_time() const { return visibility_time_; }
    bool accept_focus() const { return accept_focus_; }
    bool is_zoomable() const { return zoomable_; }
    bool is_mouse_over() const { return mouse_over_; }
    bool is_drop_hover() const { return drop_hover_; }
    bool is_focused() const { return focused_; }
    // The host's focused item is this item or lies inside it.
    bool has_focus() const;
    bool drawn_this_frame() const;
    uint64_t last_drawn_frame() const { return last_drawn_frame_; }
    int32_t layer() const { return layer_; }
    void set_layer(int32_t layer) { layer_ = layer; }
    point alignment() const { return alignment_; }

    void set_colors(const rgba& foreground, const rgba& second);
    void set_auto_color(bool value) { auto_color_ = value; }
    bool auto_color() const { return auto_color_; }
    const rgba& foreground_color() const { return foreground_color_; }
    const rgba& second_color() const { return second_color_; }
    void set_text_color(const rgba& colour);
    const rgba& text_color() const { return text_color_; }
    bool auto_text_color() const { return auto_text_color_; }
    // Replaces the font (a new name or size renders the label again) and recomputes.
    void set_font(const font::font_description& value);
    const font::font_description& font() const { return font_; }
    font::text_image& label_image() { return label_image_; }

    std::shared_ptr<container> contextual_menu() const { return contextual_menu_; }
    void set_accept_drop(bool accept, std::vector<int32_t> source_ids, std::vector<std::string> source_string_ids);
    bool accept_drop() const { return accept_drop_; }
    // The item ids whose drags the item accepts; one more (an id added twice is held twice).
    const std::vector<int32_t>& accepted_drop_ids() const { return accepted_drop_ids_; }
    void add_accepted_drop_id(int32_t id) { accepted_drop_ids_.push_back(id); }
    point drop_position() const { return drop_position_; }
    void set_accept_scroll_event(bool value) { accept_scroll_event_ = value; }
    bool accept_scroll_event() const { return accept_scroll_event_; }
    void set_forward_mouse_event_to_parent_flag(bool value) { forward_mouse_event_to_parent_ = value; }
    bool forward_mouse_event_to_parent() const { return forward_mouse_event_to_parent_; }
    void set_use_label_as_tooltip(bool value) { use_label_as_tooltip_ = value; }
    void set_copy_paste_enabled(bool value) { copy_paste_enabled_ = value; }
    void set_confirmation(bool ask, const std::string& message);
    bool ask_confirmation() const { return ask_confirmation_; }
    const std::string& confirmation_message() const { return confirmation_message_; }
    void set_shortcuts(const std::vector<key_shortcut>& shortcuts);
    const std::vector<key_shortcut>& shortcuts() const { return shortcuts_; }
    void set_cursor(int32_t cursor_id) { cursor_ = cursor_id; }
    int32_t cursor() const { return cursor_; }

    // The item's own event callback: its events go there instead of to the application's handlers.
    void set_callback(event_callback callback) { callback_ = std::move(callback); }
    bool has_callback() const { return static_cast<bool>(callback_); }
    // Completes the event (name, string id, modifiers) and queues it with the host.
    void send_event(event value);
    // The rename event of a committed in-place rename (new text in s_value, the old one in s_data).
    void send_rename_event();

    // Cached drawing: with it on, invalidate_cache runs only after mark_dirty.
    void set_cache_enabled(bool value) { cache_enabled_ = value; }
    bool cache_enabled() const { return cache_enabled_; }
    void mark_dirty() { cache_dirty_ = true; }
    void add_cached_point(int32_t part, point value) { geometry_cache_[part].push_back(value); }
    const std::map<int32_t, std::vector<point>>& geometry_cache() const { return geometry_cache_; }

protected:
    // Text width and font height of a text in the item's font (0 without a font).
    int32_t text_width(const std::string& text) const;
    int32_t font_height() const;
    // Re-registers the item in the id index of its ancestors around a change of its ids.
    void unregister_from_ancestors();
    void register_with_ancestors();
    // The body of the "<item>" reader after its opening tag; false when the block is malformed.
    bool read_item_body(std::istream& in);
    friend class container;

    bool buffers_ready_ = false;
    container* parent_ = nullptr;
    uint64_t visibility_time_ = 0;
    int32_t id_ = invalid_id;
    std::string string_id_;
    int32_t style_ = style_button;
    std::string label_;
    std::string display_label_;
    std::string previous_label_;
    bool skinless_ = true;
    font::text_image label_image_;
    bool enabled_ = true;
    bool visible_ = true;
    uint64_t last_drawn_frame_ = 0;
    int32_t layer_ = layer_normal;
    point position_;
    point scroll_offset_;
    int32_t position_policy_ = policy_layout;
    bool auto_size_ = true;
    bool size_locked_ = false;
    point size_{default_item_width, default_item_height};
    point min_size_{0, 0};
    point max_size_{max_item_extent, max_item_extent};
    point label_size_;
    bool accept_drop_ = false;
    std::vector<int32_t> accepted_drop_ids_;
    std::vector<std::string> accepted_drop_string_ids_;
    point drop_position_;
    bool ask_confirmation_ = false;
    std::string confirmation_message_ = default_confirmation_message;
    std::string tooltip_;
    gl::texture_rectangle texture_{true};
    std::shared_ptr<container> contextual_menu_;
    bool accept_scroll_event_ = false;
    bool forward_mouse_event_to_parent_ = false;
    bool use_label_as_tooltip_ = false;
    bool auto_color_ = true;
    rgba foreground_color_ = {1, 1, 1, 1};
    rgba second_color_ = {1, 1, 1, 1};
    bool auto_text_color_ = true;
    rgba text_color_ = {0, 0, 0, 1};
    bool copy_paste_enabled_ = false;
    bool accept_focus_ = true;
    bool mouse_over_ = false;
    bool focused_ = false;
    bool drop_hover_ = false;
    std::vector<key_shortcut> shortcuts_;
    event_callback callback_;
    bool cache_enabled_ = false;
    bool cache_dirty_ = true;
    bool zoomable_ = true;
    font::font_description font_;
    int32_t cursor_ = cursor_arrow;
    point alignment_;
    std::map<int32_t, std::vector<point>> geometry_cache_;
};

} // namespace vesk::vglui
