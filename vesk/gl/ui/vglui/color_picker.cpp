#include "vesk/gl/ui/vglui/color_picker.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace color_picker_detail {
constexpr double undefined_hue = -1.0 / 360.0;
constexpr double half_pi = 1.570796327;
constexpr double pi = 3.141592654;
constexpr double two_pi = 6.283185307;

int32_t byte_of(double value)
{
    return static_cast<int32_t>(value * 255 + 0.5);
}

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

void vertex(double x, double y, const std::array<double, 3>& rgb, float alpha)
{
    glColor4d(rgb[0], rgb[1], rgb[2], alpha);
    glVertex2d(x, y);
}

// A horizontal gradient bar 10 high through the given colours, evenly spaced.
void gradient_bar(double x, double y, double length, const std::vector<std::array<double, 3>>& colours, float alpha)
{
    glBegin(GL_TRIANGLE_STRIP);
    for (size_t i = 0; i < colours.size(); ++i) {
        const double px = x + length * double(i) / double(colours.size() - 1);
        vertex(px, y, colours[i], alpha);
        vertex(px, y + 10, colours[i], alpha);
    }
    glEnd();
}

void caret(double x, double y, float alpha)
{
    glLineWidth(2);
    glColor4d(1, 1, 1, alpha);
    glBegin(GL_LINE_STRIP);
    glVertex2d(x - 3, y);
    glVertex2d(x, y - 3);
    glVertex2d(x + 3, y);
    glEnd();
    glLineWidth(1);
}

// Components read 0..1; an undefined hue (a grey) is stored just below 0 and reads 0, never "-0.003" nor
// "-0.000".
std::string read_out(const char* name, double value)
{
    value = std::max(0.0, value);
    char text[32];
    std::snprintf(text, sizeof text, "%s : %.3f", name, value);
    return text;
}

// Height the layout of width w needs: down to the palette's second row (extended) or the chevron (compact).
int32_t needed_height(int32_t w, bool extended)
{
    const int32_t rad = (w - 20) / 2;
    if (!extended)
        return 2 * rad + 70;
    return static_cast<int32_t>(std::ceil(2 * rad + 140 + 5 * (w - 70) / 6.0));
}

// Below this the bars and the palette have no room left.
constexpr int32_t smallest_layout_width = 80;
} // namespace color_picker_detail

hsv rgb_to_hsv(double r, double g, double b)
{
    using namespace color_picker_detail;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    hsv out{undefined_hue, 0.0, max};
    if (max <= 0.001)
        return out;
    out[1] = (max - min) / max;
    if (out[1] < 0.001)
        return out;
    const int32_t top = byte_of(max);
    double h;
    if (byte_of(r) == top)
        h = (g - b) / (max - min);
    else if (byte_of(g) == top)
        h = (b - r) / (max - min) + 2;
    else
        h = (r - g) / (max - min) + 4;
    h *= 60;
    if (h < 0)
        h += 360;
    if (h > 360)
        h -= 360;
    out[0] = h / 360;
    return out;
}

std::array<double, 3> hsv_to_rgb(double h, double s, double v)
{
    if (s < 0.001)
        return {v, v, v};
    double degrees = h * 360;
    if (static_cast<int32_t>(degrees + 0.5) == 360)
        degrees = 0;
    const int32_t d = static_cast<int32_t>(degrees) % 360;
    const double x = d / 60.0;
    const int32_t i = static_cast<int32_t>(x);
    const double f = x - i;
    const double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

color_picker::color_picker(std::string name, int32_t id) : item(std::move(name), id), hsv_(rgb_to_hsv(1, 1, 1))
{
    size_ = {140, 320};
}

rgba color_picker::palette_color(int32_t index)
{
    static constexpr rgba palette[12] = {
        {1, 0, 0, 1}, {1, 1, 0, 1},       {0, 1, 0, 1},       {0, 1, 1, 1},       {0, 0, 1, 1},       {1, 0, 1, 1},
        {0, 0, 0, 1}, {0.2, 0.2, 0.2, 1}, {0.4, 0.4, 0.4, 1}, {0.6, 0.6, 0.6, 1}, {0.8, 0.8, 0.8, 1}, {1, 1, 1, 1},
    };
    return index >= 0 && index < 12 ? palette[index] : rgba{0, 0, 0, 1};
}

void color_picker::set_color(const rgba& colour)
{
    // The alpha is clamped like the other components: a colour outside 0..1 would reach the target as is.
    for (size_t i = 0; i < 4; ++i)
        color_[i] = color_picker_detail::clamp01(colour[i]);
    hsv_ = rgb_to_hsv(color_[0], color_[1], color_[2]);
}

void color_picker::send_value_event()
{
    event value;
    value.type = type_color_picker;
    value.event_type = event_value_changed;
    value.id = c_id_;
    value.string_id = c_sid_;
    value.a_data = color_[0];
    value.b_data = color_[1];
    value.c_data = color_[2];
    send_event(std::move(value));
}

int32_t color_picker::layout_width() const
{
    using namespace color_picker_detail;
    int32_t w = width();
    while (w > smallest_layout_width && needed_height(w, is_extended_) > height())
        --w;
    return std::max(w, smallest_layout_width);
}

int32_t color_picker::part_at(point local) const
{
    const int32_t w = layout_width();
    const int32_t rad = (w - 20) / 2, half = w / 2, h0 = 2 * rad + 70, a = (w - 70) / 6;
    const int32_t mx = local.x - layout_left(), my = local.y;
    if (std::abs(mx - rad - 10) <= rad && std::abs(my - rad - 40) <= rad)
        return part_wheel;
    if (mx >= half - 8 && mx <= half + 8 && my >= 2 * rad + 62 && my <= 2 * rad + 70)
        return part_chevron;
    if (!is_extended_)
        return part_none;
    for (int32_t row = 0; row < 3; ++row) {
        const int32_t top = h0 + 30 * row;
        if (my < top || my > top + 13)
            continue;
        if (mx >= 10 && mx <= half - 10)
            return part_red + row;
        if (mx >= half + 10 && mx <= 2 * half - 10)
            return part_hue + row;
    }
    int32_t first = -1;
    if (my >= h0 + 60 + 3 * a && my <= h0 + 60 + 4 * a)
        first = part_palette;
    else if (my >= h0 + 70 + 4 * a && my <= h0 + 70 + 5 * a)
        first = part_palette + 6;
    if (first < 0)
        return part_none;
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t left = 10 + k * (a + 10);
        if (mx >= left && mx <= left + a)
            return first + k;
    }
    return part_none;
}

void color_picker::apply_part(point local)
{
    using namespace color_picker_detail;
    const int32_t w = layout_width();
    const int32_t rad = (w - 20) / 2;
    const double u = w * 0.5 - 20;
    const double mx = local.x - layout_left(), my = local.y;
    switch (grab_) {
    case part_wheel: {
        const double dx = mx - rad - 10, dy = my - rad - 40;
        const double d = std::sqrt(dx * dx + dy * dy);
        hsv_[1] = d <= rad ? d / rad : 1.0;
        double theta;
        if (dx != 0) {
            theta = std::atan(dy / dx) + half_pi;
            if (dx > 0)
                theta += pi;
        } else {
            theta = dy < 0 ? pi : 0;
        }
        hsv_[0] = theta / two_pi;
        const auto rgb = hsv_to_rgb(hsv_[0], hsv_[1], hsv_[2]);
        std::copy(rgb.begin(), rgb.end(), color_.begin());
        break;
    }
    case part_red:
    case part_green:
    case part_blue:
        color_[grab_ - part_red] = clamp01((mx - 10) / u);
        hsv_ = rgb_to_hsv(color_[0], color_[1], color_[2]);
        break;
    case part_hue:
    case part_saturation:
    case part_value: {
        hsv_[grab_ - part_hue] = clamp01(((mx - 30) - u) / u);
        const auto rgb = hsv_to_rgb(hsv_[0], hsv_[1], hsv_[2]);
        std::copy(rgb.begin(), rgb.end(), color_.begin());
        break;
    }
    default: break;
    }
}

bool color_picker::mouse_event(const vglui::mouse_event& mouse)
{
    const rgba before = color_;
    const point local = mouse.local_position;
    if (mouse.state == mouse_state::press) {
        grab_ = part_at(local);
    } else if (mouse.state == mouse_state::release) {
        if (grab_ == part_chevron && part_at(local) == part_chevron) {
            is_extended_ = !is_extended_;
            size_ = {140, is_extended_ ? 360 : 200};
            if (parent_)
                static_cast<item*>(parent_)->compute_size();
        } else if (grab_ >= part_palette && grab_ < part_palette + 12) {
            const int32_t w = layout_width();
            const int32_t h0 = 2 * ((w - 20) / 2) + 70;
            const double af = (w - 70) / 6.0;
            const double mx = local.x - layout_left(), my = local.y;
            int32_t under = -1;
            for (int32_t row = 0; row < 2; ++row) {
                const double top = row == 0 ? h0 + 60 + 3 * af : h0 + 70 + 4 * af;
                if (my < top || my > top + af)
                    continue;
                for (int32_t k = 0; k < 6; ++k) {
                    const double left = 10 + k * (af + 10);
                    if (mx >= left && mx <= left + af)
                        under = part_palette + row * 6 + k;
                }
            }
            if (under == grab_) {
                color_ = palette_color(grab_ - part_palette);
                hsv_ = rgb_to_hsv(color_[0], color_[1], color_[2]);
            }
        }
        grab_ = part_none;
    }
    apply_part(local);
    // Only a change is reported: a press, a release or a drag that leaves the colour as it was sends
    // nothing, so targets do not record a flood of identical values.
    if (color_ != before)
        report_change();
    return true;
}

void color_picker::report_change()
{
    if (c_id_ != invalid_id)
        send_value_event();
    if (lb_id_ == invalid_id)
        return;
    auto* ui = dynamic_cast<vglui_interface*>(&host());
    if (!ui)
        return;
    if (item* button = ui->get_item(lb_id_, lb_sid_, type_button)) {
        button->set_colors(color_, color_);
        button->set_auto_color(false);
    }
}

void color_picker::draw(point origin, float alpha)
{
    using namespace color_picker_detail;
    if (!visible_flag())
        return;
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    // Everything is drawn inside the picker's rectangle: the layout follows the width it can have there.
    const int32_t w = layout_width();
    const int32_t rad = (w - 20) / 2, h0 = 2 * rad + 70;
    const double u = w * 0.5 - 20, af = (w - 70) / 6.0;
    const double x = origin.x + layout_left(), y = origin.y;

    // Swatch with a white outline.
    h.set_color({color_[0], color_[1], color_[2], 1}, 4, alpha, 1.0f);
    engine->draw_filled_rectangle(float(x + 10), float(y + 10), float(w - 20), 20.0f);
    glColor4d(1, 1, 1, alpha);
    glBegin(GL_LINE_LOOP);
    glVertex2d(x + 10.5, y + 10.5);
    glVertex2d(x + w - 10.5, y + 10.5);
    glVertex2d(x + w - 10.5, y + 29.5);
    glVertex2d(x + 10.5, y + 29.5);
    glEnd();

    // Wheel: grey of the current value in the middle, full saturation on the rim.
    const double cx = x + rad + 10, cy = y + rad + 40;
    glBegin(GL_TRIANGLE_FAN);
    vertex(cx, cy, hsv_to_rgb(0, 0, hsv_[2]), alpha);
    for (int32_t degrees = 0; degrees < 360; degrees += 4) {
        const float theta = float(degrees) * float(pi) / 180.0f;
        vertex(cx - rad * std::sin(theta), cy + rad * std::cos(theta), hsv_to_rgb(degrees / 360.0, 1, hsv_[2]), alpha);
    }
    vertex(cx, cy + rad, hsv_to_rgb(0, 1, hsv_[2]), alpha);
    glEnd();

    // Marker at the hue and saturation.
    const double angle = two_pi * hsv_[0];
    const double mx = cx - hsv_[1] * rad * std::sin(angle), my = cy + hsv_[1] * rad * std::cos(angle);
    glLineWidth(2);
    glColor4d(0, 0, 0, 0.8 * alpha);
    glBegin(GL_LINE_LOOP);
    glVertex2d(mx - 2, my - 2);
    glVertex2d(mx + 2, my - 2);
    glVertex2d(mx + 2, my + 2);
    glVertex2d(mx - 2, my + 2);
    glEnd();
    glLineWidth(1);

    if (!is_extended_) {
        glLineWidth(2);
        glColor4d(1, 1, 1, alpha);
        glBegin(GL_LINE_STRIP);
        glVertex2d(x + w * 0.5 - 6, y + 2 * rad + 64);
        glVertex2d(x + w * 0.5, y + 2 * rad + 70);
        glVertex2d(x + w * 0.5 + 6, y + 2 * rad + 64);
        glEnd();
        glLineWidth(1);
        return;
    }

    const double r = color_[0], g = color_[1], b = color_[2];
    const double right = x + 30 + u;
    gradient_bar(x + 10, y + h0, u, {{0, g, b}, {1, g, b}}, alpha);
    gradient_bar(x + 10, y + h0 + 30, u, {{r, 0, b}, {r, 1, b}}, alpha);
    gradient_bar(x + 10, y + h0 + 60, u, {{r, g, 0}, {r, g, 1}}, alpha);
    gradient_bar(right, y + h0, u, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
                 alpha);
    gradient_bar(right, y + h0 + 30, u, {hsv_to_rgb(hsv_[0], 0, hsv_[2]), hsv_to_rgb(hsv_[0], 1, hsv_[2])}, alpha);
    gradient_bar(right, y + h0 + 60, u, {hsv_to_rgb(hsv_[0], hsv_[1], 0), hsv_to_rgb(hsv_[0], hsv_[1], 1)}, alpha);

    const char* names[6] = {"R", "G", "B", "H", "S", "V"};
    const double values[6] = {r, g, b, hsv_[0], hsv_[1], hsv_[2]};
    for (int32_t i = 0; i < 6; ++i) {
        const double left = i < 3 ? x + 10 : double(static_cast<int32_t>(right));
        const double top = y + h0 + 30 * (i % 3);
        caret(left + u * std::clamp(values[i], 0.0, 1.0), top + 13, alpha);
        h.draw_text(label_image_, static_cast<int32_t>(left), static_cast<int32_t>(top - 1),
                    read_out(names[i], values[i]), alpha, font_, zoomable_);
    }

    for (int32_t k = 0; k < 6; ++k) {
        const double left = x + 10 + k * (af + 10), top = y + h0 + 60 + 3 * af;
        for (int32_t row = 0; row < 2; ++row) {
            const rgba c = palette_color(row * 6 + k);
            h.set_color(c, 4, alpha, 1.0f);
            engine->draw_filled_rectangle(float(left), float(top + row * (10 + af)), float(af), float(af));
        }
    }
}

std::ostream& color_picker::save(std::ostream& out) const
{
    out << "<color_picker>\n<color_picker_item> ";
    item::save(out);
    out << " </color_picker_item> <c_id> " << c_id_ << " </c_id> ";
    xml_text::write_text(out, "c_sid", c_sid_);
    out << "<lb_id> " << lb_id_ << " </lb_id> ";
    xml_text::write_text(out, "lb_sid", lb_sid_);
    out << "<is_extended> " << (is_extended_ ? 1 : 0) << " </is_extended> </color_picker>\n";
    return out;
}

std::istream& color_picker::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<color_picker>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token && token != "</color_picker>") {
        if (token == "<color_picker_item>") {
            item::load(in);
            xml_text::expect_close(in, "</color_picker_item>", __FILE__, __LINE__);
        } else if (token == "<c_id>" || token == "<lb_id>") {
            int32_t value = invalid_id;
            if (in >> value)
                (token == "<c_id>" ? c_id_ : lb_id_) = value;
            xml_text::expect_close(in, token == "<c_id>" ? "</c_id>" : "</lb_id>", __FILE__, __LINE__);
        } else if (token == "<c_sid>") {
            xml_text::read_text(in, "c_sid", c_sid_);
        } else if (token == "<lb_sid>") {
            xml_text::read_text(in, "lb_sid", lb_sid_);
        }
        // Anything else (the form among it) is skipped: the form is not read back.
    }
    xml_text::check_close(token, "</color_picker>", __FILE__, __LINE__);
    return in;
}

void color_picker::register_tags()
{
    register_item_creator("<color_picker>", []() -> item* { return new color_picker("", invalid_id); });
}

} // namespace vesk::vglui
