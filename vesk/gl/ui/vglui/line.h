#pragma once

// vglui::line: a horizontal or vertical separator drawn as a thin bar (item type 22). Made manipulable it
// is a splitter: a drag raises one move event per step (event kind 8, the horizontal step in a_data for a
// vertical line, the vertical step in b_data for a horizontal one) and a double click raises
// event_mouse_double_click (kind 5); the owner moves the line and resizes the panes.
//
// Text form: "<line>" with "<line_item>", "<vertical>", "<line_width>", "<manipulable>".
//
// Threads: the UI thread.

#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/ui/vglui/item.h"

#include <memory>

namespace vesk::vglui {

inline constexpr int32_t cursor_size_we = 32644; // left-right arrows
inline constexpr int32_t cursor_size_ns = 32645; // up-down arrows

class line : public item {
public:
    line(std::string name, int32_t id);
    line(int32_t width, int32_t height, float line_width, bool vertical, int32_t id);
    line(const line& other);
    ~line() override;

    int32_t type() const override { return type_line; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void init_vertex_buffer() override;
    void on_draw(point origin, float alpha) override;
    void invalidate_cache(point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;

    void set_vertical(bool value);
    bool vertical() const { return vertical_; }
    void set_line_width(float value) { line_width_ = value; }
    float line_width() const { return line_width_; }
    void set_manipulable(bool value);
    bool manipulable() const { return manipulable_; }
    void set_show_grip(bool value) { show_grip_ = value; }
    bool dragging() const { return dragging_; }

    // Makes "<line>" read back as a line.
    static void register_tags();

private:
    void drag_step(point position);

    bool vertical_ = false;
    float line_width_ = 1.0f;
    bool manipulable_ = false;
    bool show_grip_ = true;
    bool dragging_ = false;
    point last_mouse_position_;
    std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
};

} // namespace vesk::vglui
