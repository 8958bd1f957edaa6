#pragma once

// vglui::tree_graph (type 32): the zoomable canvas on which the node-graph editor shows a graph: boxes
// (tree_graph_records.h) with input slots on the top edge and output slots on the bottom edge, curved links
// from outputs to inputs, an optional dotted grid with snapping and thumbnails inside the boxes.
//
// The tree graph is a view only. Its owner builds the boxes and links from its model, gives the type
// colours, and reacts to the events in which the graph reports what the user did; the graph changes only
// its own view state (selection, positions while dragging, highlights, scroll, zoom).
//
// View transform: for a widget-local point L and widget size S (C = S / 2 in doubles),
// canvas_point(L) = int(C + (L - C) * zoom_ratio) + scroll (truncated per axis before the scroll is added).
// zoom_ratio is canvas units per screen pixel, within [0.1, 25]; above 1 shows more canvas.
//
// Sections:
//   tree_graph.cpp          construction, owner operations, geometry, hit tests, snapping, "<tree_graph>"
//   tree_graph_draw.cpp     drawing: background, grid, links, boxes, the dragged link, the rubber band
//   tree_graph_input.cpp    mouse, hover, drag-and-drop and the events the graph raises:
//     10 drop (type 0): caller ids, i_value / s_value of the drag, a_data/b_data position, b_value snapped,
//        d_data link to insert into
//     12 panned with the right button (type 0)
//     13 selection (type 32): l_value selected boxes, l_value_ids selected links, last to first
//     14 boxes dragged (type 32): a_data/b_data displacement, c_data/d_data box and link of an insertion
//     26 zoom (type 32): d_value -1 wheel forward, +1 backward
//     32 link request (type 32): l_value = removed (from box, from slot, to box, to slot), created (same)
//     35 drag over (type 0): as 10 without the link, b_value first drag-over since entering
//     43 box released / snapped (type 32): l_value box id, b_value snapped
//     45 box must move by a grid offset (type 32): a_data/b_data offset, l_value box id
//
// Threads: the UI thread only; nothing is locked.

#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/tree_graph_records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class tree_graph : public container {
public:
    static constexpr int32_t default_canvas_size = 16000;
    // The single-precision 0.1 widened to double.
    static constexpr double min_zoom_ratio = double(0.1f);
    static constexpr double max_zoom_ratio = 25.0;

    tree_graph(std::string name, int32_t id);
    ~tree_graph() override;

    // --- Item operations ---
    int32_t type() const override { return type_tree_graph; }
    // The container's, then clamp_scroll.
    void set_size(int32_t width, int32_t height) override;
    using container::set_size;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void drag_enter(const drag_data& drag, point local) override;
    void drag_leave() override;
    void drop(const drag_data& drag, point local) override;
    void draw_children(point origin, float alpha) override;

    // Registers "<tree_graph>" with the item factory.
    static void register_tags();

    // --- Content (the owner) ---
    // Destroys boxes and links and the container's own children; scroll, zoom and grid settings stay.
    void clear();
    void add_box(const tree_graph_box& box);
    void add_link(const tree_graph_link& link);
    // The first box (link) in list order with that id; null when none.
    tree_graph_box* find_box(int32_t id);
    tree_graph_link* find_link(int32_t id);
    // Removes the first link with that id; nothing when none.
    void remove_link(int32_t id);
    void set_type_colours(const tree_graph_colours& colours) { type_colours_ = colours; }
    const tree_graph_colours& type_colours() const { return type_colours_; }
    // Copies the box as the element being dragged over the graph, hidden until the next drag-over.
    void set_preview_box(const tree_graph_box& box);
    const tree_graph_box& preview_box() const { return preview_box_; }
    // Each box's thumbnail becomes the picture under its id (an empty texture when none); sizes follow.
    void set_thumbnails(const std::map<int32_t, gl::texture_rectangle>& pictures);
    std::vector<tree_graph_box>& boxes() { return boxes_; }
    const std::vector<tree_graph_box>& boxes() const { return boxes_; }
    std::vector<tree_graph_link>& links() { return links_; }
    const std::vector<tree_graph_link>& links() const { return links_; }

    // --- View ---
    int32_t canvas_width() const { return canvas_width_; }
    int32_t canvas_height() const { return canvas_height_; }
    point scroll() const { return {scroll_x_, scroll_y_}; }
    // Sets the canvas point shown at the top-left at ratio 1, then clamp_scroll.
    void set_scroll(point value);
    double zoom_ratio() const { return zoom_ratio_; }
    // int(100 / zoom ratio); -1 when the ratio is not positive.
    int32_t zoom_percent() const;
    // The canvas point under the mouse at the last hover.
    point hover_position() const { return {hover_x_, hover_y_}; }
    // Smallest and largest top-left corners (sizes not included); selected_only uses the selected boxes
    // when any is selected. Nothing is written when there are no boxes.
    void get_boxes_extent(point& minimum, point& maximum, bool selected_only) const;
    // Some box's top-left corner lies outside the visible canvas region (an empty graph tests (0, 0)).
    bool has_boxes_out_of_view() const;

    // --- Grid ---
    int32_t grid_cell_width() const { return grid_cell_width_; }
    int32_t grid_cell_height() const { return grid_cell_height_; }
    int32_t snap_distance() const { return snap_distance_; }
    bool is_grid_rendered() const { return is_grid_rendered_; }
    bool is_snap_to_grid_enabled() const { return is_snap_to_grid_enabled_; }
    bool is_thumb_preview_enabled() const { return is_thumb_preview_enabled_; }
    void set_snap_distance(int32_t value) { snap_distance_ = value; }
    void set_grid_rendered(bool value) { is_grid_rendered_ = value; }
    void set_snap_to_grid_enabled(bool value) { is_snap_to_grid_enabled_ = value; }
    void set_thumb_preview_enabled(bool value) { is_thumb_preview_enabled_ = value; }
    // Store the cell size, then resnap_boxes(changed).
    void set_grid_cell_width(const event& changed, int32_t value);
    void set_grid_cell_height(const event& changed, int32_t value);
    // Events 43 (snapped) and 45 (offset) for every box not yet snapped; the boxes do not move.
    void snap_all_to_grid();
    // When the event is a release (mouse state 1): event 45 for every snapped box.
    void resnap_boxes(const event& changed);

    // --- Geometry and hit tests (canvas coordinates) ---
    point canvas_point(point local) const;
    // The zoom part of the view transform: int(C + (L - C) * ratio), without the scroll.
    point zoomed_point(point local) const;
    void clamp_scroll();
    // The anchor of a visible slot; (-1, -1) for a hidden or unknown slot or box (boxes searched last first).
    point slot_anchor(int32_t kind, int32_t box_id, int32_t slot_id) const;
    // The topmost box whose rectangle, grown by margin, holds the point.
    tree_graph_box* find_box_at(point p, int32_t margin);
    // A visible slot of the box under the point within 6 units of its anchor (inputs first).
    tree_graph_slot* find_slot_at(point p);
    // In the first box with that id: the first input, else output, with that slot id.
    const tree_graph_slot* find_slot(int32_t box_id, int32_t slot_id) const;
    // The visible link whose curve passes nearest, when nearer than 6 units.
    tree_graph_link* find_link_at(point p);
    // Visible links with a curve sample inside the rectangle (borders included), in list order.
    std::vector<tree_graph_link*> find_links_in_rect(point a, point b);
    // The first link inside the box's rectangle into which the box can be inserted.
    tree_graph_link* find_link_under_box(const tree_graph_box* box);
    bool can_insert_into_link(const tree_graph_box* box, const tree_graph_link* link) const;
    // Whether a link dragged from the drag origin may end on the slot (replace: shift held).
    bool can_connect(const tree_graph_box* box, const tree_graph_slot* slot, bool replace) const;
    tree_graph_slot* find_free_slot(tree_graph_box* box, bool replace);
    // Moves the position (top-left) so that the box centre lands on a corner of its grid cell within the
    // snap distance; false (position unchanged) when no corner is near enough.
    bool snap_position(double& x, double& y, point size) const;
    // The offset that brings a box centre onto the nearest grid line, kept inside the canvas.
    point grid_offset(point centre, point size) const;
    void clear_selection();

    // The slot a link drag started from (the link's source when an input's link was taken up).
    const tree_graph_slot& drag_origin() const { return drag_origin_; }
    bool is_link_dragging() const { return link_drag_; }

private:
    // Drawing (tree_graph_draw.cpp).
    void draw_links(point offset, float alpha);
    void draw_grid(int32_t x, int32_t y, float alpha);
    // Interaction (tree_graph_input.cpp).
    bool left_button(const vglui::mouse_event& mouse, point p);
    bool right_button(const vglui::mouse_event& mouse);
    void auto_scroll(point& e, point& p);
    void left_move(const vglui::mouse_event& mouse, point p);
    void left_release(const vglui::mouse_event& mouse, point p);
    void zoom_with_wheel(const vglui::mouse_event& mouse);
    void clear_hover_flags();
    void request_link(tree_graph_box* box, tree_graph_slot* slot, bool replace);
    void limit_displacement(const tree_graph_box& box, int32_t& dx, int32_t& dy) const;
    const gl::texture_rectangle& tooltip_icon(int32_t element);
    event make_event(int32_t kind, int32_t item_type) const;
    void send_selection_event(vglui::mouse_state state);
    void send_boxes_moved_event(point delta, vglui::mouse_state state, int32_t insert_box_id, int32_t link_id);
    void send_box_moved_event(int32_t box_id, bool snapped);
    void send_box_snap_event(point offset, size_t box_index);
    void send_link_event(const tree_graph_link& removed, const tree_graph_link& created);
    event make_drop_event(int32_t kind, const drag_data& drag, point p, bool snap_now, bool& snapped);

    std::vector<tree_graph_box> boxes_;
    std::vector<tree_graph_link> links_;
    tree_graph_colours type_colours_;
    tree_graph_box preview_box_;
    int32_t canvas_width_ = default_canvas_size;
    int32_t canvas_height_ = default_canvas_size;
    int32_t scroll_x_ = default_canvas_size / 2;
    int32_t scroll_y_ = default_canvas_size / 2;
    int32_t hover_x_ = 0;
    int32_t hover_y_ = 0;
    double zoom_ratio_ = 1.0;
    bool box_drag_armed_ = false;
    bool box_drag_moved_ = false;
    bool rubber_band_armed_ = false;
    bool rubber_band_moved_ = false;
    bool link_drag_ = false;
    bool right_press_armed_ = false;
    bool drag_fresh_ = true;
    int32_t box_drag_start_x_ = 0;
    int32_t box_drag_start_y_ = 0;
    tree_graph_link picked_link_;
    tree_graph_slot drag_origin_;
    int32_t link_drag_anchor_x_ = 0;
    int32_t link_drag_anchor_y_ = 0;
    int32_t link_drag_end_x_ = 0;
    int32_t link_drag_end_y_ = 0;
    int32_t rubber_start_x_ = 0;
    int32_t rubber_start_y_ = 0;
    int32_t rubber_end_x_ = 0;
    int32_t rubber_end_y_ = 0;
    std::shared_ptr<container> graph_menu_;
    std::string graph_tooltip_;
    bool is_grid_rendered_ = false;
    bool is_snap_to_grid_enabled_ = false;
    bool is_thumb_preview_enabled_ = true;
    int32_t grid_cell_width_ = 110;
    int32_t grid_cell_height_ = 24;
    int32_t snap_distance_ = 15;
    // Window position of the previous mouse record this graph received (the right-button pan).
    point previous_position_;
    // Tooltip icons taken from the skin on first use.
    std::map<int32_t, gl::texture_rectangle> tooltip_icons_;
};

} // namespace vesk::vglui
