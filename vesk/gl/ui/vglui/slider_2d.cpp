#include "vesk/gl/ui/vglui/slider_2d.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"
#include "vesk/gl/ui/vglui/slider_common.h"
#include "vesk/system/os_cursor_manager.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::vglui {

namespace slider_2d_detail {

const bool registered = [] {
    slider_2d::register_tags();
    return true;
}();

double finite_or_zero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// "x y" with fixed decimals (negative: the stream's default), a non-finite coordinate as 0.
std::string pair_text(double x, double y, int32_t decimals)
{
    std::ostringstream text;
    text << std::fixed;
    if (decimals >= 0)
        text << std::setprecision(decimals);
    text << finite_or_zero(x) << ' ' << finite_or_zero(y);
    return text.str();
}

// The share of a coordinate along its range; the middle when the range is empty.
double share(double value, double low, double high)
{
    const double span = high - low;
    return span > 0.0 ? (value - low) / span : 0.5;
}

} // namespace slider_2d_detail

void slider_2d::register_tags()
{
    register_item_creator("<slider_2d>", [] { return new slider_2d("", invalid_id, {}, {}, {1.0, 1.0}); });
}

slider_2d::slider_2d(std::string name, int32_t id, const point_value& value, const point_value& min_value,
                     const point_value& max_value)
    : item(std::move(name), id), value_(value), default_value_(value), min_value_(min_value), max_value_(max_value)
{
    update_text();
    style_ = style_button_clip;
    set_size(120, 40);
}

slider_2d::slider_2d(const slider_2d& other)
    : item(other), show_value(other.show_value), editable(other.editable), unclamped_entry(other.unclamped_entry),
      undoable(other.undoable), label_text_(other.label_text_), value_text_(other.value_text_),
      old_value_(other.old_value_), value_(other.value_), default_value_(other.default_value_),
      min_value_(other.min_value_), max_value_(other.max_value_), mouse_precision_(other.mouse_precision_),
      slider_size_(other.slider_size_), slider_precision_(other.slider_precision_),
      slider_edit_precision_(other.slider_edit_precision_), x_inverted_(other.x_inverted_),
      y_inverted_(other.y_inverted_)
{
}

slider_2d::~slider_2d() = default;

void slider_2d::clamp(point_value& value) const
{
    if (value.x >= max_value_.x)
        value.x = max_value_.x;
    else if (value.x <= min_value_.x)
        value.x = min_value_.x;
    if (value.y >= max_value_.y)
        value.y = max_value_.y;
    else if (value.y <= min_value_.y)
        value.y = min_value_.y;
}

void slider_2d::set_value(const point_value& value, bool unclamped)
{
    value_ = value;
    if (!unclamped)
        clamp(value_);
    update_text();
}

void slider_2d::set_precision(int32_t decimals)
{
    slider_precision_ = decimals;
    update_text();
}

void slider_2d::update_text()
{
    label_text_ = display_label_.empty() ? std::string() : display_label_ + " : ";
    value_text_ = slider_2d_detail::pair_text(value_.x, value_.y, std::max(0, slider_precision_));
}

std::string slider_2d::tooltip() const
{
    using slider_2d_detail::finite_or_zero;
    std::ostringstream text;
    text << std::setprecision(8) << label_ << "\nvalue : " << value_.x << ' ' << value_.y
         << "\nmin : " << finite_or_zero(min_value_.x) << ' ' << finite_or_zero(min_value_.y)
         << "\nmax : " << finite_or_zero(max_value_.x) << ' ' << finite_or_zero(max_value_.y);
    if (!tooltip_.empty())
        text << '\n' << tooltip_;
    return text.str();
}

// --- Events ------------------------------------------------------------------------------------------------

event slider_2d::value_event_base(const point_value& value) const
{
    event result = slider_common::value_changed_event(*this);
    result.d_value = 0.0;
    result.a_data = value.x;
    result.b_data = value.y;
    return result;
}

void slider_2d::send_value_event(bool need_remote_update, bool b_value)
{
    slider_common::send_value(*this, value_event_base(value_), need_remote_update, b_value);
}

void slider_2d::send_undoable_value_event(bool need_remote_update, bool b_value, const event& undo, const event& redo)
{
    slider_common::send_value(*this, value_event_base(value_), need_remote_update, b_value, &undo, &redo);
}

void slider_2d::process_event(const event& value)
{
    if (value.id != id_ || value.event_type != event_value_changed)
        return;
    value_ = {value.a_data, value.b_data};
    update_text();
}

// --- Typed entry -------------------------------------------------------------------------------------------

bool slider_2d::open_value_editor()
{
    if (!VESK_ASSERT(edit_enable_ == false && !value_editor_w_, "edit_enable_ == false && value_editor_w_ == 0"))
        return false;
    edit_enable_ = true;
    const std::string start = slider_2d_detail::pair_text(value_.x, value_.y, slider_edit_precision_);
    auto* editor = new vglui::label(start, invalid_id);
    editor->set_editable(true);
    editor->set_cursor(cursor_text);
    // Sized to the start text once, then kept.
    editor->set_auto_size(true);
    editor->set_auto_size(false);
    editor->set_text_mode(text_number_pair);
    editor->set_text(start);
    auto on_editor = [this](const event& value) { on_value_editor_event(value); };
    editor->set_callback(on_editor);

    pop_up_widget& pop_up = slider_common::create_editor_pop_up(*this, value_editor_w_, on_editor);
    const point at = global_position();
    const int32_t w = size_.x;
    const int32_t hh = size_.y;
    const int32_t centred = w / 2 - editor->width() / 2;
    pop_up.set_position(centred > 0 ? at.x + centred : at.x, at.y + hh / 5 + hh / 2 - editor->height() / 2);
    slider_common::show_editor(*this, pop_up, editor);
    old_value_ = value_;
    return true;
}

void slider_2d::on_value_editor_event(const event& value)
{
    if (value.event_type != event_rename && value.event_type != event_hide)
        return;
    slider_common::close_editor(value_editor_w_);
    if (value.event_type == event_rename) {
        const std::string& text = value.s_value;
        const size_t blank = text.find(' ');
        const std::string x_text = blank == std::string::npos ? text : text.substr(0, blank);
        const std::string y_text = blank == std::string::npos ? text : text.substr(blank + 1);
        point_value typed;
        // A text that does not read as numbers is refused: committing 0 would make a live parameter jump.
        if (!slider_common::read_number(x_text, typed.x) || !slider_common::read_number(y_text, typed.y)) {
            log_warning << log_module("vglui") << "2D slider \"" << label_ << "\": \"" << text
                        << "\" is not a pair of numbers; the point stays " << value_text_
                        << ". Type x and y separated by a blank, or one number for both." << log_end();
            edit_enable_ = false;
            return;
        }
        if (!edit_enable_)
            old_value_ = value_;
        value_ = typed;
        if (!unclamped_entry)
            clamp(value_);
        update_text();
    }
    slider_common::refocus(*this);
    if (value.event_type == event_rename) {
        const bool changed = value_.x != old_value_.x || value_.y != old_value_.y;
        if (undoable && changed)
            send_undoable_value_event(true, true, value_event_base(old_value_), value_event_base(value_));
        else
            send_value_event(true, changed);
        old_value_ = value_;
    }
    edit_enable_ = false;
}

bool slider_2d::key_event(int32_t key, vglui::key_state key_state)
{
    if (item::key_event(key, key_state))
        return true;
    if (slider_common::opens_value_editor(key, key_state, editable))
        open_value_editor();
    return false;
}

// --- Mouse -------------------------------------------------------------------------------------------------

bool slider_2d::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.button != mouse_button::left)
        return false;
    system::cursor_manager* cursors = system::cursor_manager::instance();
    switch (mouse.state) {
    case mouse_state::press:
        cursors->hide_cursor();
        if (mouse.ctrl && mouse.alt) {
            value_ = default_value_;
            update_text();
            send_value_event(false, true);
        }
        old_value_ = value_;
        gesture_.start();
        break;
    case mouse_state::double_click:
        if (!editable)
            return false;
        open_value_editor();
        gesture_.finish();
        break;
    case mouse_state::release:
        // Only the pad that saw the press finishes a gesture.
        if (!gesture_.pressed)
            return false;
        cursors->show_cursor();
        if (undoable && (value_.x != old_value_.x || value_.y != old_value_.y))
            send_undoable_value_event(true, false, value_event_base(old_value_), value_event_base(value_));
        else
            send_value_event(true, false);
        old_value_ = value_;
        gesture_.finish();
        break;
    case mouse_state::drag: {
        if (!gesture_.pressed)
            return false;
        double dx = double(mouse.position.x - mouse.press_position.x);
        double dy = double(mouse.press_position.y - mouse.position.y);
        if (x_inverted_)
            dx = -dx;
        if (y_inverted_)
            dy = -dy;
        if (dx == 0.0 && dy == 0.0)
            return true;
        // A pad without pixels on an axis has no scale there: that axis does not move.
        double delta_x = size_.x > 0 ? (max_value_.x - min_value_.x) / double(size_.x) * dx : 0.0;
        double delta_y = size_.y > 0 ? (max_value_.y - min_value_.y) / double(size_.y) * dy : 0.0;
        if (mouse.shift) {
            delta_x *= 0.1;
            delta_y *= 0.1;
        }
        if (mouse.ctrl) {
            double m = std::max(delta_x, delta_y);
            if (value_.x + m > max_value_.x)
                m = max_value_.x - value_.x;
            else if (value_.x + m < min_value_.x)
                m = min_value_.x - value_.x;
            if (value_.y + m > max_value_.y)
                m = max_value_.y - value_.y;
            else if (value_.y + m < min_value_.y)
                m = min_value_.y - value_.y;
            delta_x = m;
            delta_y = m;
        }
        value_.x += delta_x;
        value_.y += delta_y;
        clamp(value_);
        send_value_event(false, !gesture_.moved);
        slider_common::put_pointer_at(*this, mouse.press_position);
        gesture_.moved = true;
        break;
    }
    default: return false;
    }
    update_text();
    return true;
}

// --- Drawing -----------------------------------------------------------------------------------------------

void slider_2d::crosshair_centre(point origin, bool clamped, double& cx, double& cy) const
{
    point_value at = value_;
    if (clamped)
        clamp(at);
    double fx = slider_2d_detail::share(at.x, min_value_.x, max_value_.x);
    if (x_inverted_)
        fx = 1.0 - fx;
    double fy = 1.0 - slider_2d_detail::share(at.y, min_value_.y, max_value_.y);
    if (y_inverted_)
        fy = 1.0 - fy;
    // A pad under 3 pixels has no room for the crosshair to move: it sits at the inside's corner.
    cx = double(std::max(0, size_.x - 3)) * fx + double(origin.x + 1);
    cy = double(std::max(0, size_.y - 3)) * fy + double(origin.y + 1);
}

void slider_2d::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    const float x0 = float(origin.x);
    const float y0 = float(origin.y);
    const float w = float(size_.x);
    const float h = float(size_.y);
    const float left = x0 + 1;
    const float top = y0 + 1;
    const float right = x0 + w - 1;
    const float bottom = y0 + h - 1;
    double cx = 0;
    double cy = 0;
    crosshair_centre(origin, true, cx, cy);
    const float fx = float(cx);
    const float fy = float(cy);
    shapes_[0] = {x0, y0, w, h};
    shapes_[1] = {left, top, right - left, bottom - top};
    shapes_[2] = {fx, top, 1, fy - 4 - top};
    shapes_[3] = {fx, fy + 4, 1, bottom - (fy + 4)};
    shapes_[4] = {left, fy, fx - 4 - left, 1};
    shapes_[5] = {fx + 4, fy, right - (fx + 4), 1};
}

void slider_2d::on_draw(point origin, float alpha)
{
    gl::engine* engine = gl::engine::instance();
    engine->push_debug_group("slider_2d::on_draw()");
    item_host& h = host();
    using slider_common::fill;
    h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
    fill(shapes_[0]);
    const float c = (mouse_over_ ? 0.3f : 0.2f) + (gesture_.pressed ? 0.1f : 0.0f);
    h.set_color({1, 1, 1, 1}, 4, alpha, c);
    fill(shapes_[1]);
    // Arms only where the point (not clamped) leaves them room: a point outside its ranges shows the arms on
    // its side of the pad.
    double cx = 0;
    double cy = 0;
    crosshair_centre(origin, false, cx, cy);
    const double left = origin.x + 1;
    const double top = origin.y + 1;
    const double right = origin.x + size_.x - 1;
    const double bottom = origin.y + size_.y - 1;
    h.set_color({1, 1, 1, 1}, 4, 0.4f * alpha, 0.6f);
    if (cy - 4 >= top)
        fill(shapes_[2]);
    if (bottom >= cy + 4)
        fill(shapes_[3]);
    if (cx - 4 >= left)
        fill(shapes_[4]);
    if (right >= cx + 4)
        fill(shapes_[5]);
    if (show_value) {
        const int32_t th = font_height();
        const int32_t tw1 = text_width(label_text_);
        const int32_t tw2 = text_width(value_text_);
        const int32_t d = int32_t(std::ceil((size_.y - (label_text_.empty() ? 0 : th + 6) - th) * 0.5));
        const int32_t w = size_.x;
        const int32_t hh = size_.y;
        if (!label_text_.empty())
            h.draw_text(label_image_, origin.x + w / 2 - tw1 / 2, origin.y + hh - d - th - 6, label_text_, alpha, font_,
                        zoomable_);
        h.draw_text(value_text_cache_, origin.x + w / 2 - tw2 / 2, origin.y + hh - d, value_text_, alpha, font_,
                    zoomable_);
    }
    engine->pop_debug_group();
}

// --- Text form ---------------------------------------------------------------------------------------------

std::ostream& slider_2d::save(std::ostream& out) const
{
    using slider_2d_detail::finite_or_zero;
    auto pair = [&out](const point_value& p) { out << finite_or_zero(p.x) << ' ' << finite_or_zero(p.y); };
    out << "<slider_2d>\n<slider_2d_item> ";
    item::save(out);
    out << " </slider_2d_item> <value> ";
    pair(value_);
    out << " </value> <min_value> ";
    pair(min_value_);
    out << " </min_value> <max_value> ";
    pair(max_value_);
    out << " </max_value> <mouse_precision> " << mouse_precision_ << " </mouse_precision> <slider_size> "
        << slider_size_ << " </slider_size> <slider_precision> " << slider_precision_
        << " </slider_precision> <slider_edit_precision> " << slider_edit_precision_
        << " </slider_edit_precision> <show_value> " << (show_value ? 1 : 0) << " </show_value> <editable> "
        << (editable ? 1 : 0) << " </editable> </slider_2d>\n";
    return out;
}

std::istream& slider_2d::load(std::istream& in)
{
    if (!slider_common::open_element(in, "<slider_2d>"))
        return in;
    auto close = [&in](const char* tag) { xml_text::expect_close(in, tag, __FILE__, __LINE__); };
    auto read_flag = [&in](bool& flag) { slider_common::read_flag(in, flag); };
    std::string token;
    while (in && token != "</slider_2d>") {
        if (!(in >> token))
            break;
        if (token == "<slider_2d_item>") {
            std::string open;
            if (in >> open && open == "<item>")
                read_item_body(in);
            close("</slider_2d_item>");
        } else if (token == "<value>") {
            in >> value_.x >> value_.y;
            close("</value>");
        } else if (token == "<min_value>") {
            in >> min_value_.x >> min_value_.y;
            close("</min_value>");
        } else if (token == "<max_value>") {
            in >> max_value_.x >> max_value_.y;
            close("</max_value>");
        } else if (token == "<mouse_precision>") {
            in >> mouse_precision_;
            close("</mouse_precision>");
        } else if (token == "<slider_size>") {
            in >> slider_size_;
            close("</slider_size>");
        } else if (token == "<slider_precision>") {
            in >> slider_precision_;
            close("</slider_precision>");
        } else if (token == "<slider_edit_precision>") {
            in >> slider_edit_precision_;
            close("</slider_edit_precision>");
        } else if (token == "<show_value>") {
            read_flag(show_value);
            close("</show_value>");
        } else if (token == "<editable>") {
            read_flag(editable);
            close("</editable>");
        }
    }
    xml_text::check_close(token, "</slider_2d>", __FILE__, __LINE__);
    update_text();
    return in;
}

} // namespace vesk::vglui
