#include "vesk/gl/ui/vglui/time_bar_widget.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace time_bar_detail {
int64_t rounding(int64_t v)
{
    if (v >= 30)
        return 15;
    if (v >= 10)
        return 5;
    if (v >= 2)
        return 2;
    return 1;
}

int64_t round_down(int64_t v)
{
    const int64_t m = rounding(v);
    return v / m * m;
}

timing::time from_frames(int64_t frames)
{
    timing::time value;
    value.set_frames(frames);
    return value;
}
} // namespace time_bar_detail

time_bar_widget::time_bar_widget(int32_t id) : item(std::string(), id)
{
    size_ = {120, 30};
}

time_bar_widget::division_step time_bar_widget::compute_division_step() const
{
    using namespace time_bar_detail;
    division_step step;
    const int64_t f = frame_count();
    const int32_t w = width();
    if (f <= 0 || w <= 0)
        return step;
    const timing::time t = from_frames(static_cast<int64_t>(double(f) * division_interval / w));
    timing::time rounded = t;
    if (t.hours() >= 1)
        rounded = timing::time::from_timecode(t.hours(), 0, 0, 0);
    else if (t.minutes() >= 1)
        rounded = timing::time::from_timecode(0, round_down(t.minutes()), 0, 0);
    else if (t.seconds() >= 1)
        rounded = timing::time::from_timecode(0, 0, round_down(t.seconds()), 0);
    else if (t.frames() >= 1)
        rounded = timing::time::from_timecode(0, 0, 0, round_down(t.frames()));
    step.frames = std::max<int64_t>(4, rounded.total_frames());
    step.pixels = double(w) * double(step.frames) / double(f);
    if (min_division_interval > step.pixels) {
        step.frames = std::max<int64_t>(2 * step.frames, 1);
        step.pixels = std::max(2 * step.pixels, 1.0);
    }
    return step;
}

void time_bar_widget::on_draw(point origin, float alpha)
{
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const int32_t w = width(), ht = height();
    const float x = float(origin.x), y = float(origin.y);
    h.set_color({0, 0, 0, 1}, 4, alpha, 1.0f);
    engine->draw_filled_rectangle(x, y, float(w), float(ht));
    // Without a length there is no scale: divisions, cursor and marker would divide by zero.
    if (!has_length())
        return;
    const int64_t f = frame_count();
    const float bottom = y + float(ht);
    const float major_top = bottom - float(ht / 3);

    const division_step step = compute_division_step();
    const double d = step.pixels;
    const int32_t parent_width = parent_ ? parent_->width() : 0;
    const int32_t left = position_.x;
    int64_t k0 = std::max<int64_t>(0, static_cast<int64_t>((-left - 100) / d));
    double offset = double(k0) * d;
    int64_t label_frames = k0 * step.frames;
    size_t index = 0;
    auto* fonts = font::font_manager::instance();
    // Divisions are drawn over the part of the bar its parent shows, and never past the bar's own end: a
    // bar narrower than its parent keeps to its rectangle.
    while (d > 0 && parent_width > left + offset - division_interval && offset < double(w)) {
        h.set_color({1, 1, 1, 1}, 4, alpha, 1.0f);
        const float xt = x + float(static_cast<int64_t>(offset));
        engine->draw_filled_rectangle(xt, major_top, 1.0f, float(ht / 3));
        const float quarter = float(d / 4);
        const float end = x + float(w) - 1.0f;
        for (int32_t minor = 1; minor <= 3; ++minor) {
            const float at = xt + float(minor) * quarter;
            const int32_t tall = minor == 2 ? ht / 4 : ht / 8;
            if (at <= end)
                engine->draw_filled_rectangle(at, bottom - float(tall), 1.0f, float(tall));
        }
        const std::string text = time_bar_detail::from_frames(label_frames).to_string();
        if (tick_labels_.size() < index + 1)
            tick_labels_.resize(index + 1);
        const int32_t text_width = fonts->get_text_width(text, font_);
        // A label is centred on its division but kept inside the bar, so the first and last ones read whole.
        const float label_left = std::clamp(xt - text_width / 2.0f, x, std::max(x, x + float(w - text_width)));
        h.draw_text(tick_labels_[index], static_cast<int32_t>(label_left), static_cast<int32_t>(major_top - 4), text,
                    alpha, font_, zoomable_);
        label_frames += step.frames;
        offset += d;
        ++index;
    }

    if (show_cursor) {
        const float c = x + float(double(w) * double(current_time.total_frames()) / double(f));
        const float q = float(ht / 4);
        h.set_color(cursor_color, 4, 0.8f * alpha, 1.0f);
        engine->draw_triangle(c, bottom, c + q, major_top, c - q, major_top);
    }

    reference_time_alpha += show_reference_time ? 0.1f : -0.1f;
    reference_time_alpha = std::min(reference_time_alpha, 1.0f);
    if (reference_time_alpha <= 0.0f) {
        reference_time_alpha = 0.0f;
        return;
    }
    const float ra = reference_time_alpha;
    const std::string text = reference_time.to_string();
    const float tw = float(fonts->get_text_width(text, font_));
    const float r = x + float(double(w) * double(reference_time.total_frames()) / double(f));
    h.set_color({0, 0, 0, 1}, 4, 0.8f * alpha * ra, 1.0f);
    engine->draw_filled_rectangle(r - 0.8f * tw, y, 1.6f * tw, 0.666f * float(ht));
    h.set_color({1, 0, 0, 1}, 4, alpha * ra, 1.0f);
    engine->draw_filled_rectangle(r, bottom - 0.125f * float(ht), 1.0f, 0.125f * float(ht));
    h.draw_text(label_image_, static_cast<int32_t>(r - tw / 2), static_cast<int32_t>(y + ht / 2.0f + 3), text,
                alpha * ra, font_, zoomable_);
}

bool time_bar_widget::mouse_event(const vglui::mouse_event& mouse)
{
    const int64_t f = frame_count();
    switch (mouse.state) {
    case mouse_state::press:
        drag_origin_ = current_time.total_frames();
        pressed_ = true;
        return true;
    case mouse_state::double_click:
        if (has_length()) {
            current_time =
                time_bar_detail::from_frames(static_cast<int64_t>(double(f) * mouse.local_position.x / width()));
            drag_origin_ = current_time.total_frames();
            raise_value_changed(true);
        }
        pressed_ = true;
        return true;
    case mouse_state::release:
        raise_value_changed(true);
        pressed_ = false;
        return true;
    case mouse_state::drag:
        if (!pressed_)
            return false;
        if (has_length()) {
            const int64_t moved =
                static_cast<int64_t>(double(f) * (mouse.position.x - mouse.press_position.x) / width());
            current_time = time_bar_detail::from_frames(std::clamp<int64_t>(moved + drag_origin_, 0, f));
            raise_value_changed(false);
        }
        return true;
    default: return false;
    }
}

void time_bar_widget::raise_value_changed(bool final)
{
    event value;
    value.type = type_time_bar;
    value.id = id_;
    value.event_type = event_value_changed;
    value.d_value = double(current_time.total_frames());
    value.need_remote_update = final;
    send_event(std::move(value));
}

void time_bar_widget::process_event(const event& value)
{
    if (value.id == id_ && value.event_type == event_value_changed)
        current_time = time_bar_detail::from_frames(static_cast<int64_t>(value.d_value));
}

std::ostream& time_bar_widget::save(std::ostream& out) const
{
    out << "<time_bar_widget>\n<time_bar_item> ";
    item::save(out);
    out << " </time_bar_item> <current_time> ";
    timing::write_time(out, current_time);
    out << " </current_time> <reference_time> ";
    timing::write_time(out, reference_time);
    out << " </reference_time> <max_time_frame> ";
    timing::write_time(out, max_time_frame);
    out << " </max_time_frame> <division_interval> " << division_interval << " </division_interval> "
        << "<min_division_interval> " << min_division_interval << " </min_division_interval> "
        << "<show_reference_time> " << (show_reference_time ? 1 : 0) << " </show_reference_time> "
        << "<reference_time_alpha> " << reference_time_alpha << " </reference_time_alpha> "
        << "</time_bar_widget>\n";
    return out;
}

std::istream& time_bar_widget::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<time_bar_widget>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    auto close = [&in](const char* tag) { xml_text::expect_close(in, tag, __FILE__, __LINE__); };
    while (in >> token && token != "</time_bar_widget>") {
        if (token == "<time_bar_item>") {
            item::load(in);
            close("</time_bar_item>");
        } else if (token == "<current_time>") {
            timing::read_time(in, current_time);
            close("</current_time>");
        } else if (token == "<reference_time>") {
            timing::read_time(in, reference_time);
            close("</reference_time>");
        } else if (token == "<max_time_frame>") {
            timing::read_time(in, max_time_frame);
            close("</max_time_frame>");
        } else if (token == "<division_interval>") {
            in >> division_interval;
            close("</division_interval>");
        } else if (token == "<min_division_interval>") {
            in >> min_division_interval;
            close("</min_division_interval>");
        } else if (token == "<show_reference_time>") {
            int32_t flag = 0;
            in >> flag;
            show_reference_time = flag != 0;
            close("</show_reference_time>");
        } else if (token == "<reference_time_alpha>") {
            in >> reference_time_alpha;
            close("</reference_time_alpha>");
        }
    }
    xml_text::check_close(token, "</time_bar_widget>", __FILE__, __LINE__);
    return in;
}

void time_bar_widget::register_tags()
{
    register_item_creator("<time_bar_widget>", []() -> item* { return new time_bar_widget(invalid_id); });
}

} // namespace vesk::vglui
