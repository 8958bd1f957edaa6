#pragma once

// vglui::slider_ltc (type 5): a horizontal slider over a span of frames that shows its value as timecode
// HH:MM:SS:FF at the program's frame rate (timing::get_frame_rate). The value is a frame count held in a
// double; the text shows its whole frames. The user drags it with the hidden pointer (Shift: a tenth) or
// types a timecode; every change made by the user is announced as value_changed (kind 12) with the frame
// count in d_value, optionally with undo and redo sub-events. One look, no vertical form, no wheel, no reset.
//
// Robustness: a span with max = min or a slider without pixels never divides by zero (full fill, drags
// change nothing, the pointer comes back at the start); a typed text that does not read as timecode is
// refused and the value kept; the press origin and the moved flag belong to each slider.
//
// Text form: the "<slider_ltc>" element.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"
#include "vesk/gl/ui/vglui/slider_common.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::vglui {

class pop_up_widget;

class slider_ltc : public item {
public:
    // min_value below 0 becomes 0, max_value below min_value becomes min_value; the value is kept as given.
    slider_ltc(std::string name, int32_t id, double value, double min_value, double max_value);
    // Takes every member but no open editor.
    slider_ltc(const slider_ltc& other);
    ~slider_ltc() override;

    // Registers the root tag <slider_ltc> with the item factory (also done at start-up).
    static void register_tags();

    int32_t type() const override { return type_slider_ltc; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void invalidate_cache(point origin, float alpha) override;
    void on_draw(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void process_event(const event& value) override;

    // No equality test, no event; clamped to the span unless `unclamped`.
    void set_value(double frames, bool unclamped = false);
    void set_value(const timing::time& value, bool unclamped = false);
    double value() const { return value_; }
    double minimum() const { return min_value_; }
    double maximum() const { return max_value_; }
    // Negative: 0.
    void set_minimum(double frames) { min_value_ = frames < 0.0 ? 0.0 : frames; }
    // Below the minimum: the minimum.
    void set_maximum(double frames) { max_value_ = frames < min_value_ ? min_value_ : frames; }
    void set_show_value(bool value) { show_value_ = value; }
    bool show_value() const { return show_value_; }

    void update_text();
    const std::string& value_text() const { return value_text_; }
    const timing::time& time_value() const { return time_value_; }
    void send_value_event(bool need_remote_update, bool b_value);
    void send_undoable_value_event(bool need_remote_update, bool b_value, const event& undo, const event& redo);

    // The typed entry: a pop-up with an editable label over the slider (false when one is already open);
    // on_value_editor_event takes a timecode.
    bool open_value_editor();
    void on_value_editor_event(const event& value);
    bool editing() const { return edit_enable_; }
    pop_up_widget* value_editor() const { return value_editor_w_.get(); }
    bool moved() const { return gesture_.moved; }
    bool pressed() const { return gesture_.pressed; }

    bool editable = true;
    bool unclamped_entry = true;
    bool undoable = false;

private:
    using rect = slider_common::rect;
    event value_event_base(double frames) const;
    void clamp_value();

    timing::time time_value_;
    std::string value_text_;
    std::string edit_text_;
    double old_value_ = 0.0;
    double value_ = 0.0;
    double min_value_ = 0.0;
    double max_value_ = 0.0;
    bool show_value_ = true;
    bool edit_enable_ = false;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    slider_common::gesture gesture_;
    // Frame, inside and fill.
    rect shapes_[3];
};

} // namespace vesk::vglui
