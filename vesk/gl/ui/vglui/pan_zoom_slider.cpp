#include "vesk/gl/ui/vglui/pan_zoom_slider.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/slider_common.h"
#include "vesk/system/os_cursor_manager.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace pan_zoom_slider_detail {

constexpr int32_t cursor_size_we = 32644;

const bool registered = [] {
    pan_zoom_slider::register_tags();
    return true;
}();

} // namespace pan_zoom_slider_detail

void pan_zoom_slider::register_tags()
{
    register_item_creator("<pan_zoom_slider>", [] { return new pan_zoom_slider(invalid_id, 0.0, 1.0, 0.0, 1.0); });
}

pan_zoom_slider::pan_zoom_slider(int32_t id, double low, double high, double min_value, double max_value)
    : item("", id), low_value_(low), high_value_(high), min_value_(min_value), max_value_(max_value)
{
    accept_scroll_event_ = true;
    repair_window();
    set_size(120, 10);
}

// --- Window ------------------------------------------------------------------------------------------------

void pan_zoom_slider::repair_window()
{
    const double low = std::max(low_value_, min_value_);
    const double high = std::min(high_value_, max_value_);
    if (std::isfinite(low) && std::isfinite(high) && low < high) {
        low_value_ = low;
        high_value_ = high;
        return;
    }
    log_warning << log_module("vglui") << "pan-zoom slider " << id_ << ": the window " << low_value_ << " to "
                << high_value_ << " is not a window inside " << min_value_ << " to " << max_value_
                << "; the whole range is shown instead." << log_end();
    low_value_ = min_value_;
    high_value_ = max_value_;
}

bool pan_zoom_slider::accept_window(double low, double high, const char* operation)
{
    // An empty or reversed window would break every mapping of the owner's time line: keep the old one.
    if (!VESK_ASSERT(low < high, "low_value_ < high_value_")) {
        log_error << log_module("vglui") << "pan-zoom slider " << id_ << ": " << operation << " refused the window "
                  << low << " to " << high << "; the window stays " << low_value_ << " to " << high_value_
                  << ". Give a start below the end, inside " << min_value_ << " to " << max_value_ << "." << log_end();
        return false;
    }
    low_value_ = low;
    high_value_ = high;
    return true;
}

bool pan_zoom_slider::set_range(double low, double high)
{
    return accept_window(std::max(low, min_value_), std::min(high, max_value_), "set_range");
}

bool pan_zoom_slider::set_low_value(double value)
{
    return accept_window(std::max(value, min_value_), high_value_, "set_low_value");
}

bool pan_zoom_slider::set_high_value(double value)
{
    return accept_window(low_value_, std::min(value, max_value_), "set_high_value");
}

void pan_zoom_slider::scroll_to_marker(double fraction)
{
    const double width = high_value_ - low_value_;
    double d = marker_value - (low_value_ + fraction * width);
    if (low_value_ + d < min_value_)
        d = min_value_ - low_value_;
    else if (high_value_ + d > max_value_)
        d = max_value_ - high_value_;
    low_value_ += d;
    high_value_ += d;
}

void pan_zoom_slider::auto_follow()
{
    scroll_to_marker(0.2);
    send_auto_value_event(true);
}

void pan_zoom_slider::send_window_event(int32_t kind, bool need_remote_update)
{
    event value;
    value.type = type();
    value.id = id_;
    value.event_type = kind;
    value.a_data = low_value_;
    value.b_data = high_value_;
    value.need_remote_update = need_remote_update;
    send_event(std::move(value));
}

void pan_zoom_slider::send_value_event(bool need_remote_update)
{
    send_window_event(event_value_changed, need_remote_update);
}

void pan_zoom_slider::send_auto_value_event(bool need_remote_update)
{
    send_window_event(event_auto_value, need_remote_update);
}

void pan_zoom_slider::process_event(const event& value)
{
    if (value.id != id_)
        return;
    if (value.event_type == event_value_changed)
        accept_window(std::max(value.a_data, min_value_), std::min(value.b_data, max_value_), "an incoming event");
    else if (value.event_type == event_auto_value)
        scroll_to_marker(0.2);
}

// --- Pixels and hover --------------------------------------------------------------------------------------

int32_t pan_zoom_slider::offset_of(double value) const
{
    const double span = max_value_ - min_value_;
    const int32_t pixels = track();
    if (!(span > 0.0) || pixels <= 0 || !std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp((value - min_value_) / span * double(pixels), -1e9, 1e9));
}

bool pan_zoom_slider::on_low_knob(int32_t x) const
{
    const int32_t p = offset_of(low_value_);
    return x >= p + 1 && x <= knob_size_ + p;
}

bool pan_zoom_slider::on_high_knob(int32_t x) const
{
    const int32_t p = offset_of(high_value_);
    return x >= knob_size_ + p && x <= 2 * knob_size_ + p - 1;
}

void pan_zoom_slider::mouse_enter(point local)
{
    item::mouse_enter(local);
    const int32_t g = local.x;
    if (on_low_knob(g))
        hover_part_ = lock_zoom ? hover_window : hover_low_knob;
    else if (on_high_knob(g))
        hover_part_ = lock_zoom ? hover_window : hover_high_knob;
    else if (knob_size_ + offset_of(low_value_) < g && g < knob_size_ + offset_of(high_value_))
        hover_part_ = hover_window;
    else
        hover_part_ = hover_track;
    const bool resize = hover_part_ == hover_low_knob || hover_part_ == hover_high_knob;
    host().set_cursor(resize ? pan_zoom_slider_detail::cursor_size_we : cursor_arrow);
}

void pan_zoom_slider::mouse_leave()
{
    item::mouse_leave();
    hover_part_ = hover_none;
    host().set_cursor(cursor_arrow);
}

// --- Mouse -------------------------------------------------------------------------------------------------

bool pan_zoom_slider::mouse_event(const vglui::mouse_event& mouse)
{
    system::cursor_manager* cursors = system::cursor_manager::instance();
    auto put_pointer_at = [this](point ui) { slider_common::put_pointer_at(*this, ui); };
    const double range = max_value_ - min_value_;
    const int32_t pixels = track();
    // Without a range or a track there is no mapping between pixels and values.
    const bool mapped = range > 0.0 && pixels > 0;
    switch (mouse.state) {
    case mouse_state::press: {
        const int32_t g = mouse.local_position.x;
        drag_low_ = drag_high_ = drag_window_ = false;
        if (on_low_knob(g))
            drag_low_ = true;
        else if (on_high_knob(g))
            drag_high_ = true;
        else
            drag_window_ = true;
        if (lock_zoom)
            drag_low_ = drag_high_ = false;
        cursors->hide_cursor();
        press_origin_ = mouse.position;
        pressed_ = true;
        accumulated_shift_ = 0.0;
        return true;
    }
    case mouse_state::drag: {
        if (!pressed_)
            return false;
        const double d = double(mouse.position.x - mouse.press_position.x);
        if (d == 0.0)
            return true;
        double o = 0.0;
        if (mapped)
            o = range * d / (mouse.shift ? double(pixels) * 100.0 : double(pixels));
        if (drag_low_) {
            if (low_value_ + o < min_value_)
                o = min_value_ - low_value_;
            else if (low_value_ + o >= high_value_ - min_window)
                o = (high_value_ - min_window) - low_value_;
            low_value_ += o;
        } else if (drag_high_) {
            if (high_value_ + o > max_value_)
                o = max_value_ - high_value_;
            else if (high_value_ + o <= low_value_ + min_window)
                o = (low_value_ + min_window) - high_value_;
            high_value_ += o;
        } else if (drag_window_) {
            if (low_value_ + o < min_value_)
                o = min_value_ - low_value_;
            else if (high_value_ + o > max_value_)
                o = max_value_ - high_value_;
            low_value_ += o;
            high_value_ += o;
        } else {
            o = 0.0;
        }
        send_value_event(false);
        put_pointer_at(mouse.press_position);
        accumulated_shift_ += o;
        return true;
    }
    case mouse_state::release: {
        // Only the slider that saw the press finishes a gesture.
        if (!pressed_)
            return false;
        if (accumulated_shift_ != 0.0 && mapped) {
            const int32_t left = global_position().x;
            const double shift_pixels = std::clamp(accumulated_shift_ / range * double(pixels), -1e9, 1e9);
            const int32_t x = std::clamp(press_origin_.x + static_cast<int32_t>(shift_pixels), left, left + size_.x);
            put_pointer_at({x, press_origin_.y});
        }
        drag_low_ = drag_high_ = drag_window_ = false;
        cursors->show_cursor();
        accumulated_shift_ = 0.0;
        pressed_ = false;
        send_value_event(true);
        return true;
    }
    case mouse_state::double_click:
        scroll_to_marker(0.2);
        send_auto_value_event(true);
        return true;
    case mouse_state::wheel_forward:
    case mouse_state::wheel_backward: {
        if (!accept_scroll_event_)
            return false;
        const double width = high_value_ - low_value_;
        if (mouse.state == mouse_state::wheel_forward) {
            double s = 0.125 * width * range;
            if (mouse.shift)
                s /= 10.0;
            if ((high_value_ - s) - (low_value_ + s) < min_window)
                s = (width - min_window) * 0.5;
            low_value_ += s;
            high_value_ -= s;
        } else {
            double s = width / 5.0 * range;
            if (mouse.shift)
                s /= 10.0;
            low_value_ = std::max(low_value_ - s, min_value_);
            high_value_ = std::min(high_value_ + s, max_value_);
        }
        if (mapped) {
            const double t = min_value_ + double(mouse.local_position.x - knob_size_) / double(pixels) * range;
            double o = t - (low_value_ + (high_value_ - low_value_) * 0.5);
            if (low_value_ + o < min_value_)
                o = min_value_ - low_value_;
            else if (high_value_ + o > max_value_)
                o = max_value_ - high_value_;
            low_value_ += o;
            high_value_ += o;
        }
        send_value_event(true);
        return true;
    }
    default: return false;
    }
}

// --- Drawing -----------------------------------------------------------------------------------------------

void pan_zoom_slider::draw(point origin, float alpha)
{
    gl::engine* engine = gl::engine::instance();
    engine->push_debug_group("pan_zoom_slider::draw()");
    item_host& h = host();
    auto quad = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        slider_common::fill(float(x0), float(y0), float(x1 - x0), float(y1 - y0));
    };
    const int32_t x = origin.x;
    const int32_t y = origin.y;
    const int32_t w = size_.x;
    const int32_t hh = size_.y;
    const int32_t k = knob_size_;
    const float e = (mouse_over_ ? 0.2f : 0.0f) + (pressed_ ? 0.1f : 0.0f);
    h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
    quad(x, y, x + w, y + hh);
    const float f = hover_part_ == hover_track ? e + 0.2f : 0.2f;
    h.set_color({f, f, f, 1}, 4, alpha, f);
    quad(x + k, y + 1, x + w - k, y + hh - 1);
    int32_t t = offset_of(low_value_);
    int32_t m = offset_of(high_value_);
    int32_t o = offset_of(marker_value);
    if (!(double(track()) * (max_value_ - min_value_) > 0.0)) {
        t = 0;
        m = 0;
        o = -1;
    }
    const float u = hover_part_ == hover_window ? e + 0.3f : 0.3f;
    h.set_color(h.color_factors(0), 3, alpha, u);
    quad(x + k + t - 1, y + 1, x + k + m + 1, y + hh - 1);
    const float low_b = hover_part_ == hover_low_knob ? 1.0f + e : 1.0f;
    h.set_color({low_b, low_b, low_b, 1}, 4, alpha, low_b);
    quad(x + t + 1, y + 1, x + k + t - 1, y + hh - 1);
    const float high_b = hover_part_ == hover_high_knob ? 1.0f + e : 1.0f;
    h.set_color({high_b, high_b, high_b, 1}, 4, alpha, high_b);
    quad(x + k + m + 1, y + 1, x + 2 * k + m - 1, y + hh - 1);
    if (show_marker && o >= 0 && o <= track()) {
        h.set_color({1, 0, 0, 1}, 4, alpha, 1.0f);
        quad(x + k + o, y + 1, x + k + o + 1, y + hh - 1);
    }
    engine->pop_debug_group();
    last_drawn_frame_ = h.frame_count();
}

// --- Text form ---------------------------------------------------------------------------------------------

std::ostream& pan_zoom_slider::save(std::ostream& out) const
{
    out << "<pan_zoom_slider>\n<pan_zoom_slider_item> ";
    item::save(out);
    out << " </pan_zoom_slider_item> <low_value> " << low_value_ << " </low_value> <high_value> " << high_value_
        << " </high_value> <min_value> " << min_value_ << " </min_value> <max_value> " << max_value_
        << " </max_value> <knob_size> " << knob_size_ << " </knob_size> </pan_zoom_slider>\n";
    return out;
}

std::istream& pan_zoom_slider::load(std::istream& in)
{
    if (!slider_common::open_element(in, "<pan_zoom_slider>"))
        return in;
    std::string token;
    auto close = [&in](const char* tag) { xml_text::expect_close(in, tag, __FILE__, __LINE__); };
    while (in && token != "</pan_zoom_slider>") {
        if (!(in >> token))
            break;
        if (token == "<pan_zoom_slider_item>") {
            std::string open;
            if (in >> open && open == "<item>")
                read_item_body(in);
            close("</pan_zoom_slider_item>");
        } else if (token == "<low_value>") {
            in >> low_value_;
            close("</low_value>");
        } else if (token == "<high_value>") {
            in >> high_value_;
            close("</high_value>");
        } else if (token == "<min_value>") {
            in >> min_value_;
            close("</min_value>");
        } else if (token == "<max_value>") {
            in >> max_value_;
            close("</max_value>");
        } else if (token == "<knob_size>") {
            in >> knob_size_;
            close("</knob_size>");
        }
    }
    xml_text::check_close(token, "</pan_zoom_slider>", __FILE__, __LINE__);
    if (knob_size_ < 0)
        knob_size_ = 0;
    repair_window();
    return in;
}

} // namespace vesk::vglui
