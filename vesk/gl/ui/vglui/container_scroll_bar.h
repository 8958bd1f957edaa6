#pragma once

// A container's scroll bar: a slider (type 4) of range 0 to 1 in the scroll-bar look (style 6), whose value
// is the scroll position (0 the start of the content, 1 its end). It draws two arrow boxes at its ends, a
// track and a handle whose length shows the visible share of the parent's content; a press on an arrow box
// pages by 5 %, on the track by 10 %, a drag of the handle moves it at the speed of the content, the wheel
// over it steps by 5 %. Every change moves the parent's children at once (container::update_scroll_offsets).
//
// Like a vertical slider it keeps its length in the first member of its stored size and its thickness in the
// second, and reports its size swapped when vertical. Its text form is the slider's "<slider>" element.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"

namespace vesk::vglui {

class container_scroll_bar : public item {
public:
    static constexpr int32_t thickness = 10;

    // Scroll-bar parts (also the parts of its geometry).
    enum part : int32_t {
        part_none = 0,
        part_first_arrow = 1,
        part_handle = 2,
        part_second_arrow = 3,
        part_track_before = 4,
        part_track_after = 5,
    };

    explicit container_scroll_bar(bool vertical);

    int32_t type() const override { return type_slider; }
    point size() const override;
    void set_size(int32_t width, int32_t height) override;
    void on_draw(point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    std::string tooltip() const override { return {}; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;

    bool vertical() const { return vertical_; }
    double value() const { return value_; }
    // Clamped to [0, 1]; the parent's children follow.
    void set_value(double value);
    // The length along the axis (stored as the width).
    int32_t length() const { return size_.x; }
    void set_length(int32_t length) { size_.x = length; }
    // The share of the parent's content that is visible along the axis (0.2 without parent).
    double visible_fraction() const;
    int32_t scroll_part_at(point local) const;
    int32_t pressed_part() const { return pressed_part_; }
    int32_t hover_part() const { return hover_part_; }

private:
    // Handle start and length along the axis.
    void handle_extent(int32_t& start, int32_t& extent) const;
    void apply_to_parent();

    bool vertical_ = false;
    double value_ = 0.0;
    int32_t pressed_part_ = part_none;
    int32_t hover_part_ = part_none;
    bool dragging_ = false;
    int32_t last_axis_position_ = 0;
};

} // namespace vesk::vglui
