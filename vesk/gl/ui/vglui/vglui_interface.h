#pragma once

// vglui_interface: the one object through which the application drives its OpenGL user interface. It owns
// the top-level containers, the message-box stack, the status bar, the menu bar and the tooltip; it holds
// zoom, pan, scale and brightness, the mouse and keyboard state, the event queues and the application's
// callbacks; once per frame its draw pass renders everything into the current GL context with the UI
// fragment program. It implements item_host and installs itself on creation, so every item talks to it.
//
// Split by concern:
//   vglui_interface.cpp             construction, item_host services, top-level containers, screens, zoom
//   vglui_interface_draw.cpp        the draw pass, colours, the UI program, projection, tooltip
//   vglui_interface_mouse.cpp       mouse dispatch, hover, drag and drop, navigation, contextual menus
//   vglui_interface_keys.cpp        key and character dispatch, built-in keys, shortcut lookup
//   vglui_interface_actions.cpp     event queues, delivery, undo, value queries
//   vglui_interface_services.cpp    full screen, shortcut registration, drags, combo index, matrix text
//   workspace.cpp                   workspaces and the "<vglui_interface>" block
//   ui_state.cpp                    the saved UI state "<vglui_save_v2>" (and the older "<vglui>")
//   screenshot.cpp                  screenshots of top-level containers, off-screen rendering
//
// Robustness rules of the dispatch: every pointer the interface keeps to an item (focus, hover, drop target,
// pop-up, queued item callbacks) is cleared when the item is destroyed (item_host::forget_item), a walk up
// the ancestors stops when the receiver went away during its own call, and a throwing callback is caught
// per delivered event and logged.
//
// Threads: the thread that owns the UI's GL context; instance() from any thread. The mouse and key signals
// lock their own mutex while their handlers run.

#include "vesk/core/signal.h"
#include "vesk/core/singleton.h"
#include "vesk/core/undo_manager.h"
#include "vesk/font/font_description.h"
#include "vesk/font/text_image.h"
#include "vesk/gl/gl_window_messages.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/find_item.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/mouse_data.h"
#include "vesk/gl/ui/vglui/shortcut.h"
#include "vesk/gl/ui/vglui/skin.h"
#include "vesk/gl/ui/vglui/vglui_loader.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class item;
class container;
class widget;
class status_bar;
class color_picker;
class file_dialog;
struct file_dialog_filter;

// A physical screen in window coordinates.
struct screen_rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// An event for an item that has its own callback.
struct internal_event {
    const item* owner = nullptr;
    event value;
    event_callback callback;
};

class vglui_interface : public undoable_object, public singleton<vglui_interface>, public item_host {
    friend class singleton<vglui_interface>;

public:
    using mouse_signal = signal<void(const mouse_data&)>;
    using key_signal = signal<void(int32_t, int32_t)>;
    using event_function = void (*)(const event&);
    using mouse_function = void (*)(const mouse_data&);

    static constexpr int32_t standard_bar_height = 16;
    static constexpr float min_zoom = 0.5f;
    static constexpr float max_zoom = 4.0f;
    static constexpr double tooltip_delay_ms = 500.0;
    // Text shown in the status bar while the window layer's input lock blocks all UI input.
    static constexpr const char* input_locked_text = "UI input locked - press Ctrl+Shift+Alt+F11 to unlock";

    // --- undoable_object ---
    std::string name() const override { return "UI"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
    void undo(const undo_action& action) override;

    // --- item_host ---
    item* focused_item() override { return focused_item_; }
    void set_focus(item* target) override;
    item* hovered_item() override { return hovered_item_; }
    container* pop_up() override { return pop_up_; }
    item* pop_up_owner() override { return pop_up_owner_; }
    void set_pop_up(container* pop_up, item* owner) override;
    bool forget_item(const item* it) override;
    void set_focused_item_silently(item* target) override { focused_item_ = target; }
    bool is_shown() override { return shown_; }
    uint64_t shown_changed_time_ms() override { return shown_changed_ms_; }
    uint64_t now_ms() override;
    uint64_t frame_count() override { return frame_count_; }
    font::font_description default_font() override { return default_font_; }
    rgba color_factors(int32_t set) override { return set == 0 ? factors_[0] : factors_[1]; }
    rgba gradient_color() override { return gradient_color_; }
    float widget_opacity() override { return opacity_; }
    void set_color(const rgba& colour, int32_t mode, float alpha, float brightness) override;
    void draw_text(font::text_image& image, int32_t x, int32_t y, const std::string& text, float alpha,
                   const font::font_description& font, bool zoomable) override;
    point to_window(point ui, bool zoomable) override;
    point from_window(point window, bool zoomable) override;
    point surface_size() override { return {width_, height_}; }
    const gl::texture_rectangle* skin_texture(int32_t element, int32_t state) override;
    system::key_modifiers_state key_modifiers() override;
    vglui::mouse_state mouse_state() override { return mouse_state_; }
    point mouse_position() override { return mouse_.position; }
    void set_cursor(int32_t cursor_id) override { cursor_ = cursor_id; }
    void queue_event(event value) override;
    void queue_item_callback(const item* owner, event value, event_callback callback) override;
    void publish_mouse_data(const mouse_data& data) override;
    std::vector<container*> top_level_containers() override { return containers_; }
    container* front_container() override;
    void set_foreground_container(container* target) override;
    int32_t snap_distance() override { return snap_distance_; }
    item* load_unknown_item(const std::string& root_tag) override;
    // Hands the interface the application's loader of unknown tags (null: back to the base loader).
    void set_loader(std::unique_ptr<vglui_loader> loader)
    {
        loader_ = loader ? std::move(loader) : std::make_unique<vglui_loader>();
    }
    bool dev_mode_debug() override;

    // --- Drawing (vglui_interface_draw.cpp) ---
    // The per-frame pass on the thread that owns the GL context: delivers queued events first, then draws.
    void draw();
    // GL colour = (brightness x factors RGB, alpha x factor A) and the program's colorize, intensity and
    // ignore_global_brightness.
    void set_color(int32_t mode, float alpha, float brightness, bool ignore_global_brightness);
    void set_color(const rgba& colour, int32_t mode, float alpha, float brightness, bool ignore_global_brightness);
    void load_ui_program();
    bool ui_program_loaded() const { return ui_program_.is_loaded(); }
    // Pushes the projection (and an identity model-view): with zoom, zoom x scale and pan apply.
    void set_projection(int32_t width, int32_t height, bool with_zoom);
    void pop_projection();
    void set_drawing_disabled(bool value);
    bool drawing_disabled() const { return drawing_disabled_; }
    void set_multisample(bool value) { multisample_ = value; }
    float dim() const { return dim_; }
    // Brightness: any value is stored (0.1 to 1.5 in the settings); the program receives max(1, value) and
    // the draw pass darkens the whole UI for values below 1.
    void set_global_brightness(float value);
    float global_brightness() const { return global_brightness_; }
    void set_color_brightness(float value) { color_brightness_ = value; }
    float color_brightness() const { return color_brightness_; }
    void set_opacity(float value);
    float opacity() const { return opacity_; }
    void set_snap_distance(int32_t value) { snap_distance_ = value; }
    static rgba default_ui_color() { return {0.5372, 0.2313, 0.2313, 1.0}; }
    rgba ui_color() const { return text_color_; }
    void set_ui_color(const rgba& value) { text_color_ = value; }
    void set_color_factors(int32_t set, const rgba& value) { factors_[set == 0 ? 0 : 1] = value; }
    void set_gradient_color(const rgba& value) { gradient_color_ = value; }
    void set_default_font(const font::font_description& value) { default_font_ = value; }
    gl::cg::fragment_program& ui_program() { return ui_program_; }
    vglui::skin& skin() { return skin_; }
    void reload_skin(const std::string& folder);
    widget* tooltip() const { return tooltip_; }
    // Shows the tooltip of the item under the mouse at once (no delay).
    void force_tooltip(bool value) { tooltip_forced_ = value; }

    // --- Mouse (vglui_interface_mouse.cpp) ---
    // Window position, button (0 left, 1 middle, 2 right, -1), state (0 press, 1 release, 4 double click,
    // 5/6 wheel, -1 or 3 move with a button held). True when an item or the navigation took it.
    bool mouse_event(int32_t x, int32_t y, vglui::mouse_button button, vglui::mouse_state state);
    // Move with no button held.
    void update_mouse(int32_t x, int32_t y);
    item* get_item_at(const item_filter& query, bool bring_to_front);
    void close_menu();
    void set_menu_open(bool open, container* menu_bar);
    bool menu_open() const { return menu_open_; }
    // The menu bar whose drop-down is open; null when none.
    container* open_menu_bar() const { return menu_open_ ? open_menu_bar_ : nullptr; }
    vglui::mouse_button mouse_button() const { return mouse_button_; }
    const vglui::mouse_event& current_mouse_event() const { return mouse_; }
    const vglui::mouse_event& previous_mouse_event() const { return previous_mouse_; }
    point origin() const { return origin_; }
    void set_origin(point value) { origin_ = value; }
    point to_interface(point window) const;
    point to_screen(point ui) const;
    float zoom_factor(bool with_scale) const { return with_scale ? zoom_ * scale_ : zoom_; }
    mouse_signal& get_mouse_signal() { return *mouse_signal_; }
    key_signal& get_key_signal() { return *key_signal_; }
    void set_mouse_listener(mouse_function function) { mouse_function_ = function; }
    void set_mouse_listener(std::function<void(const mouse_data&)> callback) { mouse_callback_ = std::move(callback); }
    void set_default_contextual_menu(container* menu) { contextual_menu_ = menu; }
    void set_navigation_enabled(bool value) { navigation_enabled_ = value; }
    void set_wheel_zoom_enabled(bool value) { wheel_zoom_enabled_ = value; }
    bool view_transformed() const { return view_transformed_; }
    bool is_dragging() const { return dragging_; }
    bool drop_accepted() const { return drop_accepted_; }
    item* drop_target() const { return drop_target_; }
    const drag_data& current_drag() const { return drag_; }
    // Reads the modifier keys (tests and input replays); null: the window layer's keyboard.
    void set_key_modifiers_reader(std::function<system::key_modifiers_state()> reader)
    {
        modifiers_reader_ = std::move(reader);
    }
    // The clock of tooltips and time stamps (tests); null: the monotonic millisecond clock.
    void set_clock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }

    // --- Keys (vglui_interface_keys.cpp) ---
    // The key went down or up (the key signal hands the action on as its number). True when something
    // took the key.
    bool key_event(int32_t key, gl::key_action action);
    bool char_event(char character);
    vglui::key_state key_state() const;
    // Every record with that command id: global list first, then per-container lists by ascending id.
    std::vector<key_shortcut> get_shortcuts(int32_t command_id) const;
    // The window layer's input handler bound to this interface (key, character, mouse, hover).
    void install_input_handler();

    // --- Events (vglui_interface_actions.cpp) ---
    // Copies the event, stamps the mouse state, queues it for the next delivery.
    void post_event(const event& value) { queue_event(value); }
    // Delivers at once: maximise requests dock, the handler receives it, undoable events are recorded.
    void send_event(event value);
    void process_pending_events();
    void process_events() { process_pending_events(); }
    void apply_event(event value);
    void release_deferred_events() { clear_fullscreen_left(); }
    void set_event_handler(event_function function) { event_function_ = function; }
    void set_event_handler(std::function<void(const event&)> callback) { event_callback_ = std::move(callback); }
    void set_value_resolver(std::function<bool(event&)> resolver) { value_resolver_ = std::move(resolver); }
    // Value queries by id and string id (empty: any). Items of the standard widgets answer first where the
    // order says so; the resolver answers otherwise. False: not found (the value is left unchanged).
    bool get_slider_value(int32_t id, const std::string& string_id, double& value);
    bool get_toggle_value(int32_t id, const std::string& string_id, bool& value);
    bool get_slider_ltc_value(int32_t id, const std::string& string_id, double& value);
    bool get_slider_2d_value(int32_t id, const std::string& string_id, double& x, double& y);
    // How the interface reads a standard widget's value (the widgets register one per type at start-up):
    // the item, the event to fill (d_value, b_value, a_data/b_data); true when filled.
    using value_reader = std::function<bool(item&, event&)>;
    void set_value_reader(int32_t item_type, value_reader reader) { value_readers_[item_type] = std::move(reader); }
    size_t pending_event_count() const { return pending_events_.size(); }
    size_t deferred_event_count() const { return deferred_events_.size(); }
    // Number of delivered events whose callback threw.
    uint64_t failed_deliveries() const { return failed_deliveries_; }

    // --- Top-level containers and screens (vglui_interface.cpp) ---
    void insert_container(container* target);
    void add_container(container* target);
    void remove_container(container* target, bool destroy);
    const std::vector<container*>& containers() const { return containers_; }
    container* get_top_container() const { return containers_.empty() ? nullptr : containers_.back(); }
    void cycle_containers(bool forward);
    void set_all_visible(bool visible);
    void hide_all();
    std::vector<item*> find_items(int32_t id, int32_t type);
    item* get_item(int32_t id, int32_t type);
    item* get_item(int32_t id, const std::string& string_id, int32_t type);
    container* get_container(int32_t id);
    container* find_container(int32_t id);
    container* find_container(int32_t id, const std::string& string_id, int32_t type);
    void set_menu_bar(container* menu);
    container* menu_bar() const { return menu_bar_; }
    void set_status_bar(status_bar* bar);
    vglui::status_bar* get_status_bar() const { return status_bar_; }
    void add_screen(const screen_rect& screen) { screens_.push_back(screen); }
    void clear_screens() { screens_.clear(); }
    const std::vector<screen_rect>& screens() const { return screens_; }
    bool dock(container* target, int32_t direction);
    void resize(int32_t width, int32_t height);
    // A message box (any container): it takes the focus, closes pop-ups and menus; modal boxes capture input.
    void show_message_box(container* box, bool modal, bool centre);
    const std::vector<container*>& message_boxes() const { return message_boxes_; }
    bool is_modal() const { return modal_; }
    // The shared colour-picker window (vglui_interface_dialogs.cpp): made on first use, shown in front with
    // the title; its value events go to the id and string id, the second pair names the caller's button.
    void show_color_picker(const std::string& title, const rgba& colour, int32_t id, const std::string& string_id,
                           int32_t second_id = invalid_id, const std::string& second_string_id = std::string());
    void set_color_picker_color(const rgba& colour);
    bool is_color_picker_shown();
    // The file chooser of the application's many "open"/"save" commands: a modal, centred file dialog whose
    // answer comes back as the given event (kind button_pressed; b_value true for the ok label and "Import
    // folders", false for "Cancel"; the chosen path in s_value). Returns the dialog (owned by the interface).
    file_dialog* open_file_dialog(const event& answer, std::vector<file_dialog_filter> extension_groups,
                                  const std::string& start_folder, int32_t mode, const std::string& title,
                                  const std::string& ok_label, bool with_import_folders);
    void set_shown(bool value);
    void set_zoom(float value);
    float zoom() const { return zoom_; }
    void set_pan(int32_t x, int32_t y) { pan_ = {x, y}; }
    point pan() const { return pan_; }
    void set_scale(float value);
    void set_system_zoom(float value) { set_scale(value); }
    float scale() const { return scale_; }
    point scale_offset() const { return scale_offset_; }

    // --- Services (vglui_interface_services.cpp) ---
    bool leave_fullscreen();
    bool disable_fullscreen(const event& value);
    bool restore_fullscreen();
    bool is_fullscreen() const;
    void clear_fullscreen_left();
    // True between leaving full screen and the application's next frame update: deferred events wait.
    bool is_fullscreen_left() const;
    void add_global_shortcut(const key_shortcut& record);
    void add_shortcut(int32_t container_id, const key_shortcut& record);
    const std::vector<key_shortcut>& global_shortcuts() const { return global_shortcuts_; }
    const std::map<int32_t, std::vector<key_shortcut>>& container_shortcuts() const { return container_shortcuts_; }
    bool start_drag(const drag_data& drag);
    void keep_containers_on_screen();
    bool get_combo_index(int32_t& index, int32_t id, const std::string& string_id);

    // --- Workspaces and persistence (workspace.cpp, ui_state.cpp) ---
    bool save_workspace(int32_t index);
    bool load_workspace(int32_t index);
    void reset_workspaces();
    const std::array<std::string, 5>& workspaces() const { return workspaces_; }
    void set_workspace_text(int32_t index, const std::string& text);
    std::ostream& write_interface(std::ostream& out, const std::vector<int32_t>& container_ids);
    std::ostream& write_state(std::ostream& out);
    std::istream& read_state(std::istream& in);

    // --- Screenshots and off-screen rendering (screenshot.cpp) ---
    // Writes one PNG per visited container into the folder (default "screenshots"); the paths written.
    std::vector<std::string> save_screenshots(bool all, const std::string& folder = "screenshots");
    bool start_rendering(int32_t id, const std::string& string_id);
    bool stop_rendering(int32_t id, const std::string& string_id);

private:
    vglui_interface();
    ~vglui_interface() override;

    item_finder::sources finder_sources();
    // Mouse helpers.
    point compute_interface_position(point raw) const;
    point compute_unzoomed_position(point raw) const;
    point local_position(const item* receiver, bool press) const;
    color_picker* shared_color_picker();
    bool deliver_mouse_to(item* start, bool stop_at_first_consumer);
    void update_hover(item* found);
    void update_drop_target();
    void publish_no_item();
    bool contains(const container* owner, const item* target) const;
    bool forgotten(const item* it) const;
    // Keys helpers.
    bool match_shortcut(const std::vector<key_shortcut>& list, int32_t key, const system::key_modifiers_state& held,
                        bool modal_rule, key_shortcut& found) const;
    void queue_shortcut_event(const key_shortcut& record, const std::string& string_id, int32_t key);
    void dock_container(container* target, const screen_rect& area);
    // Draw helpers.
    void draw_tooltip();
    void draw_layer(int32_t layer);
    void update_input_lock_status();
    // Event helpers.
    void record_undo(const event& value);
    void call_handler(const event& value);
    bool read_value(int32_t id, const std::string& string_id, int32_t type, event& value);
    container* top_container_of(item* it);

    std::shared_ptr<mouse_signal> mouse_signal_ = std::make_shared<mouse_signal>();
    std::shared_ptr<key_signal> key_signal_ = std::make_shared<key_signal>();
    gl::cg::fragment_program ui_program_;
    item* focused_item_ = nullptr;
    item* hovered_item_ = nullptr;
    item* drop_target_ = nullptr;
    vglui::skin skin_;
    std::unique_ptr<vglui_loader> loader_;
    container* color_picker_window_ = nullptr; // valid only while it is among containers_
    std::vector<container*> containers_;
    std::vector<container*> message_boxes_;
    std::map<const item*, bool> message_box_modal_;
    widget* tooltip_ = nullptr;
    container* menu_bar_ = nullptr;
    container* contextual_menu_ = nullptr;
    vglui::status_bar* status_bar_ = nullptr;
    container* pop_up_ = nullptr;
    item* pop_up_owner_ = nullptr;
    item_finder finder_;
    uint64_t shown_changed_ms_ = 0;
    bool shown_ = true;
    bool modal_ = false;
    float dim_ = 0.0f;
    bool drawing_disabled_ = false;
    uint64_t frame_count_ = 0;
    rgba factors_[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    rgba gradient_color_ = {0, 0, 0, 1};
    float color_brightness_ = 1.0f;
    float global_brightness_ = 1.0f;
    rgba text_color_ = {1, 1, 1, 1};
    float opacity_ = 1.0f;
    int32_t snap_distance_ = 10;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool multisample_ = false;
    int32_t cursor_ = cursor_arrow;

    // Mouse state.
    point origin_;
    point raw_press_;
    point unzoomed_press_;
    point unzoomed_position_;
    vglui::mouse_event mouse_;
    vglui::mouse_event previous_mouse_;
    vglui::mouse_state mouse_state_ = vglui::mouse_state::release;
    vglui::mouse_button mouse_button_ = vglui::mouse_button::none;
    bool ctrl_ = false;
    bool alt_ = false;
    bool shift_ = false;
    bool press_gave_focus_ = false;
    bool menu_open_ = false;
    container* open_menu_bar_ = nullptr;
    double tooltip_time_ = 0.0;
    bool tooltip_evaluated_ = false;
    bool tooltip_forced_ = false;
    bool dragging_ = false;
    bool drop_accepted_ = false;
    drag_data drag_;
    bool navigation_enabled_ = true;
    bool wheel_zoom_enabled_ = true;
    bool view_transformed_ = false;
    point navigation_start_pan_;
    float navigation_start_zoom_ = 1.0f;
    point pan_;
    float zoom_ = 1.0f;
    float scale_ = 1.0f;
    point scale_offset_;
    std::vector<const item*> forgotten_;

    // Callbacks and queues.
    std::function<void(const event&)> event_callback_;
    std::function<void(const mouse_data&)> mouse_callback_;
    std::function<bool(event&)> value_resolver_;
    event_function event_function_ = nullptr;
    mouse_function mouse_function_ = nullptr;
    std::vector<internal_event> internal_events_;
    std::vector<event> pending_events_;
    std::vector<event> deferred_events_;
    std::vector<mouse_data> mouse_events_;
    std::map<int32_t, value_reader> value_readers_;
    uint64_t failed_deliveries_ = 0;
    std::vector<key_shortcut> global_shortcuts_;
    std::map<int32_t, std::vector<key_shortcut>> container_shortcuts_;
    std::array<std::string, 5> workspaces_;
    std::vector<screen_rect> screens_;
    font::font_description default_font_{"default_font", 11};
    std::function<system::key_modifiers_state()> modifiers_reader_;
    std::function<uint64_t()> clock_;

    // Input lock shown in the status bar.
    bool input_lock_shown_ = false;
    std::string text_before_lock_;
};

// The twelve values row by row, blanks between values, newlines between rows; non-finite values as 0.
std::ostream& write_matrix3x4(std::ostream& out, const double (&matrix)[3][4]);

} // namespace vesk::vglui
