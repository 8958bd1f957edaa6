#pragma once

// vglui::pan_zoom_slider (type 7): selects a window [low, high] inside a total range [min, max], such as the
// visible span of a time line. It draws a thin track with the window as a lit band between two knobs and a
// red marker line (for example the play position). Dragging the band pans the window, dragging a knob
// moves one end, the wheel zooms around the pointer and a double click scrolls the window so the marker
// sits at one fifth of it. Changes raise value_changed (kind 12) with the window in a_data and b_data; the
// double click raises auto_value (kind 33).
//
// Robustness: the window is always a proper window (low < high): setters and incoming events that would
// make it empty or reversed are refused and reported, and a window given at construction or read from text
// is repaired into the range. A range with max = min or a track without pixels never divides by zero (drags
// and centring change nothing). The press origin and the accumulated shift belong to each slider.
//
// The owner writes marker_value, show_marker and lock_zoom directly; they are not saved.
//
// Text form: the "<pan_zoom_slider>" element.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"

#include <cstdint>

namespace vesk::vglui {

class pan_zoom_slider : public item {
public:
    static constexpr double min_window = 0.000005;
    enum hover : int32_t {
        hover_none = -1,
        hover_track = 0,
        hover_window = 1,
        hover_low_knob = 2,
        hover_high_knob = 3,
    };

    pan_zoom_slider(int32_t id, double low, double high, double min_value, double max_value);

    // Registers the root tag <pan_zoom_slider> with the item factory (also done at start-up).
    static void register_tags();

    int32_t type() const override { return type_pan_zoom_slider; }
    void draw(point origin, float alpha) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void process_event(const event& value) override;

    // Each limited to the total range; refused (reported, window unchanged) when low < high would not hold.
    bool set_range(double low, double high);
    bool set_low_value(double value);
    bool set_high_value(double value);
    double low_value() const { return low_value_; }
    double high_value() const { return high_value_; }
    double minimum() const { return min_value_; }
    double maximum() const { return max_value_; }
    int32_t knob_size() const { return knob_size_; }
    int32_t hover_part() const { return hover_part_; }
    bool pressed() const { return pressed_; }

    // Moves the window, keeping its width, so the marker lies at `fraction` of it; kept inside the range.
    void scroll_to_marker(double fraction);
    void auto_follow();
    void send_value_event(bool need_remote_update);
    void send_auto_value_event(bool need_remote_update);

    double marker_value = 0.0;
    bool show_marker = true;
    bool lock_zoom = false;

private:
    // The pixel offset of a value inside the track; 0 when the range or the track is empty.
    int32_t offset_of(double value) const;
    int32_t track() const { return size_.x - 2 * knob_size_; }
    bool on_low_knob(int32_t x) const;
    bool on_high_knob(int32_t x) const;
    // Puts a window that is not proper back into the range (the whole range when nothing else fits).
    void repair_window();
    bool accept_window(double low, double high, const char* operation);
    // Sends an event of the given kind with the window in a_data and b_data.
    void send_window_event(int32_t kind, bool need_remote_update);

    double low_value_ = 0.0;
    double high_value_ = 1.0;
    double min_value_ = 0.0;
    double max_value_ = 1.0;
    bool drag_low_ = false;
    bool drag_high_ = false;
    bool drag_window_ = false;
    int32_t hover_part_ = hover_none;
    int32_t knob_size_ = 6;
    bool pressed_ = false;
    // Gesture state of this slider's own press.
    point press_origin_;
    double accumulated_shift_ = 0.0;
};

} // namespace vesk::vglui
