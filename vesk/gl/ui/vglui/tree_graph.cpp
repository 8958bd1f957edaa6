// Tree graph: construction, the owner's operations, the view transform, geometry and hit tests, grid
// snapping and the "<tree_graph>" text block.

#include "vesk/gl/ui/vglui/tree_graph.h"

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/tree_graph_curve.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

namespace vesk::vglui {

namespace tree_graph_detail {

bool slot_used(const std::vector<tree_graph_link>& links, const tree_graph_slot& slot)
{
    for (const tree_graph_link& link : links) {
        if (!link.visible)
            continue;
        if (slot.kind == tree_graph_input && link.to_box == slot.box_id && link.to_slot == slot.id)
            return true;
        if (slot.kind == tree_graph_output && link.from_box == slot.box_id && link.from_slot == slot.id)
            return true;
    }
    return false;
}

// One axis of grid_offset.
int32_t grid_axis_offset(int32_t centre, int32_t size, int32_t cell, int32_t canvas)
{
    if (cell < 1)
        return 0;
    const int32_t a = (centre / cell) * cell;
    const int32_t f = int32_t(std::round(std::abs(double(centre - a)) / double(cell)));
    int32_t offset = a + f * cell - centre;
    const int32_t half = int32_t(size * 0.5);
    if (half >= centre + offset)
        offset = cell - centre;
    if (centre + offset >= canvas - half)
        offset -= cell;
    return offset;
}

} // namespace tree_graph_detail

tree_graph::tree_graph(std::string name, int32_t id) : container(std::move(name), id, true, false, true)
{
    preview_box_.active = false;
    compute_size();
    set_max_size(canvas_width_, canvas_height_);
}

tree_graph::~tree_graph() = default;

void tree_graph::set_size(int32_t width, int32_t height)
{
    container::set_size(width, height);
    clamp_scroll();
}

void tree_graph::register_tags()
{
    register_item_creator("<tree_graph>", []() -> item* { return new tree_graph("", invalid_id); });
}

// --- Content ----------------------------------------------------------------------------------------------

void tree_graph::clear()
{
    boxes_.clear();
    links_.clear();
    clear_items(true);
}

void tree_graph::add_box(const tree_graph_box& box)
{
    boxes_.push_back(box);
}

void tree_graph::add_link(const tree_graph_link& link)
{
    links_.push_back(link);
}

tree_graph_box* tree_graph::find_box(int32_t id)
{
    for (tree_graph_box& box : boxes_)
        if (box.id == id)
            return &box;
    return nullptr;
}

tree_graph_link* tree_graph::find_link(int32_t id)
{
    for (tree_graph_link& link : links_)
        if (link.id == id)
            return &link;
    return nullptr;
}

void tree_graph::remove_link(int32_t id)
{
    auto found =
        std::find_if(links_.begin(), links_.end(), [id](const tree_graph_link& link) { return link.id == id; });
    if (found != links_.end())
        links_.erase(found);
}

void tree_graph::set_preview_box(const tree_graph_box& box)
{
    preview_box_ = box;
    preview_box_.active = false;
}

void tree_graph::set_thumbnails(const std::map<int32_t, gl::texture_rectangle>& pictures)
{
    for (tree_graph_box& box : boxes_) {
        auto found = pictures.find(box.id);
        box.thumbnail = found != pictures.end() ? found->second : gl::texture_rectangle(true);
        box.compute_size();
    }
}

// --- View -------------------------------------------------------------------------------------------------

void tree_graph::set_scroll(point value)
{
    scroll_x_ = value.x;
    scroll_y_ = value.y;
    clamp_scroll();
}

int32_t tree_graph::zoom_percent() const
{
    if (!VESK_ASSERT(zoom_ratio_ > 0.))
        return -1;
    return int32_t(100.0 / zoom_ratio_);
}

void tree_graph::get_boxes_extent(point& minimum, point& maximum, bool selected_only) const
{
    if (boxes_.empty())
        return;
    const bool any_selected =
        std::any_of(boxes_.begin(), boxes_.end(), [](const tree_graph_box& box) { return box.selected; });
    const bool only_selected = selected_only && any_selected;
    bool first = true;
    for (const tree_graph_box& box : boxes_) {
        if (only_selected && !box.selected)
            continue;
        if (first) {
            minimum = maximum = {box.x, box.y};
            first = false;
            continue;
        }
        minimum = {std::min(minimum.x, box.x), std::min(minimum.y, box.y)};
        maximum = {std::max(maximum.x, box.x), std::max(maximum.y, box.y)};
    }
}

bool tree_graph::has_boxes_out_of_view() const
{
    point minimum{0, 0};
    point maximum{0, 0};
    get_boxes_extent(minimum, maximum, false);
    const point extent = size();
    const double z = zoom_ratio_;
    const double left = scroll_x_ + (1.0 - z) * extent.x / 2.0;
    const double right = scroll_x_ + (1.0 + z) * extent.x / 2.0;
    const double top = scroll_y_ + (1.0 - z) * extent.y / 2.0;
    const double bottom = scroll_y_ + (1.0 + z) * extent.y / 2.0;
    const bool inside = minimum.x >= left && minimum.y >= top && maximum.x <= right && maximum.y <= bottom;
    return !inside;
}

point tree_graph::zoomed_point(point local) const
{
    const point extent = size();
    const double cx = extent.x / 2.0;
    const double cy = extent.y / 2.0;
    return {int32_t(cx + (local.x - cx) * zoom_ratio_), int32_t(cy + (local.y - cy) * zoom_ratio_)};
}

point tree_graph::canvas_point(point local) const
{
    return zoomed_point(local) + point{scroll_x_, scroll_y_};
}

void tree_graph::clamp_scroll()
{
    const point extent = size();
    scroll_x_ = std::max(scroll_x_, 0);
    scroll_y_ = std::max(scroll_y_, 0);
    if (scroll_x_ + extent.x > canvas_width_)
        scroll_x_ = canvas_width_ - extent.x;
    if (scroll_y_ + extent.y > canvas_height_)
        scroll_y_ = canvas_height_ - extent.y;
}

// --- Grid -------------------------------------------------------------------------------------------------

void tree_graph::set_grid_cell_width(const event& changed, int32_t value)
{
    grid_cell_width_ = value;
    resnap_boxes(changed);
}

void tree_graph::set_grid_cell_height(const event& changed, int32_t value)
{
    grid_cell_height_ = value;
    resnap_boxes(changed);
}

point tree_graph::grid_offset(point centre, point extent) const
{
    using tree_graph_detail::grid_axis_offset;
    return {grid_axis_offset(centre.x, extent.x, grid_cell_width_, canvas_width_),
            grid_axis_offset(centre.y, extent.y, grid_cell_height_, canvas_height_)};
}

bool tree_graph::snap_position(double& x, double& y, point extent) const
{
    if (grid_cell_width_ < 1 || grid_cell_height_ < 1)
        return false;
    const double cx = x + extent.x * 0.5;
    const double cy = y + extent.y * 0.5;
    const double gx = std::floor(cx / grid_cell_width_) * grid_cell_width_;
    const double gy = std::floor(cy / grid_cell_height_) * grid_cell_height_;
    const double corners[4][2] = {{gx, gy},
                                  {gx + grid_cell_width_, gy},
                                  {gx, gy + grid_cell_height_},
                                  {gx + grid_cell_width_, gy + grid_cell_height_}};
    for (const auto& corner : corners) {
        if (std::hypot(corner[0] - cx, corner[1] - cy) <= snap_distance_) {
            x = std::trunc(corner[0] - extent.x * 0.5);
            y = std::trunc(corner[1] - extent.y * 0.5);
            return true;
        }
    }
    return false;
}

void tree_graph::snap_all_to_grid()
{
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const tree_graph_box& box = boxes_[i];
        if (box.snapped)
            continue;
        const point centre{int32_t(box.width * 0.5 + box.x), int32_t(box.height * 0.5 + box.y)};
        const point offset = grid_offset(centre, {box.width, box.height});
        send_box_moved_event(box.id, true);
        send_box_snap_event(offset, i);
    }
}

void tree_graph::resnap_boxes(const event& changed)
{
    if (changed.mouse_state != to_code(mouse_state::release))
        return;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const tree_graph_box& box = boxes_[i];
        if (!box.snapped)
            continue;
        const point centre{int32_t(box.width * 0.5 + box.x), int32_t(box.height * 0.5 + box.y)};
        send_box_snap_event(grid_offset(centre, {box.width, box.height}), i);
    }
}

// --- Geometry and hit tests -------------------------------------------------------------------------------

point tree_graph::slot_anchor(int32_t kind, int32_t box_id, int32_t slot_id) const
{
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
        if (it->id != box_id)
            continue;
        const std::vector<tree_graph_slot>& slots = kind == tree_graph_input ? it->inputs : it->outputs;
        int32_t k = 0;
        for (const tree_graph_slot& slot : slots) {
            if (slot.id == slot_id) {
                if (!slot.visible)
                    break;
                const int32_t y = kind == tree_graph_input ? it->y + 2 : it->y + it->height - 2;
                return {it->x + 7 + 20 * k, y};
            }
            if (slot.visible)
                ++k;
        }
        break;
    }
    return {-1, -1};
}

tree_graph_box* tree_graph::find_box_at(point p, int32_t margin)
{
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
        if (it->x - margin <= p.x && p.x < it->x + it->width + margin && it->y - margin <= p.y &&
            p.y < it->y + it->height + margin)
            return &*it;
    }
    return nullptr;
}

tree_graph_slot* tree_graph::find_slot_at(point p)
{
    tree_graph_box* box = find_box_at(p, 0);
    if (!box)
        return nullptr;
    for (int32_t kind : {tree_graph_input, tree_graph_output}) {
        std::vector<tree_graph_slot>& slots = kind == tree_graph_input ? box->inputs : box->outputs;
        const int32_t y = kind == tree_graph_input ? box->y + 2 : box->y + box->height - 2;
        int32_t k = 0;
        for (tree_graph_slot& slot : slots) {
            if (!slot.visible)
                continue;
            const int64_t dx = int64_t(p.x) - (box->x + 7 + 20 * k);
            const int64_t dy = int64_t(p.y) - y;
            if (dx * dx + dy * dy <= 36)
                return &slot;
            ++k;
        }
    }
    return nullptr;
}

const tree_graph_slot* tree_graph::find_slot(int32_t box_id, int32_t slot_id) const
{
    for (const tree_graph_box& box : boxes_) {
        if (box.id != box_id)
            continue;
        for (const tree_graph_slot& slot : box.inputs)
            if (slot.id == slot_id)
                return &slot;
        for (const tree_graph_slot& slot : box.outputs)
            if (slot.id == slot_id)
                return &slot;
        return nullptr;
    }
    return nullptr;
}

tree_graph_link* tree_graph::find_link_at(point p)
{
    double best = std::numeric_limits<double>::max();
    tree_graph_link* candidate = nullptr;
    for (tree_graph_link& link : links_) {
        if (!link.visible)
            continue;
        const tree_graph_curve curve(slot_anchor(tree_graph_output, link.from_box, link.from_slot),
                                     slot_anchor(tree_graph_input, link.to_box, link.to_slot));
        for (const auto& sample : curve.samples()) {
            const double dx = p.x - sample[0];
            const double dy = p.y - sample[1];
            const double distance = dx * dx + dy * dy;
            if (distance < best) {
                best = distance;
                candidate = &link;
            }
        }
    }
    return best < 36.0 ? candidate : nullptr;
}

std::vector<tree_graph_link*> tree_graph::find_links_in_rect(point a, point b)
{
    const double left = std::min(a.x, b.x);
    const double right = std::max(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const double bottom = std::max(a.y, b.y);
    std::vector<tree_graph_link*> found;
    for (tree_graph_link& link : links_) {
        if (!link.visible)
            continue;
        const tree_graph_curve curve(slot_anchor(tree_graph_output, link.from_box, link.from_slot),
                                     slot_anchor(tree_graph_input, link.to_box, link.to_slot));
        for (const auto& sample : curve.samples()) {
            if (sample[0] >= left && sample[0] <= right && sample[1] >= top && sample[1] <= bottom) {
                found.push_back(&link);
                break;
            }
        }
    }
    return found;
}

tree_graph_link* tree_graph::find_link_under_box(const tree_graph_box* box)
{
    if (!box)
        return nullptr;
    for (tree_graph_link* link : find_links_in_rect({box->x, box->y}, {box->x + box->width, box->y + box->height}))
        if (can_insert_into_link(box, link))
            return link;
    return nullptr;
}

bool tree_graph::can_insert_into_link(const tree_graph_box* box, const tree_graph_link* link) const
{
    if (!box || !link)
        return false;
    const tree_graph_slot* source = find_slot(link->from_box, link->from_slot);
    const tree_graph_slot* target = find_slot(link->to_box, link->to_slot);
    if (!source || !target)
        return false;
    const bool input_fits = std::any_of(box->inputs.begin(), box->inputs.end(), [source](const tree_graph_slot& s) {
        return s.visible && s.type == source->type;
    });
    const bool output_fits = std::any_of(box->outputs.begin(), box->outputs.end(), [target](const tree_graph_slot& s) {
        return s.visible && s.type == target->type;
    });
    return input_fits && output_fits;
}

bool tree_graph::can_connect(const tree_graph_box* box, const tree_graph_slot* slot, bool replace) const
{
    if (!box || !slot || !slot->visible || box->id == drag_origin_.box_id || slot->kind == drag_origin_.kind)
        return false;
    if (drag_origin_.kind == tree_graph_output) {
        if (slot->type != drag_origin_.type && slot->type != "Any")
            return false;
    } else if (slot->type != drag_origin_.type && drag_origin_.type != "Any") {
        return false;
    }
    if (slot->multiple)
        return true;
    return tree_graph_detail::slot_used(links_, *slot) ? replace : true;
}

tree_graph_slot* tree_graph::find_free_slot(tree_graph_box* box, bool replace)
{
    if (!box || box->id == drag_origin_.box_id)
        return nullptr;
    std::vector<tree_graph_slot>& slots = drag_origin_.kind == tree_graph_input ? box->outputs : box->inputs;
    for (tree_graph_slot& slot : slots) {
        if (!slot.visible || slot.type != drag_origin_.type)
            continue;
        if (slot.multiple || replace || !tree_graph_detail::slot_used(links_, slot))
            return &slot;
    }
    return nullptr;
}

void tree_graph::clear_selection()
{
    for (tree_graph_box& box : boxes_)
        box.selected = false;
    for (tree_graph_link& link : links_)
        link.selected = false;
}

// --- Text form --------------------------------------------------------------------------------------------

std::ostream& tree_graph::save(std::ostream& out) const
{
    out << "<tree_graph>\n";
    out << "<base> ";
    item::save(out);
    out << " </base> ";
    out << "<grid_parameters>\n";
    auto write = [&out](const char* tag, auto value) { out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n"; };
    write("grid_cell_width", grid_cell_width_);
    write("grid_cell_height", grid_cell_height_);
    write("snap_distance", snap_distance_);
    write("is_grid_rendered", is_grid_rendered_);
    write("is_snap_to_grid_enabled", is_snap_to_grid_enabled_);
    write("is_thumb_preview_enabled", is_thumb_preview_enabled_);
    out << "\n</grid_parameters>\n";
    out << "</tree_graph>\n";
    return out;
}

std::istream& tree_graph::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || (token != "<tree_graph>" && token != "<item>")) {
        in.clear();
        in.seekg(start);
        return in;
    }
    if (token == "<item>") {
        // Older files hold a plain item.
        in.seekg(start);
        return item::load(in);
    }
    auto close = [&in](const char* tag) { xml_text::expect_close(in, tag, __FILE__, __LINE__); };
    auto read_int = [&](int32_t& value, const char* closing) {
        in >> value;
        close(closing);
    };
    auto read_bool = [&](bool& value, const char* closing) {
        int32_t flag = 0;
        if (in >> flag)
            value = flag != 0;
        close(closing);
    };
    while (in >> token && token != "</tree_graph>") {
        if (token == "<base>") {
            item::load(in);
            close("</base>");
        } else if (token == "<grid_parameters>") {
            while (in >> token && token != "</grid_parameters>") {
                if (token == "<grid_cell_width>")
                    read_int(grid_cell_width_, "</grid_cell_width>");
                else if (token == "<grid_cell_height>")
                    read_int(grid_cell_height_, "</grid_cell_height>");
                else if (token == "<snap_distance>")
                    read_int(snap_distance_, "</snap_distance>");
                else if (token == "<is_grid_rendered>")
                    read_bool(is_grid_rendered_, "</is_grid_rendered>");
                else if (token == "<is_snap_to_grid_enabled>")
                    read_bool(is_snap_to_grid_enabled_, "</is_snap_to_grid_enabled>");
                else if (token == "<is_thumb_preview_enabled>")
                    read_bool(is_thumb_preview_enabled_, "</is_thumb_preview_enabled>");
            }
            xml_text::check_close(token, "</grid_parameters>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(token, "</tree_graph>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::vglui
