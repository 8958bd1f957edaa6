#include "vesk/gl/ui/vglui/slider_ltc.h"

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
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace slider_ltc_detail {

const bool registered = [] {
    slider_ltc::register_tags();
    return true;
}();

// Whole frames of a value, kept inside what a time can hold.
int64_t whole_frames(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(value), -1e15, 1e15));
}

} // namespace slider_ltc_detail

void slider_ltc::register_tags()
{
    register_item_creator("<slider_ltc>", [] { return new slider_ltc("", invalid_id, 0.0, 0.0, 0.0); });
}

slider_ltc::slider_ltc(std::string name, int32_t id, double value, double min_value, double max_value)
    : item(std::move(name), id), value_(value), min_value_(min_value < 0.0 ? 0.0 : min_value)
{
    max_value_ = max_value < min_value_ ? min_value_ : max_value;
    update_text();
    style_ = style_button_clip;
    // Written directly: the item keeps sizing itself from its label until it is given a size.
    size_ = {120, 20};
}

slider_ltc::slider_ltc(const slider_ltc& other)
    : item(other), editable(other.editable), unclamped_entry(other.unclamped_entry), undoable(other.undoable),
      time_value_(other.time_value_), value_text_(other.value_text_), old_value_(other.old_value_),
      value_(other.value_), min_value_(other.min_value_), max_value_(other.max_value_), show_value_(other.show_value_)
{
}

slider_ltc::~slider_ltc() = default;

void slider_ltc::clamp_value()
{
    if (value_ > max_value_)
        value_ = max_value_;
    else if (value_ < min_value_)
        value_ = min_value_;
}

void slider_ltc::set_value(double frames, bool unclamped)
{
    value_ = frames;
    if (!unclamped)
        clamp_value();
    update_text();
}

void slider_ltc::set_value(const timing::time& value, bool unclamped)
{
    set_value(double(value.total_frames()), unclamped);
}

void slider_ltc::update_text()
{
    time_value_.set_frames(slider_ltc_detail::whole_frames(value_));
    value_text_ = time_value_.to_string();
}

// --- Events ------------------------------------------------------------------------------------------------

event slider_ltc::value_event_base(double frames) const
{
    event result = slider_common::value_changed_event(*this);
    result.d_value = frames;
    return result;
}

void slider_ltc::send_value_event(bool need_remote_update, bool b_value)
{
    slider_common::send_value(*this, value_event_base(value_), need_remote_update, b_value);
}

void slider_ltc::send_undoable_value_event(bool need_remote_update, bool b_value, const event& undo, const event& redo)
{
    slider_common::send_value(*this, value_event_base(value_), need_remote_update, b_value, &undo, &redo);
}

void slider_ltc::process_event(const event& value)
{
    if (value.id != id_ || value.event_type != event_value_changed)
        return;
    value_ = value.d_value;
    update_text();
}

// --- Typed entry -------------------------------------------------------------------------------------------

bool slider_ltc::open_value_editor()
{
    if (!VESK_ASSERT(edit_enable_ == false && !value_editor_w_, "edit_enable_ == false && value_editor_w_ == 0"))
        return false;
    edit_enable_ = true;
    slider_common::open_line_editor(*this, value_editor_w_, time_value_.to_string(), text_timecode,
                                    [this](const event& value) { on_value_editor_event(value); });
    old_value_ = value_;
    return true;
}

void slider_ltc::on_value_editor_event(const event& value)
{
    if (value.event_type != event_rename && value.event_type != event_hide)
        return;
    slider_common::close_editor(value_editor_w_);
    slider_common::refocus(*this);
    if (value.event_type == event_rename) {
        timing::time typed = time_value_;
        // A text that does not read as timecode is refused (time::from_string reports it): the value stays.
        if (!timing::time::from_string(value.s_value, typed)) {
            log_warning << log_module("vglui") << "timecode slider \"" << label_ << "\": \"" << value.s_value
                        << "\" is not a timecode; the value stays " << value_text_ << ". Type HH:MM:SS:FF."
                        << log_end();
        } else {
            if (!edit_enable_)
                old_value_ = value_;
            value_ = double(typed.total_frames());
            if (!unclamped_entry)
                clamp_value();
            update_text();
            const bool changed = value_ != old_value_;
            if (undoable && changed)
                send_undoable_value_event(true, true, value_event_base(old_value_), value_event_base(value_));
            else
                send_value_event(true, changed);
            old_value_ = value_;
        }
    }
    edit_enable_ = false;
}

bool slider_ltc::key_event(int32_t key, vglui::key_state key_state)
{
    if (item::key_event(key, key_state))
        return true;
    if (slider_common::opens_value_editor(key, key_state, editable))
        open_value_editor();
    return false;
}

// --- Mouse -------------------------------------------------------------------------------------------------

bool slider_ltc::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.button != mouse_button::left)
        return false;
    system::cursor_manager* cursors = system::cursor_manager::instance();
    auto put_pointer_at = [this](point ui) { slider_common::put_pointer_at(*this, ui); };
    const int32_t width = size_.x;
    const double span = max_value_ - min_value_;
    switch (mouse.state) {
    case mouse_state::press:
        cursors->hide_cursor();
        gesture_.press_origin = {mouse.position.x - mouse.local_position.x, mouse.position.y};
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
        // Only the slider that saw the press finishes a gesture.
        if (!gesture_.pressed)
            return false;
        if (gesture_.moved) {
            const int32_t offset = slider_common::pointer_offset(value_, min_value_, span, width);
            put_pointer_at({gesture_.press_origin.x + offset, gesture_.press_origin.y});
        }
        cursors->show_cursor();
        if (undoable && value_ != old_value_)
            send_undoable_value_event(true, false, value_event_base(old_value_), value_event_base(value_));
        else
            send_value_event(true, false);
        old_value_ = value_;
        gesture_.finish();
        break;
    case mouse_state::drag: {
        if (!gesture_.pressed)
            return false;
        const double d = double(mouse.position.x - mouse.press_position.x);
        if (d == 0.0)
            return true;
        const double scale = mouse.shift ? 10.0 * double(width) : double(width);
        // A slider without pixels has no scale: the value stays.
        if (width > 0)
            value_ += span * d / scale;
        clamp_value();
        send_value_event(false, !gesture_.moved);
        put_pointer_at(mouse.press_position);
        gesture_.moved = true;
        break;
    }
    default: return false;
    }
    update_text();
    return true;
}

// --- Drawing -----------------------------------------------------------------------------------------------

void slider_ltc::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    const float x = float(origin.x);
    const float y = float(origin.y);
    const int32_t w = size_.x;
    const int32_t h = size_.y;
    const int32_t fill = slider_common::fill_pixels(value_, min_value_, max_value_, w - 2);
    shapes_[0] = {x, y, float(w), float(h)};
    shapes_[1] = {x + 1, y + 1, float(w - 2), float(h - 2)};
    shapes_[2] = {x + 1, y + 1, float(fill), float(h - 2)};
}

void slider_ltc::on_draw(point origin, float alpha)
{
    gl::engine* engine = gl::engine::instance();
    engine->push_debug_group("slider_ltc::on_draw()");
    item_host& h = host();
    using slider_common::fill;
    const float c = (mouse_over_ ? 0.45f : 0.35f) + (gesture_.pressed ? 0.1f : 0.0f);
    h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
    fill(shapes_[0]);
    h.set_color({1, 1, 1, 1}, 4, alpha, c);
    fill(shapes_[1]);
    h.set_color(h.color_factors(0), 4, alpha, c + 0.2f);
    fill(shapes_[2]);
    // The timecode is drawn whatever show_value says.
    const std::string& text = edit_enable_ ? edit_text_ : value_text_;
    const int32_t tw = text_width(value_text_);
    const int32_t th = font_height();
    h.draw_text(label_image_, origin.x + size_.x / 2 - tw / 2, origin.y + size_.y / 2 + th / 2, text, alpha, font_,
                zoomable_);
    engine->pop_debug_group();
}

// --- Text form ---------------------------------------------------------------------------------------------

std::ostream& slider_ltc::save(std::ostream& out) const
{
    out << "<slider_ltc>\n<slider_ltc_item> ";
    item::save(out);
    out << " </slider_ltc_item> <value> " << value_ << " </value> <min_value> " << min_value_
        << " </min_value> <max_value> " << max_value_ << " </max_value> <show_value> " << (show_value_ ? 1 : 0)
        << " </show_value> <editable> " << (editable ? 1 : 0) << " </editable> </slider_ltc>\n";
    return out;
}

std::istream& slider_ltc::load(std::istream& in)
{
    if (!slider_common::open_element(in, "<slider_ltc>"))
        return in;
    auto close = [&in](const char* tag) { xml_text::expect_close(in, tag, __FILE__, __LINE__); };
    auto read_flag = [&in](bool& flag) { slider_common::read_flag(in, flag); };
    std::string token;
    while (in && token != "</slider_ltc>") {
        if (!(in >> token))
            break;
        if (token == "<slider_ltc_item>") {
            std::string open;
            if (in >> open && open == "<item>")
                read_item_body(in);
            close("</slider_ltc_item>");
        } else if (token == "<value>") {
            in >> value_;
            close("</value>");
        } else if (token == "<min_value>") {
            in >> min_value_;
            close("</min_value>");
        } else if (token == "<max_value>") {
            in >> max_value_;
            close("</max_value>");
        } else if (token == "<show_value>") {
            read_flag(show_value_);
            close("</show_value>");
        } else if (token == "<editable>") {
            read_flag(editable);
            close("</editable>");
        }
    }
    xml_text::check_close(token, "</slider_ltc>", __FILE__, __LINE__);
    update_text();
    return in;
}

} // namespace vesk::vglui
