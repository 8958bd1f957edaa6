#include "vesk/gl/ui/vglui/slider.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"
#include "vesk/gl/ui/vglui/slider_common.h"
#include "vesk/system/os_cursor_manager.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::vglui {

namespace slider_detail {

const bool registered = [] {
    slider::register_tags();
    return true;
}();

// Reads the closing tag after a value and reports it when it differs.
bool close(std::istream& in, const char* tag, int line)
{
    return xml_text::expect_close(in, tag, __FILE__, line);
}

} // namespace slider_detail

void slider::register_tags()
{
    register_item_creator("<slider>", [] { return new slider("", invalid_id, 0.0, 0.0, 1.0); });
}

slider::slider(std::string name, int32_t id, double value, double min_value, double max_value)
    : item(std::move(name), id), value_(value), default_value_(value), min_value_(min_value), max_value_(max_value)
{
    alignment_ = {1, 0};
    update_text();
    apply_style(style_standard);
}

slider::slider(const slider& other)
    : item(other), value_text_(other.value_text_), old_value_(other.old_value_), value_(other.value_),
      default_value_(other.default_value_), min_value_(other.min_value_), max_value_(other.max_value_),
      slider_precision_(other.slider_precision_), slider_edit_precision_(other.slider_edit_precision_),
      vertical_(other.vertical_), show_value_(other.show_value_), editable_(other.editable_),
      pressed_part_(other.pressed_part_), hover_part_(other.hover_part_), unclamped_entry_(other.unclamped_entry_),
      undoable_(other.undoable_), alert_(other.alert_), parts_(other.parts_)
{
}

slider::~slider() = default;

// --- Value and text ----------------------------------------------------------------------------------------

void slider::set_value(double value, bool unclamped)
{
    if (value == value_)
        return;
    value_ = value;
    if (!unclamped)
        clamp_value();
    update_text();
}

void slider::clamp_value()
{
    if (value_ >= max_value_)
        value_ = max_value_;
    else if (value_ <= min_value_)
        value_ = min_value_;
}

void slider::set_precision(int32_t decimals)
{
    slider_precision_ = decimals;
    update_text();
}

void slider::set_length(int32_t length)
{
    if (length > 0)
        size_.x = length;
}

void slider::apply_style(const int& style)
{
    style_ = style;
    int32_t width = 0;
    int32_t height = 0;
    if (const gl::texture_rectangle* picture = host().skin_texture(style, state_free)) {
        width = picture->width();
        height = picture->height();
    }
    if (style == style_standard) {
        width = size_.x;
        height = std::max(height, standard_thickness);
    }
    if (width <= 0 || height <= 0)
        height = size_.y;
    item::set_size(size_.x, height);
}

void slider::update_text()
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(std::max(0, slider_precision_)) << value_;
    value_text_ = display_label_.empty() ? text.str() : display_label_ + ": " + text.str();
}

void slider::set_label(const std::string& text)
{
    if (text == label_)
        return;
    item::set_label(text);
    update_text();
}

point slider::size() const
{
    return vertical_ ? point(size_.y, size_.x) : size_;
}

std::string slider::tooltip() const
{
    if (style_ == style_widget_scroll)
        return {};
    auto number = [](double value) {
        std::ostringstream text;
        text << std::setprecision(8) << value;
        return text.str();
    };
    std::string text =
        label_ + "\nvalue : " + number(value_) + "\nmin : " + number(min_value_) + "\nmax : " + number(max_value_);
    if (!tooltip_.empty())
        text += "\n" + tooltip_;
    return text;
}

// --- Events ------------------------------------------------------------------------------------------------

void slider::send_value_event(bool need_remote_update, bool b_value)
{
    event value = slider_common::value_changed_event(*this);
    value.d_value = value_;
    slider_common::send_value(*this, std::move(value), need_remote_update, b_value);
}

void slider::send_undoable_value_event(bool need_remote_update, bool b_value, const event& undo, const event& redo)
{
    event value = slider_common::value_changed_event(*this);
    value.d_value = value_;
    slider_common::send_value(*this, std::move(value), need_remote_update, b_value, &undo, &redo);
}

void slider::process_event(const event& value)
{
    if (value.id != id_ || value.event_type != event_value_changed || value.d_value == value_)
        return;
    value_ = value.d_value;
    update_text();
}

// --- Typed entry -------------------------------------------------------------------------------------------

bool slider::open_value_editor()
{
    if (!VESK_ASSERT(edit_enable_ == false && !value_editor_w_, "edit_enable_ == false && value_editor_w_ == 0"))
        return false;
    edit_enable_ = true;
    std::ostringstream start;
    start << std::fixed << std::setprecision(slider_edit_precision_ < 0 ? 6 : slider_edit_precision_) << value_;
    slider_common::open_line_editor(*this, value_editor_w_, start.str(), text_expression,
                                    [this](const event& value) { on_value_editor_event(value); });
    old_value_ = value_;
    return true;
}

void slider::on_value_editor_event(const event& value)
{
    if (value.event_type != event_rename && value.event_type != event_hide)
        return;
    slider_common::close_editor(value_editor_w_);
    slider_common::refocus(*this);
    if (value.event_type == event_rename) {
        // A text that does not read as a number is refused: committing 0 would make a live parameter jump.
        double typed = 0.0;
        if (!slider_common::read_number(value.s_value, typed)) {
            log_warning << log_module("vglui") << "slider \"" << label_ << "\": \"" << value.s_value
                        << "\" is not a number; the value stays " << value_text_
                        << ". Type a number (an expression is evaluated when it starts with one)." << log_end();
        } else {
            old_value_ = edit_enable_ ? old_value_ : value_;
            if (typed != value_) {
                value_ = typed;
                if (!unclamped_entry_)
                    clamp_value();
                update_text();
            }
            const bool changed = value_ != old_value_;
            if (undoable_ && changed) {
                event undo = slider_common::value_changed_event(*this);
                undo.d_value = old_value_;
                event redo(undo);
                redo.d_value = value_;
                send_undoable_value_event(true, true, undo, redo);
            } else {
                send_value_event(true, changed);
            }
            old_value_ = value_;
        }
    }
    edit_enable_ = false;
}

bool slider::key_event(int32_t key, vglui::key_state key_state)
{
    if (item::key_event(key, key_state))
        return true;
    if (slider_common::opens_value_editor(key, key_state, editable_))
        open_value_editor();
    return false;
}

// --- Mouse -------------------------------------------------------------------------------------------------

void slider::put_pointer_at(point ui) const
{
    slider_common::put_pointer_at(*this, ui);
}

bool slider::mouse_event(const vglui::mouse_event& mouse)
{
    bool result = false;
    const bool scroll_look = style_ == style_widget_scroll;
    const double span = max_value_ - min_value_;
    const int32_t length = size_.x;
    if (mouse.button == mouse_button::left) {
        switch (mouse.state) {
        case mouse_state::press:
            system::cursor_manager::instance()->hide_cursor();
            if (mouse.ctrl && mouse.alt) {
                value_ = default_value_;
                update_text();
                send_value_event(false, true);
            }
            gesture_.press_origin = vertical_ ? point(mouse.position.x, mouse.position.y - mouse.local_position.y)
                                              : point(mouse.position.x - mouse.local_position.x, mouse.position.y);
            old_value_ = value_;
            if (scroll_look) {
                pressed_part_ = scroll_part_at(mouse.local_position);
                switch (pressed_part_) {
                case part_first_arrow: value_ -= 0.05 * span; break;
                case part_track_before: value_ -= 0.1 * span; break;
                case part_second_arrow: value_ += 0.05 * span; break;
                case part_track_after: value_ += 0.1 * span; break;
                default: break;
                }
                clamp_value();
            }
            gesture_.start();
            result = true;
            break;
        case mouse_state::double_click:
            if (editable_) {
                open_value_editor();
                gesture_.finish();
                result = true;
            }
            break;
        case mouse_state::release:
            // Only the slider that saw the press finishes a gesture.
            if (!gesture_.pressed)
                break;
            if (gesture_.moved) {
                const int32_t offset = slider_common::pointer_offset(value_, min_value_, span, length);
                put_pointer_at(vertical_ ? point(gesture_.press_origin.x, gesture_.press_origin.y + offset)
                                         : point(gesture_.press_origin.x + offset, gesture_.press_origin.y));
            }
            system::cursor_manager::instance()->show_cursor();
            if (undoable_ && value_ != old_value_) {
                event undo = slider_common::value_changed_event(*this);
                undo.d_value = old_value_;
                event redo(undo);
                redo.d_value = value_;
                send_undoable_value_event(true, !gesture_.moved, undo, redo);
            } else {
                send_value_event(true, !gesture_.moved);
            }
            old_value_ = value_;
            gesture_.finish();
            pressed_part_ = part_none;
            result = true;
            break;
        case mouse_state::drag: {
            if (!gesture_.pressed)
                break;
            double d = vertical_ ? double(mouse.position.y - mouse.press_position.y)
                                 : double(mouse.position.x - mouse.press_position.x);
            if (d == 0.0)
                return true;
            if (mouse.shift)
                d /= mouse.ctrl ? 1000.0 : 10.0;
            const double scale = scroll_look ? scroll_drag_scale() : 1.0;
            // An empty track, or a scroll bar whose content stopped overflowing, has nothing to move.
            if (length > 0 && scale > 0.0)
                value_ += span * d / (double(length) * scale);
            if (!mouse.ctrl)
                clamp_value();
            send_value_event(false, !gesture_.moved);
            put_pointer_at(mouse.press_position);
            gesture_.moved = true;
            result = true;
            break;
        }
        default: break;
        }
        if (result)
            update_text();
    }
    if ((mouse.state == mouse_state::wheel_forward || mouse.state == mouse_state::wheel_backward) &&
        accept_scroll_event_) {
        const double step = (mouse.shift ? 0.01 : 0.05) * span;
        const bool forward = mouse.state == mouse_state::wheel_forward;
        value_ += (forward != vertical_) ? step : -step;
        if (value_ > max_value_)
            value_ = max_value_;
        else if (value_ < min_value_)
            value_ = min_value_;
        send_value_event(false, false);
        update_text();
        result = true;
    }
    return result;
}

void slider::mouse_enter(point local)
{
    item::mouse_enter(local);
    if (style_ == style_widget_scroll)
        hover_part_ = scroll_part_at(local);
}

void slider::mouse_leave()
{
    item::mouse_leave();
    hover_part_ = part_none;
}

// --- Scroll-bar look ---------------------------------------------------------------------------------------

bool slider::hidden_share(double& share) const
{
    const point content = parent_->content_size();
    const point extent = parent_->item::size();
    const bool shown = vertical_ ? parent_->vertical_bar_shown() : parent_->horizontal_bar_shown();
    const int32_t c = vertical_ ? content.y : content.x;
    const int32_t v = vertical_ ? extent.y : extent.x;
    if (!shown || c <= 0)
        return false;
    share = double(c - v) / double(c);
    return true;
}

double slider::visible_fraction() const
{
    if (!parent_)
        return 0.2;
    double hidden = 0.0;
    return hidden_share(hidden) ? 1.0 - hidden : 1.0;
}

double slider::scroll_drag_scale() const
{
    if (!parent_)
        return 1.0;
    double hidden = 0.0;
    return hidden_share(hidden) ? hidden : 0.0;
}

void slider::handle_extent(int32_t& start, int32_t& extent) const
{
    const int32_t thick = size_.y;
    const int32_t track = size_.x - 2 * thick - 10;
    const double visible = visible_fraction();
    start = static_cast<int32_t>((1.0 - visible) * value_ * track) + thick + 5;
    extent = static_cast<int32_t>(visible * track);
}

int32_t slider::scroll_part_at(point local) const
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

// --- Drawing -----------------------------------------------------------------------------------------------

void slider::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    parts_.clear();
    const float x = float(origin.x);
    const float y = float(origin.y);
    const int32_t length = size_.x;
    const int32_t thick = size_.y;
    if (style_ == style_standard || style_ == style_button_clip) {
        const int32_t fill = slider_common::fill_pixels(value_, min_value_, max_value_, length - 2);
        parts_.push_back({0, x, y, float(length), float(thick)});
        parts_.push_back({1, x + 1, y + 1, float(length - 2), float(thick - 2)});
        parts_.push_back({2, x + 1, y + 1, float(fill), float(thick - 2)});
        if (style_ == style_button_clip)
            parts_.push_back({5, x + float(length - 2), y, 2.0f, float(thick)});
    } else if (style_ == style_widget_scroll) {
        const int32_t arrow = thick + 5;
        int32_t start = 0;
        int32_t extent = 0;
        handle_extent(start, extent);
        parts_.push_back({0, x, y, float(length), float(thick)});
        parts_.push_back({1, x, y, float(arrow), float(thick)});
        parts_.push_back({2, x + float(arrow), y, 1.0f, float(thick)});
        parts_.push_back({3, x + float(start), y, float(std::max(0, extent)), float(thick)});
        parts_.push_back({2, x + float(length - arrow), y, 1.0f, float(thick)});
        parts_.push_back({4, x + float(length - arrow), y, float(arrow), float(thick)});
    }
}

void slider::draw_part(int32_t part) const
{
    for (const part_rect& r : parts_)
        if (r.part == part)
            slider_common::fill(r.x, r.y, r.width, r.height);
}

void slider::draw_text_line(point origin, float alpha, bool left_aligned)
{
    if (!show_value_ || edit_enable_)
        return;
    const int32_t length = size_.x;
    const int32_t thick = size_.y;
    const int32_t tw = text_width(value_text_);
    const int32_t th = font_height();
    int32_t x = origin.x + 4;
    if (!left_aligned && alignment_.x == 0)
        x = origin.x + (length - tw) / 2;
    else if (!left_aligned && alignment_.x == 2)
        x = origin.x + length - tw;
    const int32_t y = origin.y + thick / 2 + th / 2;
    host().draw_text(label_image_, x, y, value_text_, alpha, font_, zoomable_);
}

void slider::on_draw(point origin, float alpha)
{
    if (style_ != style_standard && style_ != style_button_clip && style_ != style_widget_scroll)
        return;
    gl::engine* engine = gl::engine::instance();
    engine->push_debug_group("slider::on_draw()");
    if (vertical_) {
        glPushMatrix();
        glTranslatef(float(origin.x + size_.y), float(origin.y), 0.0f);
        glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
        glTranslatef(float(-origin.x), float(-origin.y), 0.0f);
    }
    item_host& h = host();
    if (style_ == style_standard) {
        const float g = (mouse_over_ ? 1.1f : 1.0f) + (gesture_.pressed ? 0.1f : 0.0f);
        h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
        draw_part(0);
        h.set_color({0.1176, 0.1176, 0.1176, 1}, 4, alpha, g);
        draw_part(1);
        h.set_color({0.32, 0.32, 0.32, 1}, 4, alpha, g);
        draw_part(2);
        draw_text_line(origin, alpha, false);
    } else if (style_ == style_button_clip) {
        const float g = (mouse_over_ ? 0.45f : 0.35f) + (gesture_.pressed ? 0.1f : 0.0f);
        h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
        draw_part(0);
        h.set_color({1, 1, 1, 1}, 4, alpha, g);
        draw_part(1);
        h.set_color(h.color_factors(0), 4, alpha, g + 0.2f);
        draw_part(2);
        if (alert_) {
            h.set_color({0.9, 0, 0, 1}, 4, alpha, 1.0f);
            draw_part(5);
        }
        draw_text_line(origin, alpha, true);
    } else {
        const rgba base = {0.1764, 0.1764, 0.1764, 1};
        const rgba handle = {0.4, 0.4, 0.4, 1};
        const rgba hover = {0.55, 0.55, 0.55, 1};
        const rgba pressed_colour = {0.5372, 0.2313, 0.2313, 1};
        const float a = 4.0f * alpha;
        // Parts of the geometry and the hit-test part whose press and hover they show.
        auto look = [&](int32_t hit_part, const rgba& normal) -> const rgba& {
            if (pressed_part_ == hit_part && (hit_part != part_handle || gesture_.pressed))
                return pressed_colour;
            if (hover_part_ == hit_part)
                return hover;
            return normal;
        };
        h.set_color(base, 4, a, 1.0f);
        draw_part(0);
        h.set_color(look(part_first_arrow, base), 4, a, 1.0f);
        draw_part(1);
        h.set_color(handle, 4, a, 1.0f);
        draw_part(2);
        h.set_color(look(part_handle, handle), 4, a, 1.0f);
        draw_part(3);
        h.set_color(look(part_second_arrow, base), 4, a, 1.0f);
        draw_part(4);
    }
    if (vertical_)
        glPopMatrix();
    engine->pop_debug_group();
}

// --- Text form ---------------------------------------------------------------------------------------------

std::ostream& slider::save(std::ostream& out) const
{
    out << "<slider>\n<slider_item> ";
    item::save(out);
    out << " </slider_item> <value> " << value_ << " </value> <min_value> " << min_value_
        << " </min_value> <max_value> " << max_value_ << " </max_value> <slider_precision> " << slider_precision_
        << " </slider_precision> <slider_edit_precision> " << slider_edit_precision_
        << " </slider_edit_precision> <vertical> " << (vertical_ ? 1 : 0) << " </vertical> <show_value> "
        << (show_value_ ? 1 : 0) << " </show_value> <editable> " << (editable_ ? 1 : 0) << " </editable> </slider>\n";
    return out;
}

std::istream& slider::load(std::istream& in)
{
    using slider_detail::close;
    if (!slider_common::open_element(in, "<slider>"))
        return in;
    auto read_flag = [&in](bool& flag) { slider_common::read_flag(in, flag); };
    std::string token;
    while (in && token != "</slider>") {
        if (!(in >> token))
            break;
        if (token == "<slider_item>") {
            std::string open;
            if (in >> open && open == "<item>")
                read_item_body(in);
            close(in, "</slider_item>", __LINE__);
        } else if (token == "<value>") {
            in >> value_;
            close(in, "</value>", __LINE__);
        } else if (token == "<min_value>") {
            in >> min_value_;
            close(in, "</min_value>", __LINE__);
        } else if (token == "<max_value>") {
            in >> max_value_;
            close(in, "</max_value>", __LINE__);
        } else if (token == "<slider_precision>") {
            in >> slider_precision_;
            close(in, "</slider_precision>", __LINE__);
        } else if (token == "<slider_edit_precision>") {
            in >> slider_edit_precision_;
            close(in, "</slider_edit_precision>", __LINE__);
        } else if (token == "<vertical>") {
            read_flag(vertical_);
            close(in, "</vertical>", __LINE__);
        } else if (token == "<show_value>") {
            read_flag(show_value_);
            close(in, "</show_value>", __LINE__);
        } else if (token == "<editable>") {
            read_flag(editable_);
            close(in, "</editable>", __LINE__);
        }
    }
    xml_text::check_close(token, "</slider>", __FILE__, __LINE__);
    update_text();
    return in;
}

} // namespace vesk::vglui
