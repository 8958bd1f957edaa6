#pragma once

// vglui::container: the item that holds other items. It owns its children (items_, drawing order, last =
// front-most), keeps an index of every item below it that has an id or a string id, lays its children out
// (vertical stack, horizontal row or grid, with anchored and absolutely placed children beside them), sizes
// itself to its content, shows scroll bars when the content does not fit and shifts the children by the
// scroll offset. It may carry a title bar with close, maximise, minimise, info and fold buttons, a menu bar, a
// resize grip, a fade in and out, and it can close itself when the keyboard focus leaves it.
//
// Entry points of the interface (besides the item's): draw (per frame), get_item_at (hit test), mouse_event,
// key_event, mouse_enter, mouse_leave, focus_lost, process_event.
//
// Virtual operations beyond the item's, in two blocks:
//   required  type (a plain container is not meant to be drawn on its own: widget and the others answer it)
//   optional  children, lookup, layout, drawing and persistence below
//
// Text form "<container>": the item block, the settings and the children. A block that is malformed or
// ends early is refused as a whole with a logged error: the container keeps its previous children and
// settings, and the stream is left failed.
//
// Ownership: the container owns its children and its scroll bars; the menu bar is shared; the id index and
// the fold list point at items owned elsewhere.
//
// Threads: the thread that runs the UI; nothing is locked.

#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/item.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vesk::vglui {

class slider;

class container : public item {
public:
    static constexpr int32_t default_margin = 2;
    static constexpr int32_t default_item_spacing = 2;
    static constexpr int32_t fade_duration_ms = 300;

    container(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position = {});
    ~container() override;

    // --- Item operations ---
    int32_t kind() const override { return 2; }
    // Reports "Call to unimplemented function" and answers 0: concrete containers answer their own type.
    int32_t type() const override;
    // The bar size while minimised, else the item size.
    point size() const override;
    void compute_size() override;
    // Shortens the title to the room left by the title-bar buttons.
    void update_label() override;
    // On a change: time stamp, flag, parent's layout; hidden: alpha 0; shown without parent: to the front.
    void set_visible(bool value) override;
    void render_to_image(const std::string& prefix) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void init_vertex_buffer() override;
    void on_draw(point origin, float alpha) override;
    void invalidate_cache(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void focus_lost(item* new_focus) override;
    void process_event(const event& value) override;
    void set_zoomable(bool value) override;

    // --- Identity and state ---
    using item::set_string_id;
    // Without overwrite a non-empty string id is kept (and nothing else happens); recursive passes it on.
    virtual void set_string_id(const std::string& text, bool recursive, bool overwrite);
    virtual void show() { set_visible(true); }
    virtual void hide() { set_visible(false); }
    // The same as set_visible without bringing a top-level container to the front.
    void set_visible_in_place(bool value);
    virtual void minimize();
    virtual void restore();
    bool is_minimized() const { return minimized_; }
    virtual point bar_size() const;
    virtual void set_bar_height(int32_t height) { bar_size_.y = height; }
    virtual void set_icon_size(int32_t size) { icon_size_ = {size, size}; }
    point icon_size() const { return icon_size_; }
    point content_size() const { return content_size_; }
    float alpha() const { return alpha_; }
    void set_alpha(float value) { alpha_ = value; }

    // --- Children ---
    virtual void insert_item(item* child);
    // At the index when 0 <= index < count, else at the end.
    virtual void insert_item(int32_t index, item* child);
    virtual void insert_items(std::vector<item*> children);
    // Takes the first child equal to the pointer out (destroying it when asked); recomputes in any case.
    virtual void remove_item(item* child, bool destroy);
    void remove_item_by_id(int32_t id, bool destroy);
    virtual void remove_item_at(int32_t index, bool destroy);
    virtual void remove_items(const std::vector<int32_t>& indices, bool destroy);
    virtual void remove_items(const std::vector<item*>& children, bool destroy);
    // Removes and always destroys up to count children from start.
    virtual void remove_item_range(int32_t start, int32_t count);
    virtual void clear_items(bool recompute);
    int32_t item_count() const { return static_cast<int32_t>(items_.size()); }
    virtual std::vector<item*> items() const { return items_; }
    virtual item* item_at(int32_t index) const;
    virtual item* item_at(int32_t index, int32_t type) const;
    bool all_children_hidden() const;
    virtual void set_children_enabled(bool value);
    virtual void set_children_visible(bool value);

    // --- Lookup (ids through the index; type 0 means any) ---
    // The container itself when its id matches, then the indexed items with that id passing the type check.
    virtual std::vector<item*> find_items(int32_t id, int32_t type) const;
    // Depth first: the container when it matches, then every child (containers recursively).
    virtual std::vector<item*> get_items(int32_t type);
    virtual item* get_item(int32_t id, int32_t type);
    virtual item* get_item(int32_t id, const std::string& string_id, int32_t type);
    virtual item* first_item(int32_t type);
    // The container, its scroll bars, anything in its menu bar, a child, or anything inside a child.
    virtual bool contains(const item* target) const;
    // The front-most item under a point in the container's coordinates (the routing order of the mouse).
    virtual item* get_item_at(point local, const item_filter& filter);
    // The id index (every item below with an id or a string id).
    const std::set<std::pair<int32_t, item*>>& id_index() const { return ids_; }
    // Children whose text is a value: set_label_text works on any item; the other value accessors belong
    // to the widgets that hold those values.
    virtual bool set_label_text(int32_t id, const std::string& text, bool direct);

    // --- List rows (children that are widgets holding a row item at index 1; list_row.h) ---
    std::vector<item*> get_list_items() const;
    // The row item of the child at an index; null outside the list or when the child is not a row.
    item* get_cell_item(int32_t index) const;
    item* find_list_item(int32_t custom_id) const;
    // The nearest earlier row item with a smaller level; null at level 0 or for an unknown item.
    item* parent_list_item(item* row_item) const;

    // --- Id index (kept by insertion and removal; an item's set_id and set_string_id call them) ---
    void register_item(item* it);
    void register_item_everywhere(item* it);
    void unregister_item(item* it);
    void unregister_item_everywhere(item* it);

    // --- Layout and title bar ---
    virtual void set_margin(int32_t margin);
    int32_t margin() const { return margin_; }
    virtual void set_item_spacing(int32_t spacing);
    int32_t item_spacing() const { return item_spacing_; }
    void set_layout(int32_t kind);
    int32_t layout() const { return layout_; }
    void set_items_alignment(int32_t horizontal, int32_t second);
    void set_bar_visible(bool value);
    bool bar_visible() const { return bar_visible_; }
    void set_fixed(bool value) { fixed_ = value; }
    bool fixed() const { return fixed_; }
    void set_closable(bool value, int32_t close_style = style_widget_close);
    bool closable() const { return closable_; }
    void set_minimizable(bool value);
    bool minimizable() const { return minimizable_; }
    void set_maximizable(bool value) { maximizable_ = value; }
    void set_info_button(bool value) { info_button_ = value; }
    void set_resizable(bool value) { resizable_ = value; }
    bool resizable() const { return resizable_; }
    void set_keep_aspect(bool value) { keep_aspect_ = value; }
    void set_flat_bar(bool value) { flat_bar_ = value; }
    void set_title_icon(const gl::texture_rectangle& icon);
    void set_fold_items(bool enable, const std::vector<item*>& fold_items);
    bool fold_enabled() const { return fold_enabled_; }
    bool folded() const { return folded_; }
    void set_resize_corner(int32_t corner) { resize_corner_ = corner; }
    void set_title_editable(bool value) { title_editable_ = value; }
    void set_background_without_bar(bool value) { background_without_bar_ = value; }
    // Hit testing skips the container's own bounds, and its children are clipped only by the surface.
    void set_hit_everywhere(bool value) { hit_everywhere_ = value; }
    void set_scroll_bar_modes(int32_t horizontal, int32_t vertical);
    void set_close_on_focus_loss(bool value);
    bool close_on_focus_loss() const { return close_on_focus_loss_; }
    void set_menu_bar(std::shared_ptr<container> menu);
    std::shared_ptr<container> menu_bar() const { return menu_bar_; }
    // Sets every direct child's pass-mouse-to-parent flag; recursive: child widgets pass it on.
    void set_forward_mouse_event_to_parent(bool value, bool recursive);
    virtual void compute_layout();
    virtual void compute_children_positions();
    void update_bar_width();

    // --- Scrolling ---
    bool horizontal_bar_shown() const { return horizontal_bar_shown_; }
    bool vertical_bar_shown() const { return vertical_bar_shown_; }
    slider* horizontal_bar() const { return horizontal_bar_; }
    slider* vertical_bar() const { return vertical_bar_; }
    // The bars are sliders of range 0 to 1 in the scroll-bar look; they do not move the children themselves:
    // the container forwards the mouse to them and then calls update_scroll_offsets.
    // The bar's value in [0, 1]; 0 when that bar is not shown.
    double horizontal_scroll() const;
    double vertical_scroll() const;
    // When that bar is shown: the value clamped to [0, 1], then the children's offsets.
    void set_horizontal_scroll(double value);
    void set_vertical_scroll(double value);
    // Every child's scroll offset from the bars' values.
    void update_scroll_offsets();

    // --- Drawing ---
    virtual void container_draw(point origin, float alpha);
    virtual void draw_children(point origin, float alpha);
    bool is_in_resize_handle(point local) const;
    // Whether the interface treats the container as its front window.
    bool is_front() const;

    // --- Input helpers ---
    // Event of a kind with the container's type, ids, label (s_value), width and height (a_data, b_data).
    void send_container_event(int32_t kind);
    void drag_move(const vglui::mouse_event& mouse);
    // Opens the in-place title editor through the hook below; nothing without one.
    void edit_title();
    // The editor's rename (7) or hide (23) event: closes the editor; a rename renames the container.
    void on_title_editor_event(const event& value);
    bool is_title_editing() const { return title_editing_; }
    // Builds the pop-up holding the title editor for a container (the standard widgets install it); its
    // events must reach on_title_editor_event.
    static std::function<container*(container& owner)>& title_editor_maker();
    bool is_moving() const { return moving_; }
    bool is_resizing() const { return resizing_; }

protected:
    // The item half of the "<container>" reader and its settings and children; false when malformed.
    bool read_container_body(std::istream& in);
    // Reads one "<ii>" child; false when malformed.
    bool read_child(std::istream& in);
    // The children the text form holds (a tab widget writes its pages).
    virtual std::vector<item*> children_for_saving() const;
    // A "<list_item>" read among the children: a list appends it as a row and answers true; any other
    // container answers false and the row is dropped.
    virtual bool insert_loaded_list_item(item* row);
    void detach(item* child, bool destroy);
    // The shown bar a mouse record belongs to: the one holding a press for drags and releases, else the one
    // under the pointer; null when none.
    slider* scroll_bar_for(const vglui::mouse_event& mouse) const;
    slider* make_scroll_bar(bool vertical);
    // The range, look, orientation and input roles every bar keeps (also after reading one back).
    void configure_scroll_bar(slider& bar, bool vertical);
    // Title-bar buttons: the index (1 = right-most) of the enabled button under a point, 0 when none.
    int32_t title_button_at(point local) const;
    std::vector<int32_t> enabled_title_buttons() const;
    void toggle_fold();
    void resize_drag(const vglui::mouse_event& mouse);
    void draw_rounded_rectangle(point origin, const rgba& colour);
    void draw_title_area(point origin, float title_alpha, float alpha);
    float grip_brightness() const;

    std::vector<item*> items_;
    std::shared_ptr<container> menu_bar_;
    point content_size_;
    point bar_size_{0, default_item_height};
    float alpha_ = 1.0f;
    int32_t margin_ = default_margin;
    rgba tint_ = {1, 1, 1, 0.25};
    int32_t item_spacing_ = default_item_spacing;
    bool bar_visible_ = false;
    bool fixed_ = false;
    bool closable_ = false;
    int32_t close_style_ = style_widget_close;
    bool minimized_ = false;
    bool minimizable_ = false;
    bool maximizable_ = false;
    bool info_button_ = false;
    bool application_flag_ = false;
    bool resizable_ = false;
    bool resize_hover_ = false;
    bool keep_aspect_ = false;
    bool resizing_ = false;
    bool moving_ = false;
    point move_origin_;
    point resize_origin_;
    point icon_size_{16, 16};
    int32_t horizontal_bar_mode_ = scroll_bar_automatic;
    int32_t vertical_bar_mode_ = scroll_bar_automatic;
    slider* horizontal_bar_ = nullptr;
    bool horizontal_bar_shown_ = false;
    slider* vertical_bar_ = nullptr;
    bool vertical_bar_shown_ = false;
    bool minimize_pressed_ = false;
    bool maximize_pressed_ = false;
    bool info_pressed_ = false;
    bool close_pressed_ = false;
    bool fold_pressed_ = false;
    bool folded_ = false;
    bool fold_enabled_ = false;
    bool background_without_bar_ = false;
    int32_t layout_ = layout_vertical;
    int32_t items_alignment_ = align_centre;
    int32_t second_alignment_ = 1;
    int32_t resize_corner_ = policy_bottom_right;
    gl::texture_rectangle title_icon_{true};
    gl::texture_rectangle draw_cache_{true};
    bool hit_everywhere_ = false;
    bool title_editable_ = false;
    bool title_editing_ = false;
    container* label_editor_w_ = nullptr;
    std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> background_;
    bool close_on_focus_loss_ = false;
    std::vector<item*> fold_items_;
    bool flat_bar_ = false;
    std::set<std::pair<int32_t, item*>> ids_;
};

// Scrolls the container so that entry `entry` of `count` is shown (count 1: nothing).
void update_scroll_position(container* target, int32_t entry, int32_t count);

} // namespace vesk::vglui
