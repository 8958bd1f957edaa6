#pragma once

// The records an owner builds from its model and hands to the tree graph (tree_graph.h): a box with its
// input slots along the top edge and its output slots along the bottom edge, and a link from an output slot
// to an input slot. Canvas coordinates are integers on the tree graph's canvas, origin top-left, y
// downwards.
//
// tree_graph_box::compute_size: width = the largest of the title width + 8 (font "default_font" 11), 88 and
// 20 * n - 8 for the n visible slots of each edge; height = the width when the thumbnail is a valid
// texture, else 28.
//
// Threads: plain values; compute_size and draw need the UI thread (fonts, GL).

#include "vesk/font/text_image.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class container;

// Colour of slots and links by slot type name: red, green, blue in 0..1.
using tree_graph_colour = std::array<double, 3>;
using tree_graph_colours = std::map<std::string, tree_graph_colour>;

// Slot kinds.
inline constexpr int32_t tree_graph_input = 0;
inline constexpr int32_t tree_graph_output = 1;

struct tree_graph_slot {
    int32_t kind = tree_graph_input;
    int32_t box_id = -1;
    int32_t id = -1;                   // unique within its box
    std::string type = "Invalid Slot"; // the input type "Any" accepts every output type when connecting
    std::string name;                  // shown in tooltips
    bool visible = true;               // hidden slots take no place, have no anchor, cannot be hit or connected
    bool multiple = false;             // the slot accepts several links
    bool highlighted = false;          // hover or connection feedback, drawn larger
};

struct tree_graph_box {
    // Sizes the box for its default title.
    tree_graph_box();

    // Sets width and height from the title, the visible slots and the thumbnail.
    void compute_size();
    // Replace the slot list by copies whose kind and box_id are set from this box (set the id first).
    void set_inputs(const std::vector<tree_graph_slot>& slots);
    void set_outputs(const std::vector<tree_graph_slot>& slots);
    // Draws the box at (X, Y) in the current transform; zoom_ratio scales the slot points down.
    void draw(point position, float alpha, const tree_graph_colours& colours, double zoom_ratio);

    std::vector<tree_graph_slot> inputs;
    std::vector<tree_graph_slot> outputs;
    std::string title = "Invalid Box";
    font::text_image title_image; // the rendered title, kept by the interface's text drawing
    int32_t id = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t start_x = 0; // position at the last left press
    int32_t start_y = 0;
    int32_t width = 0;
    int32_t height = 0;
    gl::texture_rectangle thumbnail{true};
    bool active = true;   // full opacity; otherwise a quarter of it
    bool crossed = false; // a red cross over the box
    bool selected = false;
    bool snapped = false; // last placed by grid snapping
    bool hovered = false; // under the mouse, or the target of a connection
    std::shared_ptr<container> menu;
    std::string tooltip;
};

struct tree_graph_link {
    int32_t id = -1;
    int32_t from_box = -1; // the output slot
    int32_t from_slot = -1;
    int32_t to_box = -1; // the input slot
    int32_t to_slot = -1;
    bool visible = true; // only visible links are drawn and hit
    bool selected = false;
    bool insert_highlight = false; // marked as the target of a box insertion
};

} // namespace vesk::vglui
