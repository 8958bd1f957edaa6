#pragma once

// vglui::slider (type 4): one double value between a minimum and a maximum, drawn as a bar filled in
// proportion to the value with the value written on it. The user changes it by dragging (the system
// pointer is hidden and held still while the value follows the hand), by the wheel (when the item accepts
// scroll events), by Ctrl + Alt + press (back to the default value) and by typing a value. Every change made
// by the user is announced as a value_changed event (kind 12), optionally with undo and redo sub-events.
//
// Looks (style_): 4 the standard dark bar, 15 the flat bar with the interface's colour and an alert marker,
// 6 a container's scroll bar (arrow boxes, track and a handle sized by the visible share of the parent's
// content; presses on the arrows and the track page the value). Any other style draws nothing.
//
// Size: the stored width is the length and the stored height the thickness in both orientations; size()
// reports them swapped for a vertical slider, which is drawn as a horizontal one turned by 90 degrees (its
// minimum at the top).
//
// Robustness: a range with max = min or an empty track never divides by zero (full fill, drags and pages
// change nothing, the pointer comes back at the start); a typed text that does not read as a number is
// refused and the value kept; the press origin and the moved flag belong to each slider, so a gesture on
// one slider never mixes with another's.
//
// Text form: the "<slider>" element.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"
#include "vesk/gl/ui/vglui/slider_common.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class pop_up_widget;

class slider : public item {
public:
    // Parts of the scroll-bar look (also the part numbers of its geometry).
    enum scroll_part : int32_t {
        part_none = 0,
        part_first_arrow = 1,
        part_handle = 2,
        part_second_arrow = 3,
        part_track_before = 4,
        part_track_after = 5,
    };
    static constexpr int32_t style_standard = 4;
    static constexpr int32_t standard_thickness = 14;

    slider(std::string name, int32_t id, double value, double min_value, double max_value);
    // Takes every member but no open editor.
    slider(const slider& other);
    ~slider() override;

    // Registers the root tag <slider> with the item factory (also done at start-up).
    static void register_tags();

    int32_t type() const override { return type_slider; }
    void set_label(const std::string& text) override;
    point size() const override;
    std::string tooltip() const override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void invalidate_cache(point origin, float alpha) override;
    void on_draw(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void process_event(const event& value) override;

    // No event. Equal value: nothing; otherwise clamped to the range unless `unclamped`.
    void set_value(double value, bool unclamped = false);
    double value() const { return value_; }
    double minimum() const { return min_value_; }
    double maximum() const { return max_value_; }
    double default_value() const { return default_value_; }
    void set_minimum(double value) { min_value_ = value; }
    void set_maximum(double value) { max_value_ = value; }
    void set_default_value(double value) { default_value_ = value; }
    void set_precision(int32_t decimals);
    int32_t precision() const { return slider_precision_; }
    void set_edit_precision(int32_t decimals) { slider_edit_precision_ = decimals; }
    void set_show_value(bool value) { show_value_ = value; }
    bool show_value() const { return show_value_; }
    void set_vertical(bool value) { vertical_ = value; }
    bool vertical() const { return vertical_; }
    void set_editable(bool value) { editable_ = value; }
    bool editable() const { return editable_; }
    void set_undoable(bool value) { undoable_ = value; }
    void set_alert(bool value) { alert_ = value; }
    void set_unclamped_entry(bool value) { unclamped_entry_ = value; }
    // The length (stored width); a non-positive length is ignored.
    void set_length(int32_t length);
    int32_t length() const { return size_.x; }
    // Stores the look and takes the thickness of its skin picture (style 4: at least 14 pixels).
    void apply_style(const int& style);

    void update_text();
    const std::string& value_text() const { return value_text_; }
    void send_value_event(bool need_remote_update, bool b_value);
    void send_undoable_value_event(bool need_remote_update, bool b_value, const event& undo, const event& redo);

    // The typed entry: a pop-up with an editable label in expression mode over the slider (false when one is
    // already open). on_value_editor_event handles the editor's rename (commit) and hide (cancel) events.
    bool open_value_editor();
    void on_value_editor_event(const event& value);
    bool editing() const { return edit_enable_; }
    pop_up_widget* value_editor() const { return value_editor_w_.get(); }

    // Scroll-bar look.
    int32_t scroll_part_at(point local) const;
    double visible_fraction() const;
    int32_t pressed_part() const { return pressed_part_; }
    int32_t hover_part() const { return hover_part_; }
    bool moved() const { return gesture_.moved; }
    bool pressed() const { return gesture_.pressed; }

private:
    struct part_rect {
        int32_t part = 0;
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
    };
    // Pointer handling through the cursor tools: hidden during a press, held at a point while dragging.
    void put_pointer_at(point ui) const;
    // Handle start (from the slider's start) and length in the scroll-bar look.
    void handle_extent(int32_t& start, int32_t& extent) const;
    // The drag scale of the scroll-bar look: the hidden share of the parent's content along the axis.
    double scroll_drag_scale() const;
    // The hidden share of the parent's content along the axis; false when the parent shows no bar there or
    // has no content. Needs a parent.
    bool hidden_share(double& share) const;
    void clamp_value();
    void draw_part(int32_t part) const;
    void draw_text_line(point origin, float alpha, bool left_aligned);

    std::string value_text_;
    double old_value_ = 0.0;
    double value_ = 0.0;
    double default_value_ = 0.0;
    double min_value_ = 0.0;
    double max_value_ = 1.0;
    int32_t slider_precision_ = 2;
    int32_t slider_edit_precision_ = -1;
    bool vertical_ = false;
    bool show_value_ = true;
    bool editable_ = true;
    bool edit_enable_ = false;
    int32_t pressed_part_ = part_none;
    int32_t hover_part_ = part_none;
    bool unclamped_entry_ = true;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    bool undoable_ = false;
    bool alert_ = false;
    // Gesture state of this slider's own press.
    slider_common::gesture gesture_;
    std::vector<part_rect> parts_;
};

} // namespace vesk::vglui
