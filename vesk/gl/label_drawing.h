#pragma once

// The drawing of the UI toolkit's label widget for one frame (its on_draw): while the user edits it, a
// white edit box, the caret or the selection and the text lines in black; otherwise the background its
// style asks for, then its text lines (or a search field's placeholder) clipped to its rectangle. Runs
// inside the GL debug group "label::on_draw()".
//
// The widget fills a label_view with its state and hands the toolkit's calls over a label_painter (the UI
// interface's colour calls, text drawing, view transform, skin, search-field look and style button), so
// that this file depends on nothing above the GL layer. Every change of the scissor test goes through the
// scissor state: while it is locked the text is drawn unclipped, and the stored flag is still restored.
//
// Threads: the thread that draws the UI, with its GL context current (compatibility profile).

#include "vesk/gl/gl_vertex_array.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::gl {

using label_colour = std::array<double, 4>;

// One laid-out line of a label.
struct label_line {
    std::string label_string_;
    int32_t width = 0; // pixels
};

// The label state the drawing reads (and, for the blink counter, writes).
struct label_view {
    // Alignments: 0 centre, 1 start, 2 end.
    static constexpr int32_t align_centre = 0;
    static constexpr int32_t align_start = 1;
    static constexpr int32_t align_end = 2;

    int32_t style_id = 0;
    std::string text;
    bool text_shown = true;
    int32_t width = 0;
    int32_t height = 0;
    int32_t text_extent_width = 0;
    int32_t text_extent_height = 0;
    bool auto_colour = false;
    label_colour foreground = {1, 1, 1, 1};
    bool default_text_colour = true;
    label_colour text_colour = {1, 1, 1, 1};
    bool workspace = false;
    int32_t horizontal_alignment = align_start;
    int32_t vertical_alignment = align_centre;
    bool editable = false;
    bool editing = false;
    std::vector<label_line> lines;
    size_t caret_index = 0;
    size_t anchor_index = 0;
    int32_t blink_counter = 0;
    int32_t text_mode = 0; // 1 search field, 2 and 8 multi-line
    std::string placeholder = "Search";
    // The label's 8 vertices (edit box, or border and inset fill), filled by its geometry update.
    gl_vertex_array<gl_vertex_v2f>* vertices = nullptr;
};

// What the drawing asks of the UI toolkit.
class label_painter {
public:
    virtual ~label_painter() = default;

    // The interface's colour calls (they also set the UI program's mode, brightness and flag).
    virtual void set_colour(const label_colour& colour, int32_t mode, float alpha, float brightness) = 0;
    virtual void set_interface_colour(int32_t mode, float alpha, float brightness) = 0;
    virtual label_colour interface_colour() = 0;
    virtual void set_program_parameters(int32_t mode, float brightness, bool flag) = 0;
    virtual label_colour text_colour() = 0;
    virtual void set_text_colour(const label_colour& colour) = 0;
    // Line i of the label (its cached text image) at (x, y); black text while editing.
    virtual void draw_line(size_t line, int32_t x, int32_t y, bool black) = 0;
    // The item's own text image with the placeholder; its width.
    virtual void draw_placeholder(int32_t x, int32_t y) = 0;
    virtual int32_t placeholder_width() = 0;
    // The label font's line height.
    virtual int32_t line_height() = 0;
    // The pixel width of characters [first, last) of a line (limited to the line).
    virtual int32_t text_width(size_t line, size_t first, size_t last) = 0;
    // A character index of the label text as (line, column).
    virtual void index_to_line_column(size_t index, size_t& line, size_t& column) = 0;
    // UI coordinates to window pixels (y down), through the workspace transform when asked.
    virtual void map_to_window(int32_t x, int32_t y, bool workspace, int32_t& window_x, int32_t& window_y) = 0;
    virtual void window_size(int32_t& width, int32_t& height) = 0;
    // The search-field look; the skin texture of a style drawn over a rectangle (false when none).
    virtual void draw_search_field(int32_t x, int32_t y, float alpha) = 0;
    virtual bool draw_skin(int32_t style, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // The button drawn inside the right end of styles 16 and 18.
    virtual void button_size(int32_t style, int32_t& width, int32_t& height) = 0;
    virtual void draw_button(int32_t style, int32_t x, int32_t y, float alpha) = 0;
};

// A quad of the selection or caret: left, top, width, height (UI pixels, y down).
struct label_quad {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Alpha and brightness of the caret (no selection) or the selection highlight at a blink count.
void label_caret_appearance(int32_t blink_counter, bool has_selection, float alpha, float& caret_alpha,
                            float& brightness);
// The highlight quad of one line of the selection from (start line, start column) to (end line, end
// column), at position (x, y).
label_quad label_selection_quad(const label_view& view, label_painter& painter, int32_t x, int32_t y, size_t line,
                                size_t start_line, size_t start_column, size_t end_line, size_t end_column);
// The clip rectangle of a label in GL window coordinates (origin bottom left), from the saved scissor
// rectangle; false when it comes out empty.
bool label_clip_rectangle(const std::array<int32_t, 4>& saved, int32_t window_height, int32_t left, int32_t top,
                          int32_t right, int32_t bottom, std::array<int32_t, 4>& clip);

// The label's on_draw.
void draw_label(label_view& view, label_painter& painter, int32_t x, int32_t y, float alpha);

} // namespace vesk::gl
