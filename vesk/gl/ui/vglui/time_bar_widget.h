#pragma once

// vglui::time_bar_widget: a horizontal time ruler (type 34). A black strip with major divisions labelled
// with their timecode, three minor divisions between them, a triangular cursor at the current time and an
// optional fading marker at a reference time. Dragging moves the current time relative to where the press
// started; a double click jumps to the clicked time; every move raises value_changed with the frame count
// (d_value; need_remote_update on the final one). The bar may be wider than its parent and scrolled: only
// the divisions inside the parent's width are drawn.
//
// A bar with no length (zero frames at its end, or zero width) draws its strip only and ignores the mouse.
//
// Threads: the thread that runs the UI.

#include "vesk/font/text_image.h"
#include "vesk/gl/ui/vglui/item.h"
#include "vesk/timing/time.h"

#include <vector>

namespace vesk::vglui {

class time_bar_widget : public item {
public:
    explicit time_bar_widget(int32_t id);
    ~time_bar_widget() override = default;

    // Registers "<time_bar_widget>" with the item factory (start-up).
    static void register_tags();

    int32_t type() const override { return type_time_bar; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void on_draw(point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    // A value_changed event addressed to the bar moves its time (no event is raised).
    void process_event(const event& value) override;

    void raise_value_changed(bool final);

    // The division step in frames and its pixel spacing for the current width and end time.
    struct division_step {
        int64_t frames = 0;
        double pixels = 0.0;
    };
    division_step compute_division_step() const;

    timing::time current_time;
    timing::time reference_time;
    timing::time max_time_frame;
    int32_t division_interval = 160;
    int32_t min_division_interval = 80;
    bool show_reference_time = false;
    float reference_time_alpha = 0.0f;
    rgba cursor_color = {1, 0, 0, 1};
    bool show_cursor = true;

    bool pressed() const { return pressed_; }

private:
    // Frames at the right edge; the bar has a length when this and the width are positive.
    int64_t frame_count() const { return max_time_frame.total_frames(); }
    bool has_length() const { return frame_count() > 0 && width() > 0; }

    bool pressed_ = false;
    // Frames under the cursor when the press started: each bar keeps its own.
    int64_t drag_origin_ = 0;
    std::vector<font::text_image> tick_labels_;
};

} // namespace vesk::vglui
