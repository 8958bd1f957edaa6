#include "vesk/gl/splines/curve_editor_interface.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/splines/curve_editor_widget.h"
#include "vesk/gl/splines/spline_functions.h"
#include "vesk/gl/splines/spline_text.h"
#include "vesk/system/atomic_file_writer.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>

namespace vesk::gl::splines {

namespace curve_editor_interface_detail {

void warn(const std::string& text)
{
    log_warning << log_module("gl.splines") << text << log_end();
}

// A point as the curve files make it.
control_point<2> file_point()
{
    control_point<2> point;
    point.ease_angle = std::numbers::pi;
    point.interpolation_type = interpolation_auto_bezier;
    return point;
}

struct read_point {
    control_point<2> point = file_point();
    bool has_ease_in = false;
    bool has_ease_out = false;
};

} // namespace curve_editor_interface_detail

curve_editor_interface::curve_editor_interface(const std::string& name) : name_(name) {}

curve_editor_interface::~curve_editor_interface()
{
    if (panel_link_)
        panel_link_->owner = nullptr;
    curves_.clear();
}

const std::shared_ptr<curve_editor_panel_link>& curve_editor_interface::panel_link()
{
    if (!panel_link_)
        panel_link_ = std::make_shared<curve_editor_panel_link>(curve_editor_panel_link{this});
    return panel_link_;
}

bool curve_editor_interface::has_curve(int32_t id) const
{
    return curves_.count(id) != 0;
}

curve_interface<2> curve_editor_interface::get_curve(int32_t id) const
{
    const auto found = curves_.find(id);
    if (found == curves_.end()) {
        curve_editor_interface_detail::warn("curve_editor_interface::get_curve : invalid curve id");
        return curve_interface<2>{};
    }
    return found->second.curve;
}

void curve_editor_interface::add_curve(const curve_entry& entry)
{
    using curve_editor_interface_detail::warn;
    if (entry.id == -1) {
        warn("curve_editor_interface::add_curve : invalid curve id");
        return;
    }
    if (has_curve(entry.id)) {
        warn("curve_editor_interface::add_curve : curve already added : " + entry.name);
        return;
    }
    curves_[entry.id] = entry;
    if (widget_ != nullptr) {
        current_curve_id_ = entry.id;
        widget_->curve_ = curves_[entry.id];
    }
}

void curve_editor_interface::select_curve(int32_t id)
{
    if (widget_ == nullptr || !has_curve(id))
        return;
    current_curve_id_ = id;
    widget_->curve_ = curves_[id];
}

curve_entry* curve_editor_interface::current_entry()
{
    const auto found = curves_.find(current_curve_id_);
    return found == curves_.end() ? nullptr : &found->second;
}

void curve_editor_interface::set_curve_enabled(bool enabled)
{
    if (curve_entry* entry = current_entry())
        entry->enabled = enabled;
    refresh_widget();
}

void curve_editor_interface::set_curve_color(const math::vector<4, double>& color)
{
    if (curve_entry* entry = current_entry())
        entry->color = color;
    refresh_widget();
}

void curve_editor_interface::set_curve_points(const std::vector<control_point<2>>& points)
{
    if (curve_entry* entry = current_entry()) {
        if (&entry->curve.control_points != &points)
            entry->curve.control_points = points;
    }
    refresh_widget();
}

void curve_editor_interface::set_view_range(double min_x, double max_x, double min_y, double max_y)
{
    min_x_ = min_x;
    max_x_ = max_x;
    min_y_ = min_y;
    max_y_ = max_y;
}

void curve_editor_interface::reset_curve(int32_t id)
{
    const auto found = curves_.find(id);
    if (found == curves_.end())
        return;
    curve_interface<2>& curve = found->second.curve;
    curve.control_points.clear();
    auto append = [&](const math::vector<2, double>& position, const math::vector<2, double>& in,
                      const math::vector<2, double>& out) {
        control_point<2> point = curve_editor_interface_detail::file_point();
        point.id = curve.next_free_id();
        point.position = position;
        point.ease_in = in;
        point.ease_out = out;
        curve.control_points.push_back(point);
        curve.selected_point = static_cast<int32_t>(curve.control_points.size()) - 1;
    };
    append({0, 0}, {0, 0}, {0.333333, 0.333333});
    append({1, 1}, {0.666666, 0.666666}, {1, 1});
}

void curve_editor_interface::refresh_widget()
{
    if (widget_ == nullptr)
        return;
    const auto found = curves_.find(current_curve_id_);
    if (found == curves_.end())
        return;
    widget_->curve_ = found->second;
    widget_->refresh();
}

bool curve_editor_interface::on_export(const std::string& path)
{
    std::string file_path = path;
    if (file_path.find(".crv") == std::string::npos)
        file_path += ".crv";
    // Written beside the target and renamed over it: a full disk or a crash mid-write leaves the curve file
    // that was there before, never half of the new one.
    system::atomic_file_writer writer(file_path);
    if (!writer.open()) {
        std::cout << "Error: \nunable to open curve file : " << file_path << " (" << writer.error() << ")\n"
                  << std::flush;
        return false;
    }
    std::ostringstream text;
    text << "<curve>\n"
         << "<type> xml </type>\n";
    const curve_interface<2> curve = get_curve(current_curve_id_);
    for (const control_point<2>& p : curve.control_points) {
        text << "\n<point>\n";
        text << "<position> " << p.position.x() << " " << p.position.y() << " </position>\n";
        text << "<ease_in> " << p.ease_in.x() << " " << p.ease_in.y() << " </ease_in>\n";
        text << "<ease_out> " << p.ease_out.x() << " " << p.ease_out.y() << " </ease_out>";
        text << "\n</point>\n";
    }
    text << "\n</curve>\n";
    const std::string content = text.str();
    std::fwrite(content.data(), 1, content.size(), writer.file());
    if (!writer.commit()) {
        std::cout << "Error: \nunable to write curve file : " << file_path << " (" << writer.error()
                  << "); the file that was there is unchanged\n"
                  << std::flush;
        return false;
    }
    return true;
}

bool curve_editor_interface::on_import(const std::string& path)
{
    using curve_editor_interface_detail::read_point;
    using curve_editor_interface_detail::warn;
    using spline_text::read_token;

    std::ifstream file(path);
    if (!file) {
        warn("curve_editor_interface::on_import : failted to open curve file");
        return false;
    }
    std::string token;
    if (!read_token(file, token) || token != "<curve>") {
        warn("curve_editor_interface::on_import : invalid curve file format");
        return false;
    }

    bool basic = false;
    bool ended = false;
    if (read_token(file, token)) {
        if (token == "<type>") {
            std::string kind;
            read_token(file, kind);
            basic = kind == "basic";
            read_token(file, token);
            VESK_ASSERT(token == "</type>");
        } else if (token == "</curve>") {
            ended = true;
        }
    }

    std::vector<read_point> points;
    bool handles_seen = false;
    double smallest_x = 2147483647.0, smallest_y = 2147483647.0;
    double largest_x = -2147483648.0, largest_y = -2147483648.0;
    std::string refusal;
    auto note_position = [&](const math::vector<2, double>& p) {
        smallest_x = std::min(smallest_x, p.x());
        smallest_y = std::min(smallest_y, p.y());
        largest_x = std::max(largest_x, p.x());
        largest_y = std::max(largest_y, p.y());
    };
    auto room_for_point = [&] {
        if (points.size() < static_cast<size_t>(curve_interface<2>::max_points))
            return true;
        refusal = "more than " + std::to_string(curve_interface<2>::max_points) + " points";
        return false;
    };

    if (!ended && basic) {
        while (refusal.empty() && read_token(file, token)) {
            if (token == "</curve>") {
                ended = true;
                break;
            }
            double x = 0;
            double y = 0;
            if (!spline_text::to_double(token, x) || !spline_text::read_double(file, y)) {
                refusal = "a point that is not two numbers";
                break;
            }
            if (!room_for_point())
                break;
            read_point point;
            point.point.position = {x, y};
            note_position(point.point.position);
            points.push_back(point);
        }
    } else if (!ended) {
        while (refusal.empty() && read_token(file, token)) {
            if (token == "</curve>") {
                ended = true;
                break;
            }
            if (token != "<point>")
                continue;
            if (!room_for_point())
                break;
            read_point point;
            bool closed = false;
            while (refusal.empty() && read_token(file, token)) {
                if (token == "</point>") {
                    closed = true;
                    break;
                }
                if (token == "</curve>") {
                    ended = true;
                    break;
                }
                math::vector<2, double>* target = nullptr;
                std::string close_tag;
                if (token == "<position>") {
                    target = &point.point.position;
                    close_tag = "</position>";
                } else if (token == "<ease_in>") {
                    target = &point.point.ease_in;
                    close_tag = "</ease_in>";
                    point.has_ease_in = true;
                } else if (token == "<ease_out>") {
                    target = &point.point.ease_out;
                    close_tag = "</ease_out>";
                    point.has_ease_out = true;
                } else {
                    continue;
                }
                double x = 0;
                double y = 0;
                if (!spline_text::read_double(file, x) || !spline_text::read_double(file, y)) {
                    refusal = "a " + close_tag.substr(2, close_tag.size() - 3) + " that is not two numbers";
                    break;
                }
                *target = {x, y};
                if (target == &point.point.position)
                    note_position(*target);
                else
                    handles_seen = true;
                read_token(file, token);
                VESK_ASSERT(token == close_tag);
            }
            if (!refusal.empty())
                break;
            if (!closed)
                VESK_ASSERT(token == "</point>");
            points.push_back(point);
            if (ended)
                break;
        }
    }
    if (refusal.empty() && (file.bad() || (file.fail() && !file.eof())))
        refusal = "a word longer than " + std::to_string(spline_text::max_token_length) +
                  " characters or could not be read to its end";
    if (!refusal.empty()) {
        log_error << log_module("gl.splines") << "curve_editor_interface::on_import : " << path << " holds " << refusal
                  << "; nothing was imported. Check the file or export it again." << log_end();
        return false;
    }
    if (!ended)
        VESK_ASSERT(token == "</curve>");
    if (points.empty()) {
        warn("curve_editor_interface::on_import : empty curve file");
        return false;
    }

    // Positions, and the handles the file gives, go to the unit square of the view range.
    auto normalise = [&](math::vector<2, double>& v) {
        if (largest_x != smallest_x)
            v.x() = (v.x() - smallest_x) / (largest_x - smallest_x);
        if (largest_y != smallest_y)
            v.y() = (v.y() - smallest_y) / (largest_y - smallest_y);
    };
    std::vector<control_point<2>> result;
    result.reserve(points.size());
    for (read_point& p : points) {
        normalise(p.point.position);
        if (p.has_ease_in)
            normalise(p.point.ease_in);
        if (p.has_ease_out)
            normalise(p.point.ease_out);
        result.push_back(p.point);
    }
    set_view_range(smallest_x, largest_x, smallest_y, largest_y);
    std::stable_sort(result.begin(), result.end(), [](const control_point<2>& a, const control_point<2>& b) {
        return a.position.x() < b.position.x();
    });
    if (!handles_seen) {
        for (size_t i = 0; i < result.size(); ++i) {
            if (i > 0)
                result[i].ease_in =
                    result[i - 1].position + (result[i].position - result[i - 1].position) * (1.0 / 3.0);
            if (i + 1 < result.size())
                result[i].ease_out = result[i].position + (result[i + 1].position - result[i].position) * (1.0 / 3.0);
        }
    }
    if (curve_entry* entry = current_entry())
        entry->curve.control_points = std::move(result);
    refresh_widget();
    return true;
}

} // namespace vesk::gl::splines
