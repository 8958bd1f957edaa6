#include "vesk/color/color_correction_xml.h"

#include "vesk/core/assert.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <utility>

namespace vesk::color {

namespace {

constexpr const char* ccd_source = "color_correction_interface_impl";

bool ccd_check(const std::string& token, const std::string& close)
{
    if (token == close)
        return true;
    const std::string expression = "token == ::std::string( \"" + close + "\" )";
    assert_check(false, expression.c_str(), ccd_source, __LINE__, nullptr);
    return false;
}

using ccd_double_field = std::pair<const char*, double color_correction_data::*>;

// The number fields in the order they are written (id and name go first, the invert flags after gain_b).
constexpr ccd_double_field ccd_tone_fields[] = {
    {"shadows_hue", &color_correction_data::shadows_hue},
    {"shadows_gain", &color_correction_data::shadows_gain},
    {"midtones_hue", &color_correction_data::midtones_hue},
    {"midtones_gain", &color_correction_data::midtones_gain},
    {"highlights_hue", &color_correction_data::highlights_hue},
    {"highlights_gain", &color_correction_data::highlights_gain},
    {"hue", &color_correction_data::hue},
    {"saturation", &color_correction_data::saturation},
    {"lightness", &color_correction_data::lightness},
    {"brightness", &color_correction_data::brightness},
    {"contrast", &color_correction_data::contrast},
    {"gamma_r", &color_correction_data::gamma_r},
    {"gamma_g", &color_correction_data::gamma_g},
    {"gamma_b", &color_correction_data::gamma_b},
    {"gain_r", &color_correction_data::gain_r},
    {"gain_g", &color_correction_data::gain_g},
    {"gain_b", &color_correction_data::gain_b},
};
constexpr ccd_double_field ccd_level_fields[] = {
    {"output_black_level", &color_correction_data::output_black_level},
    {"output_white_level", &color_correction_data::output_white_level},
    {"input_black_level", &color_correction_data::input_black_level},
    {"input_white_level", &color_correction_data::input_white_level},
};
using ccd_bool_field = std::pair<const char*, bool color_correction_data::*>;
constexpr ccd_bool_field ccd_invert_fields[] = {
    {"invert_r", &color_correction_data::invert_r},
    {"invert_g", &color_correction_data::invert_g},
    {"invert_b", &color_correction_data::invert_b},
};

void ccd_write_number(std::ostream& out, const char* tag, double value)
{
    out << "\n<" << tag << ">\n" << (std::isfinite(value) ? value : 0.0) << "\n</" << tag << ">";
}

} // namespace

std::istream& read_color_correction_data(std::istream& in, color_correction_data& data)
{
    if (!in)
        return in;
    const std::istream::pos_type position = in.tellg();
    std::string token;
    in >> token;
    if (token != "<ccd>") {
        in.clear();
        if (position != std::istream::pos_type(-1))
            in.seekg(position);
        return in;
    }
    int32_t pending_id = -1;
    const auto close_of = [](const std::string& open) { return "</" + open.substr(1); };
    while (in && token != "</ccd>") {
        token.clear();
        if (!(in >> token))
            break;
        if (token == "<id>") {
            in >> pending_id;
            in >> token;
            ccd_check(token, "</id>");
            continue;
        }
        if (token == "<name>") {
            std::string line;
            bool closed = false;
            while (std::getline(in, line)) {
                if (line.empty())
                    continue;
                closed = line == "</name>";
                data.name = closed ? std::string() : line;
                break;
            }
            if (closed) {
                token = "</name>";
            } else {
                token.clear();
                in >> token;
                ccd_check(token, "</name>");
            }
            continue;
        }
        if (token == "<target>") {
            in >> data.target;
            token.clear();
            in >> token;
            ccd_check(token, "</target>");
            continue;
        }
        if (token == "<curve>") {
            read_color_curves_ccc(in, data.curves);
            token.clear();
            in >> token;
            ccd_check(token, "</curve>");
            continue;
        }
        bool matched = false;
        for (const auto& [name, member] : ccd_tone_fields) {
            if (!matched && token == std::string("<") + name + ">") {
                double value = data.*member;
                if (in >> value)
                    data.*member = value;
                matched = true;
            }
        }
        for (const auto& [name, member] : ccd_level_fields) {
            if (!matched && token == std::string("<") + name + ">") {
                double value = data.*member;
                if (in >> value)
                    data.*member = value;
                matched = true;
            }
        }
        for (const auto& [name, member] : ccd_invert_fields) {
            if (!matched && token == std::string("<") + name + ">") {
                int value = 0;
                if (in >> value)
                    data.*member = value != 0;
                matched = true;
            }
        }
        if (matched) {
            const std::string close = close_of(token);
            token.clear();
            in >> token;
            ccd_check(token, close);
        }
    }
    ccd_check(token, "</ccd>");
    data.id = pending_id;
    data.curves.update();
    return in;
}

std::ostream& write_color_correction_data(std::ostream& out, const color_correction_data& data)
{
    out << "<ccd>\n";
    out << "\n<id>\n" << data.id << "\n</id>";
    out << "\n<name>\n" << data.name << "\n</name>";
    out << "\n<target>\n" << data.target << "\n</target>";
    for (const auto& [name, member] : ccd_tone_fields)
        ccd_write_number(out, name, data.*member);
    for (const auto& [name, member] : ccd_invert_fields)
        out << "\n<" << name << ">\n" << (data.*member ? 1 : 0) << "\n</" << name << ">";
    for (const auto& [name, member] : ccd_level_fields)
        ccd_write_number(out, name, data.*member);
    out << "\n<curve>\n";
    write_color_curves_ccc(out, data.curves);
    out << "\n</curve>"
        << "\n</ccd>";
    return out;
}

} // namespace vesk::color
