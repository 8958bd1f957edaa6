#include "vesk/gl/ui/vglui/container_scroll_bar.h"

#include "vesk/core/string_utils.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::vglui {

container_scroll_bar::container_scroll_bar(bool vertical) : item("", invalid_id), vertical_(vertical)
{
    accept_scroll_event_ = true;
    style_ = style_widget_scroll;
    skinless_ = false;
    auto_size_ = false;
    size_ = {size_.x, thickness};
}

point container_scroll_bar::size() const
{
    return vertical_ ? point(size_.y, size_.x) : size_;
}

void container_scroll_bar::set_size(int32_t width, int32_t height)
{
    // Given as the visible rectangle: a vertical bar keeps its length first.
    if (vertical_)
        std::swap(width, height);
    size_ = {width, height};
    auto_size_ = false;
}

void container_scroll_bar::set_value(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    value_ = std::clamp(value, 0.0, 1.0);
    apply_to_parent();
}

void container_scroll_bar::apply_to_parent()
{
    if (parent_ && (parent_->horizontal_bar() == this || parent_->vertical_bar() == this))
        parent_->update_scroll_offsets();
}

double container_scroll_bar::visible_fraction() const
{
    if (!parent_)
        return 0.2;
    const point content = parent_->content_size();
    const point extent = parent_->item::size();
    if (vertical_) {
        if (!parent_->vertical_bar_shown() || content.y <= 0)
            return 1.0;
        return 1.0 - double(content.y - extent.y) / double(content.y);
    }
    if (!parent_->horizontal_bar_shown() || content.x <= 0)
        return 1.0;
    return 1.0 - double(content.x - extent.x) / double(content.x);
}

void container_scroll_bar::handle_extent(int32_t& start, int32_t& extent) const
{
    const int32_t length = size_.x;
    const int32_t across = size_.y;
    const int32_t arrow = across + 5;
    const int32_t track = std::max(0, length - 2 * across - 10);
    const double visible = std::clamp(visible_fraction(), 0.0, 1.0);
    start = static_cast<int32_t>((1.0 - visible) * value_ * track) + arrow;
    extent = static_cast<int32_t>(visible * track);
}

int32_t container_scroll_bar::scroll_part_at(point local) const
{
    if (style_ != style_widget_scroll)
        return part_none;
    const int32_t along = vertical_ ? local.y : local.x;
    const int32_t across = vertical_ ? local.x : local.y;
    const int32_t length = size_.x;
    const int32_t thick = size_.y;
    const int32_t arrow = thick + 5;
    int32_t start = 0;
    int32_t extent = 0;
    handle_extent(start, extent);
    if (across > 0 && across < thick) {
        if (along > 0 && along < arrow)
            return part_first_arrow;
        if (along > length - arrow && along < length)
            return part_second_arrow;
        if (along > arrow && along < start)
            return part_track_before;
        if (along > start + extent && along < length - arrow)
            return part_track_after;
    }
    return part_handle;
}

bool container_scroll_bar::mouse_event(const vglui::mouse_event& mouse)
{
    const int32_t along = vertical_ ? mouse.position.y : mouse.position.x;
    switch (mouse.state) {
    case mouse_press:
        if (mouse.button != button_left)
            return false;
        pressed_part_ = scroll_part_at(mouse.local_position);
        switch (pressed_part_) {
        case part_first_arrow: set_value(value_ - 0.05); break;
        case part_track_before: set_value(value_ - 0.1); break;
        case part_second_arrow: set_value(value_ + 0.05); break;
        case part_track_after: set_value(value_ + 0.1); break;
        default: break;
        }
        dragging_ = pressed_part_ == part_handle;
        last_axis_position_ = along;
        return true;
    case mouse_drag: {
        if (!dragging_)
            return pressed_part_ != part_none;
        const int32_t moved = along - last_axis_position_;
        last_axis_position_ = along;
        double hidden_share = 1.0;
        if (parent_) {
            const point content = parent_->content_size();
            const point extent = parent_->item::size();
            const bool shown = vertical_ ? parent_->vertical_bar_shown() : parent_->horizontal_bar_shown();
            const int32_t c = vertical_ ? content.y : content.x;
            const int32_t v = vertical_ ? extent.y : extent.x;
            hidden_share = (shown && c > 0) ? double(c - v) / double(c) : 0.0;
        }
        // A bar whose content stopped overflowing while it is dragged has nothing to move.
        if (size_.x > 0 && hidden_share > 0.0)
            set_value(value_ + double(moved) / (double(size_.x) * hidden_share));
        return true;
    }
    case mouse_release: {
        const bool was_pressed = pressed_part_ != part_none;
        pressed_part_ = part_none;
        dragging_ = false;
        return was_pressed;
    }
    case mouse_wheel_forward:
    case mouse_wheel_backward: {
        if (!accept_scroll_event_)
            return false;
        // Forward scrolls a vertical bar towards the start and a horizontal one towards the end.
        const double step = (mouse.state == mouse_wheel_forward) == vertical_ ? -0.05 : 0.05;
        set_value(value_ + step);
        return true;
    }
    default:
        return false;
    }
}

void container_scroll_bar::mouse_enter(point local)
{
    item::mouse_enter(local);
    hover_part_ = scroll_part_at(local);
}

void container_scroll_bar::mouse_leave()
{
    item::mouse_leave();
    hover_part_ = part_none;
}

void container_scroll_bar::on_draw(point origin, float alpha)
{
    const int32_t length = size_.x;
    const int32_t thick = size_.y;
    if (length <= 0 || thick <= 0)
        return;
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const int32_t arrow = thick + 5;
    int32_t start = 0;
    int32_t extent = 0;
    handle_extent(start, extent);
    // A span along the axis as a rectangle of the bar.
    auto fill = [&](int32_t from, int32_t span) {
        if (span <= 0)
            return;
        if (vertical_)
            engine->draw_filled_rectangle(float(origin.x), float(origin.y + from), float(thick), float(span));
        else
            engine->draw_filled_rectangle(float(origin.x + from), float(origin.y), float(span), float(thick));
    };
    const rgba base = {0.1764, 0.1764, 0.1764, 1};
    const rgba handle = {0.4, 0.4, 0.4, 1};
    const rgba hover = {0.55, 0.55, 0.55, 1};
    const rgba pressed = {0.5372, 0.2313, 0.2313, 1};
    const float a = 4.0f * alpha;
    auto look = [&](int32_t which, const rgba& normal) -> const rgba& {
        if (pressed_part_ == which)
            return pressed;
        if (hover_part_ == which)
            return hover;
        return normal;
    };
    h.set_color(base, 4, a, 1.0f);
    fill(0, length);
    h.set_color(look(part_first_arrow, base), 4, a, 1.0f);
    fill(0, arrow);
    h.set_color(look(part_second_arrow, base), 4, a, 1.0f);
    fill(length - arrow, arrow);
    h.set_color(handle, 4, a, 1.0f);
    fill(arrow, 1);
    fill(length - arrow, 1);
    h.set_color(look(part_handle, handle), 4, a, 1.0f);
    fill(start, extent);
}

std::ostream& container_scroll_bar::save(std::ostream& out) const
{
    out << "<slider>\n<slider_item> ";
    item::save(out);
    out << " </slider_item> <value> ";
    string_utils::write_double(out, value_);
    out << " </value> <min_value> 0 </min_value> <max_value> 1 </max_value> "
        << "<slider_precision> 2 </slider_precision> <slider_edit_precision> -1 </slider_edit_precision> "
        << "<vertical> " << (vertical_ ? 1 : 0) << " </vertical> <show_value> 0 </show_value> "
        << "<editable> 0 </editable> </slider>\n";
    return out;
}

std::istream& container_scroll_bar::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<slider>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    bool well_formed = true;
    bool closed = false;
    while (in >> token) {
        if (token == "</slider>") {
            closed = true;
            break;
        }
        if (token == "<slider_item>") {
            std::string open;
            in >> open;
            if (open == "<item>")
                well_formed = read_item_body(in) && well_formed;
            else
                well_formed = false;
            well_formed = xml_text::expect_close(in, "</slider_item>", __FILE__, __LINE__) && well_formed;
        } else if (token == "<value>") {
            double value = value_;
            if (in >> value)
                value_ = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
            well_formed = xml_text::expect_close(in, "</value>", __FILE__, __LINE__) && well_formed;
        } else if (token == "<vertical>") {
            int flag = vertical_ ? 1 : 0;
            if (in >> flag)
                vertical_ = flag != 0;
            well_formed = xml_text::expect_close(in, "</vertical>", __FILE__, __LINE__) && well_formed;
        } else if (token == "<min_value>" || token == "<max_value>" || token == "<slider_precision>" ||
                   token == "<slider_edit_precision>" || token == "<show_value>" || token == "<editable>") {
            // The scroll bar's range, precision and text are fixed.
            std::string value;
            in >> value;
            well_formed = xml_text::expect_close(in, "</" + token.substr(1), __FILE__, __LINE__) && well_formed;
        }
    }
    if (!closed || !well_formed)
        in.setstate(std::ios::failbit);
    return in;
}

} // namespace vesk::vglui
