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

} // namespace

color_curves::color_curves()
{
    update();
}

void color_curves::clear()
{
    for (auto& curve : curves)
        curve.clear();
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
            log_warning << log_module("color") << "A colour curve in the file declares " << count
                        << " points; the first " << color_curves::max_points << " are kept." << log_end();
        }
        auto& curve = curves.curves[k];
        // Pairs are taken one by one while the stream has them, so a count far beyond the text costs nothing.
        for (int64_t i = 0; i < count && in; ++i) {
            double x = 0.0;
            double y = 0.0;
            if (!(in >> x >> y))
                break;
            if (curve.size() < color_curves::max_points)
                curve.emplace_back(x, y);
        }
        token.clear();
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
