#pragma once

// vglui::multipreview_widget (type 47): many live pictures side by side in one window (video inputs, output
// screens). Each picture sits in its own cell, a widget_gl, laid out as a grid; the owner decides once per
// frame how many sources there are (set_preview_count) and hands each source's texture to its cell
// (draw_preview), which renders it fitted without distortion, with the source's name, its resolution and a
// frame that marks the selected source. All cells carry the preview id; a cell's string id is its source's
// id in decimal, so a click on a cell (its kind-1 event, a double click its kind-5 event) names the source.
//
// Threads: the thread that runs the UI, with the UI's GL context current.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <cstdint>
#include <string>

namespace vesk::vglui {

class widget_gl;

class multipreview_widget : public widget {
public:
    static constexpr int32_t default_preview_size = 150;
    static constexpr int32_t text_inset = 5;
    static constexpr int32_t text_size = 11;
    static constexpr const char* text_font = "default_font";

    multipreview_widget(std::string name, int32_t id, int32_t preview_id, bool visible, bool bar_visible, bool fixed);
    ~multipreview_widget() override = default;

    int32_t type() const override { return type_multipreview; }

    // The size cells get from now on (existing cells take it at their next draw_preview).
    void set_preview_size(int32_t width, int32_t height);
    point preview_size() const { return {preview_width_, preview_height_}; }
    // Keeps the first count cells (deleting the others) or appends new ones; nothing for a negative or
    // unchanged count.
    void set_preview_count(int32_t count);
    int32_t preview_count() const { return item_count(); }
    widget_gl* preview(int32_t index) const;
    int32_t preview_id() const { return preview_id_; }

    void set_show_name(bool value) { show_name_ = value; }
    bool show_name() const { return show_name_; }
    void set_show_resolution(bool value) { show_resolution_ = value; }
    bool show_resolution() const { return show_resolution_; }

    // Renders the source into the cell at index (when it is scrolled into view): the texture fitted into the
    // cell, the name at the top left, "<width>x<height>" at the bottom right, a white frame 1 pixel wide or a
    // red one 2 pixels wide for the selected source. Nothing for an index without cell.
    void draw_preview(const gl::texture_rectangle& texture, point resolution, const std::string& name,
                      int32_t source_id, int32_t index, bool selected);

private:
    int32_t preview_id_ = invalid_id;
    int32_t preview_width_ = default_preview_size;
    int32_t preview_height_ = default_preview_size;
    bool show_name_ = true;
    bool show_resolution_ = true;
};

} // namespace vesk::vglui
