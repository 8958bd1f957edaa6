#pragma once

// The small values every class of the UI toolkit shares, named once: the no-id value, item type ids, event
// kinds, mouse states and buttons, key states, cursor ids, position policies and layout kinds, the skin
// elements the core draws, the point and colour values, the drag record, the mouse record items receive and
// the hit-test filter.
//
// Naming settled here for the whole toolkit:
// - no id: invalid_id (-999999999); mouse input that reached no item: no_item_mouse_id (-999999998);
// - a container's inner margin is its margin (set_margin), the gap between stacked children its item
//   spacing (set_item_spacing);
// - collapsing a container to its title bar is minimize, undoing it restore (is_minimized);
// - mouse buttons 0 left, 1 middle (and the wheel), 2 right, -1 none; states as mouse_state below;
// - an item's offset from its parent's scrolling is its scroll offset; how the parent places it, its
//   position policy;
// - the drag record is drag_data (source id and string id are the "type id" and "type name" a target
//   accepts; item id and text the dragged entry; indices and item ids the dragged rows).
//
// Threads: plain values.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::vglui {

class container;

// The id of an item, event or shortcut that has none.
inline constexpr int32_t invalid_id = -999999999;
// The item id of mouse data that reached no item.
inline constexpr int32_t no_item_mouse_id = invalid_id + 1;

// Item type ids: what item::type answers and what an event's type carries.
enum item_type : int32_t {
    type_any = 0, // in lookups: any type; also the type of a plain container
    type_container = 0,
    type_timeline = 1,
    type_button = 2,
    type_toggle = 3,
    type_slider = 4,
    type_slider_ltc = 5,
    type_pan_zoom_slider = 7,
    type_widget = 9,
    type_tab_widget = 10,
    type_combo = 12,
    type_list = 13,
    type_list_item = 14,
    type_slider_2d = 15,
    type_widget_gl = 17,
    type_color_picker = 18,
    type_message_box = 20,
    type_label = 21,
    type_line = 22,
    type_menu = 24,
    type_sub_menu_toggle = 25,
    type_contextual_menu = 26,
    type_sub_contextual_menu_toggle = 27,
    type_menu_button = 28,
    type_icon = 29,
    type_menu_toggle = 30,
    type_status_bar = 31,
    type_tree_graph = 32,
    type_color_curves_editor = 33,
    type_time_bar = 34,
    type_viewer_3d = 36,
    type_pop_up_widget = 39,
    type_check_box = 40,
    type_table = 41,
    type_custom_item = 42,
    type_tree_graph_minimap = 43,
    type_layer_clip_item = 44,
    type_layer_widget = 45,
    type_time_region_item = 46,
    type_multipreview = 47,
    type_time_regions = 48,
    type_table_cell = 49,
    type_table_cell_custom = 50,
};

// Event kinds (an event's event_type).
enum event_kind : int32_t {
    event_none = -1,
    event_button_pressed = 0,
    event_mouse_down = 1,
    event_mouse_up = 2,
    event_mouse_move = 3,
    event_mouse_motion = 4,
    event_mouse_double_click = 5,
    event_shortcut_key = 6,
    event_rename = 7,
    event_move = 8,
    event_resize = 9,
    event_drop = 10,
    event_wave = 11,
    event_value_changed = 12,
    event_selection_changed = 13,
    event_selection_moved = 14,
    event_delete_selection = 16,
    event_multiple_selection = 17,
    event_close = 18,
    event_minimize = 19,
    event_restore = 20,
    event_info = 21,
    event_show = 22,
    event_hide = 23,
    event_menu_choice = 24,
    event_focus_lost = 25,
    event_zoom = 26,
    event_enter_text = 27,
    event_copy = 28,
    event_paste = 29,
    event_message_box_answer = 30,
    event_value_request = 31,
    event_connection = 32,
    event_auto_value = 33,
    event_maximize_request = 37,
    event_sort = 38,
    event_cell_mouse_enter = 39,
    event_cell_mouse_leave = 40,
    event_fold = 42,
    event_box_selection = 43,
    event_box_moved = 45,
};

// Mouse state codes (mouse_event, mouse_data and an event's mouse state). The stored forms (mouse_data's
// "<mouse_state>", the event's "<vglui_mouse_state>") keep the integer; to_code and the casts convert.
enum class mouse_state : int32_t {
    unset = -1,
    press = 0,
    release = 1,
    hover = 2,
    drag = 3, // move with a button held
    double_click = 4,
    wheel_forward = 5,
    wheel_backward = 6,
};

enum class mouse_button : int32_t {
    none = -1,
    left = 0,
    middle = 1, // and the wheel
    right = 2,
};

// The integer a stored or published record carries for a code.
constexpr int32_t to_code(mouse_state value)
{
    return static_cast<int32_t>(value);
}
constexpr int32_t to_code(mouse_button value)
{
    return static_cast<int32_t>(value);
}

// Key states as the key dispatcher passes them to items. A shortcut record's state mask holds the bit
// 1 << the code of each state it answers.
enum class key_state : int32_t {
    pressed = 1,
    repeated = 2,
    released = 3,
};

constexpr int32_t to_code(key_state value)
{
    return static_cast<int32_t>(value);
}

// Virtual-key codes the core compares.
inline constexpr int32_t key_c = 67;
inline constexpr int32_t key_v = 86;
inline constexpr int32_t key_f4 = 115;

// System cursor ids.
inline constexpr int32_t cursor_arrow = 32512;
inline constexpr int32_t cursor_text = 32513;
inline constexpr int32_t cursor_size_nwse = 32642; // diagonal, top left to bottom right
inline constexpr int32_t cursor_size_nesw = 32643; // diagonal, top right to bottom left

// Position policies: how a parent places a child.
enum position_policy : int32_t {
    policy_absolute = 0,
    policy_layout = 1,
    policy_top_left = 2,
    policy_top_centre = 3,
    policy_top_right = 4,
    policy_middle_left = 5,
    policy_centre = 6,
    policy_middle_right = 7,
    policy_bottom_left = 8,
    policy_bottom_centre = 9,
    policy_bottom_right = 10,
};

// Automatic layouts of a container.
enum layout_kind : int32_t {
    layout_vertical = 0,
    layout_horizontal = 1,
    layout_grid = 2,
};

// Horizontal alignment of stacked children.
enum items_alignment : int32_t {
    align_centre = 0,
    align_left = 1,
    align_right = 2,
};

// Scroll-bar modes.
enum scroll_bar_mode : int32_t {
    scroll_bar_automatic = 0,
    scroll_bar_never = 1,
    scroll_bar_always = 2,
};

// Drawing layers of top-level containers.
enum drawing_layer : int32_t {
    layer_background = 0,
    layer_normal = 1,
    layer_foreground = 2,
};

// Skin elements and states the core draws or applies.
enum skin_element : int32_t {
    style_button = 1,
    style_widget_scroll = 6,
    style_widget_bar = 7,
    style_widget_minimize = 10,
    style_widget_maximize = 11,
    style_widget_close = 12,
    style_widget_pin = 13,
    style_widget_info = 14,
    style_button_clip = 15,
    style_widget_resize = 41,
    style_none = 46,
    style_fold_closed = 143,
    style_fold_open = 144,
    style_rounded_background = 202,
};
enum skin_state : int32_t {
    state_free = 1,
    state_mouse_over = 2,
    state_selected = 3,
};

// Default sizes.
inline constexpr int32_t default_item_width = 120;
inline constexpr int32_t default_item_height = 16;
inline constexpr int32_t max_item_extent = 2147483647;

// An integer point or size in UI pixels, y downwards.
struct point {
    int32_t x = 0;
    int32_t y = 0;

    constexpr point() = default;
    constexpr point(int32_t x_p, int32_t y_p) : x(x_p), y(y_p) {}
    constexpr bool operator==(const point& other) const = default;
    constexpr point operator+(const point& other) const { return {x + other.x, y + other.y}; }
    constexpr point operator-(const point& other) const { return {x - other.x, y - other.y}; }
    point& operator+=(const point& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
};

// RGBA colour, components 0 to 1.
using rgba = std::array<double, 4>;

// What an item hands to the interface when it starts a drag, and what drop targets test.
struct drag_data {
    int32_t source_id = invalid_id;     // id of the item the drag started from (the drag's "type id")
    std::string source_string_id;       // its string id (the drag's "type name")
    int32_t item_id = invalid_id;       // the dragged entry; a drop hands it on as the event's caller id
    std::string item_text;              // its string id, or the labels of the dragged entries joined by '|'
    std::vector<int32_t> indices;       // indices of the dragged entries
    std::vector<int32_t> item_ids;      // ids of the dragged entries
    container* source_list = nullptr;   // the list the entries come from (not owned)
    int32_t picture_style = style_none; // skin style of the drag picture
};

// The record the mouse dispatcher hands to an item's mouse_event: positions in interface coordinates and
// relative to the receiving item (its top-left corner, y downwards).
struct mouse_event {
    point press_position;
    point press_local_position;
    point position;
    point local_position;
    mouse_state state = mouse_state::unset;
    mouse_button button = mouse_button::none;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// The filter of the containers' hit test.
struct item_filter {
    bool containers_only = false; // only containers can be returned
    bool recursive = true;        // descend into child containers
    bool focusable_only = true;   // only items that accept the focus
};

} // namespace vesk::vglui
