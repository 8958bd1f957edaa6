#include "vesk/color/color_curves.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::color {

namespace {

constexpr const char* curves_source = "color_correction_interface_impl";

bool color_curves_check(const std::string& token, const char* close, const char* source)
{
    if (token == close)
        return true;
    const std::string expression = std::string("token == ::std::string( \"") + close + "\" )";
    assert_check(false, expression.c_str(), source, __LINE__, nullptr);
    return false;
}

void color_curves_write_number(std::ostream& out, double value)
{
    out << (std::isfinite(value) ? value : 0.0);
}

// A whole token as a number, as the stream would read it (a leading '+' included).
bool color_curves_parse(const std::string& token, double& value)
{
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

// The curve's value at x: the Bezier of the first node pair around x, at the linear x fraction (not the
// solution of the Bezier's x equation); x itself when no pair holds x, -1 for a pair of zero width.
float color_curves_sample(const std::vector<curve_node>& nodes, double x)
{
    for (size_t j = 0; j + 1 < nodes.size(); ++j) {
        const curve_node& a = nodes[j];
        const curve_node& b = nodes[j + 1];
        if (!(a.position.first <= x && x <= b.position.first))
            continue;
        const double t = (x - a.position.first) / (b.position.first - a.position.first);
        if (std::isnan(t))
            return -1.0f;
        const double u = 1.0 - t;
        const double y = u * u * u * a.position.second + 3.0 * u * u * t * a.out.second +
                         3.0 * u * t * t * b.in.second + t * t * t * b.position.second;
        return static_cast<float>(y);
    }
    return static_cast<float>(x);
}

} // namespace

std::vector<curve_node> build_curve_nodes(const std::vector<curve_node::point>& points)
{
    // One third as the single-precision value the curve editor has always used, in double arithmetic.
    const double third = static_cast<double>(1.0f / 3.0f);
    const size_t n = points.size();
    std::vector<curve_node> nodes(n);
    if (n == 0)
        return nodes;
    if (n == 1) {
        nodes[0] = {points[0], {0.0, 0.0}, {0.0, 0.0}};
        return nodes;
    }
    const auto width = [&](size_t i) { return points[i + 1].first - points[i].first; };
    const auto slope = [&](size_t i) { return (points[i + 1].second - points[i].second) / width(i); };
    for (size_t i = 0; i < n; ++i) {
        const auto [x, y] = points[i];
        curve_node& node = nodes[i];
        node.position = points[i];
        if (i == 0) {
            node.in = points[0];
            node.out = {x + third * width(0), y + third * width(0) * slope(0)};
        } else if (i == n - 1) {
            node.in = {x - third * width(i - 1), y - third * width(i - 1) * slope(i - 1)};
            node.out = points[i];
        } else {
            const double before = width(i - 1);
            const double after = width(i);
            const double m = slope(i) * before / (before + after) + slope(i - 1) * after / (before + after);
            node.in = {x - third * before, y - third * before * m};
            node.out = {x + third * after, y + third * after * m};
        }
    }
    if (n >= 3) {
        const auto [x0, y0] = points[0];
        const double g = third * (nodes[1].in.first - x0);
        nodes[0].out = {x0 + g, y0 + g * (nodes[1].in.second - y0) / (nodes[1].in.first - x0)};
        const auto [xn, yn] = points[n - 1];
        const double d = xn - nodes[n - 2].out.first;
        nodes[n - 1].in = {xn - third * d, yn - third * d * (yn - nodes[n - 2].out.second) / d};
    }
    return nodes;
}

color_curves::color_curves()
{
    update();
}

void color_curves::clear()
{
    for (auto& curve : curves)
        curve.clear();
}

void color_curves::set_curves(const std::vector<point>& points)
{
    for (auto& curve : curves)
        curve = points;
    update();
}

void color_curves::update()
{
    is_identity = true;
    for (auto& curve : curves) {
        if (curve.size() < 2) {
            curve = {{0.0, 0.0}, {1.0, 1.0}};
            continue;
        }
        if (curve.size() != 2 || curve[0] != point{0.0, 0.0} || curve[1] != point{1.0, 1.0})
            is_identity = false;
    }
    lut.assign(static_cast<size_t>(lut_width) * 4, 0.0f);
    for (size_t k = 0; k < curves.size(); ++k) {
        const std::vector<curve_node> nodes = build_curve_nodes(curves[k]);
        for (int i = 0; i < lut_width; ++i)
            lut[static_cast<size_t>(i) * 4 + k] = color_curves_sample(nodes, static_cast<double>(i) / 255.0);
    }
}

void read_control_points(std::istream& in, color_curves& curves, const char* source_file)
{
    std::string token;
    in >> token;
    for (size_t k = 0; k < curves.curves.size() && in; ++k) {
        if (token == "</ctrl_pts>")
            break;
        int64_t count = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), count);
        if (error != std::errc() || end != token.data() + token.size() || count < 0)
            count = 0;
        if (static_cast<uint64_t>(count) > color_curves::max_points) {
            log_warning << log_module("color.correction") << "A colour curve in the file declares " << count
                        << " points; the first " << color_curves::max_points << " are kept." << log_end();
        }
        auto& curve = curves.curves[k];
        // Pairs are taken while the text holds numbers: a count beyond the text stops at the next word (the
        // closing tag), which is then read as such, so the stream stays good for what follows.
        std::string next;
        int64_t taken = 0;
        for (; taken < count; ++taken) {
            std::string x_text;
            std::string y_text;
            double x = 0.0;
            double y = 0.0;
            if (!(in >> x_text))
                break;
            if (!color_curves_parse(x_text, x)) {
                next = std::move(x_text);
                break;
            }
            if (!(in >> y_text))
                break;
            if (!color_curves_parse(y_text, y)) {
                next = std::move(y_text);
                break;
            }
            if (curve.size() < color_curves::max_points)
                curve.emplace_back(x, y);
        }
        if (taken < count) {
            log_warning << log_module("color.correction") << "A colour curve in the file declares " << count
                        << " points but holds " << taken << "; the points present are kept." << log_end();
        }
        token.clear();
        if (!next.empty())
            token = std::move(next);
        else
            in >> token;
    }
    color_curves_check(token, "</ctrl_pts>", source_file);
}

std::istream& read_color_curves_ccc(std::istream& in, color_curves& curves)
{
    if (!in)
        return in;
    const std::istream::pos_type position = in.tellg();
    std::string token;
    in >> token;
    if (token != "<ccc>") {
        in.clear();
        if (position != std::istream::pos_type(-1))
            in.seekg(position);
        return in;
    }
    curves.clear();
    while (in && token != "</ccc>") {
        token.clear();
        if (!(in >> token))
            break;
        if (token == "<ctrl_pts>")
            read_control_points(in, curves, curves_source);
    }
    color_curves_check(token, "</ccc>", curves_source);
    curves.update();
    return in;
}

std::ostream& write_color_curves_ccc(std::ostream& out, const color_curves& curves)
{
    out << "<ccc>\n<ctrl_pts>\n";
    for (const auto& curve : curves.curves) {
        out << curve.size();
        for (const auto& [x, y] : curve) {
            out << " ";
            color_curves_write_number(out, x);
            out << " ";
            color_curves_write_number(out, y);
        }
        out << " ";
    }
    out << "\n</ctrl_pts>\n\n</ccc>\n";
    return out;
}

} // namespace vesk::color
