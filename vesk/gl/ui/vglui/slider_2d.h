#pragma once

// vglui::slider_2d (type 15): a pad that holds a point (x, y), each coordinate within its own range. It draws
// a dark pad with a crosshair at the point and, below the middle, its display label and the two coordinates.
// The user drags the point with the hidden pointer (Shift: a tenth; Ctrl: the same amount on both axes),
// resets it with Ctrl + Alt + press, or types both coordinates. Every change made by the user is announced
// as value_changed (kind 12) with x in a_data and y in b_data, optionally with undo and redo sub-events.
//
// Robustness: a range with max = min or a pad without pixels never divides by zero (the crosshair sits in
// the middle of that axis, drags change nothing there); a typed text that does not read as numbers is
// refused and the point kept; the moved flag belongs to each pad.
//
// Text form: the "<slider_2d>" element.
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

class slider_2d : public item {
public:
    struct point_value {
        double x = 0.0;
        double y = 0.0;
        bool operator==(const point_value& other) const = default;
    };

    slider_2d(std::string name, int32_t id, const point_value& value, const point_value& min_value,
              const point_value& max_value);
    // Takes every member but no open editor.
    slider_2d(const slider_2d& other);
    ~slider_2d() override;

    // Registers the root tag <slider_2d> with the item factory (also done at start-up).
    static void register_tags();

    int32_t type() const override { return type_slider_2d; }
    std::string tooltip() const override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void invalidate_cache(point origin, float alpha) override;
    void on_draw(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void process_event(const event& value) override;

    // No event; per axis clamped to its range unless `unclamped`.
    void set_value(const point_value& value, bool unclamped = false);
    const point_value& value() const { return value_; }
    void set_minimum(const point_value& value) { min_value_ = value; }
    void set_maximum(const point_value& value) { max_value_ = value; }
    const point_value& minimum() const { return min_value_; }
    const point_value& maximum() const { return max_value_; }
    void set_precision(int32_t decimals);
    void set_edit_precision(int32_t decimals) { slider_edit_precision_ = decimals; }
    void set_mouse_precision(double value) { mouse_precision_ = value; }
    void set_x_inverted(bool value) { x_inverted_ = value; }
    void set_y_inverted(bool value) { y_inverted_ = value; }

    void update_text();
    const std::string& label_text() const { return label_text_; }
    const std::string& value_text() const { return value_text_; }
    void send_value_event(bool need_remote_update, bool b_value);
    void send_undoable_value_event(bool need_remote_update, bool b_value, const event& undo, const event& redo);

    // The typed entry: a pop-up with an editable label over the slider (false when one is already open);
    // on_value_editor_event takes "x y" or one number for both.
    bool open_value_editor();
    void on_value_editor_event(const event& value);
    bool editing() const { return edit_enable_; }
    pop_up_widget* value_editor() const { return value_editor_w_.get(); }
    bool moved() const { return gesture_.moved; }
    bool pressed() const { return gesture_.pressed; }
    // The crosshair centre for the current point inside a pad drawn at origin (clamped: within the pad).
    void crosshair_centre(point origin, bool clamped, double& cx, double& cy) const;

    bool show_value = true;
    bool editable = true;
    bool unclamped_entry = true;
    bool undoable = false;

private:
    using rect = slider_common::rect;
    event value_event_base(const point_value& value) const;
    void clamp(point_value& value) const;

    std::string label_text_;
    std::string value_text_;
    point_value old_value_;
    point_value value_;
    point_value default_value_;
    point_value min_value_;
    point_value max_value_;
    double mouse_precision_ = 1.0;
    int32_t slider_size_ = 120;
    int32_t slider_precision_ = 2;
    int32_t slider_edit_precision_ = -1;
    bool x_inverted_ = false;
    bool y_inverted_ = false;
    bool edit_enable_ = false;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    slider_common::gesture gesture_;
    font::text_image value_text_cache_;
    // Frame, inside, upper, lower, left and right arms.
    rect shapes_[6];
};

} // namespace vesk::vglui
