#include "vesk/core/auto_parameter/auto_parameter_particle.h"

#include "vesk/core/assert.h"
#include "vesk/core/auto_parameter/auto_parameter_io.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk {

namespace {

std::string condition_property_name(int32_t property)
{
    switch (property) {
    case 0: return "Channel";
    case 1: return "Lifetime";
    case 2: return "Velocity";
    case 3: return "Input";
    default: return "Unknown property";
    }
}

void write_floats(std::ostream& out, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        out << (i > 0 ? " " : "") << parameter_io::number(values[i]);
}

} // namespace

auto_parameter_condition::auto_parameter_condition(std::string name, int32_t id_)
    : auto_parameter(std::move(name), id_, false)
{
}

std::string auto_parameter_condition::to_string()
{
    std::ostringstream text;
    const std::string name = condition_property_name(property);
    switch (statement) {
    case 0: text << name << "==" << value; break;
    case 1: text << name << "<" << value; break;
    case 2: text << name << ">" << value; break;
    case 3: text << value << "<" << name << "<" << high_value; break;
    default: return "Unknown condition";
    }
    return text.str();
}

// The values are written after the base block so that a saved condition keeps them.
std::ostream& auto_parameter_condition::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        using parameter_io::number;
        o << "<property>\n" << property << "\n</property>\n";
        o << "<statement>\n" << statement << "\n</statement>\n";
        o << "<input>\n" << number(input) << "\n</input>\n";
        o << "<value>\n" << number(value) << "\n</value>\n";
        o << "<high_value>\n" << number(high_value) << "\n</high_value>\n";
    });
}

std::istream& auto_parameter_condition::read_xml(std::istream& in)
{
    read_base_xml(in); // the form of older projects: the base block alone
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag == "<property>")
            return parameter_io::read_item(s, "property", property);
        if (tag == "<statement>")
            return parameter_io::read_item(s, "statement", statement);
        if (tag == "<input>")
            return parameter_io::read_item(s, "input", input);
        if (tag == "<value>")
            return parameter_io::read_item(s, "value", value);
        if (tag == "<high_value>")
            return parameter_io::read_item(s, "high_value", high_value);
        return false;
    });
}

auto_parameter_float_interpolation::auto_parameter_float_interpolation(std::string name, int32_t id_,
                                                                       interpolators::float_interpolator i, float lo,
                                                                       float hi)
    : auto_parameter(std::move(name), id_, false), interpolator(i), min(lo), max(hi)
{
}

std::string auto_parameter_float_interpolation::to_string()
{
    std::ostringstream text;
    text << interpolator.val;
    return text.str();
}

std::ostream& auto_parameter_float_interpolation::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        using parameter_io::number;
        o << "<float_interpolator>\n";
        o << "<val>\n" << number(interpolator.val) << "\n</val>\n";
        o << "<min>\n" << number(interpolator.min) << "\n</min>\n";
        o << "<max>\n" << number(interpolator.max) << "\n</max>\n";
        o << "<interpolation>\n" << interpolator.interpolation << "\n</interpolation>\n";
        o << "<param>\n" << number(interpolator.param) << "\n</param>\n";
        o << "\n</float_interpolator>\n";
        o << "<min>\n" << number(min) << "\n</min>\n";
        o << "<max>\n" << number(max) << "\n</max>\n";
    });
}

std::istream& auto_parameter_float_interpolation::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag == "<float_interpolator>") {
            std::string token;
            while (s >> token && token != "</float_interpolator>") {
                if (token == "<val>")
                    parameter_io::read_item(s, "val", interpolator.val);
                else if (token == "<min>")
                    parameter_io::read_item(s, "min", interpolator.min);
                else if (token == "<max>")
                    parameter_io::read_item(s, "max", interpolator.max);
                else if (token == "<interpolation>")
                    parameter_io::read_item(s, "interpolation", interpolator.interpolation);
                else if (token == "<param>")
                    parameter_io::read_item(s, "param", interpolator.param);
            }
            return VESK_ASSERT(token == "</float_interpolator>");
        }
        if (tag == "<min>")
            return parameter_io::read_item(s, "min", min);
        if (tag == "<max>")
            return parameter_io::read_item(s, "max", max);
        return false;
    });
}

std::string auto_parameter_float3_interpolation_base::to_string()
{
    std::ostringstream text;
    for (int i = 0; i < 3; ++i)
        text << (i > 0 ? " " : "") << (std::isfinite(interpolator.val[i]) ? interpolator.val[i] : 0.0f);
    return text.str();
}

std::ostream& auto_parameter_float3_interpolation_base::write_interpolation_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        o << "<float3_interpolator>\n";
        o << "<val>\n";
        write_floats(o, interpolator.val, 3);
        o << "\n</val>\n<min>\n";
        write_floats(o, interpolator.min, 3);
        o << "\n</min>\n<max>\n";
        write_floats(o, interpolator.max, 3);
        o << "\n</max>\n";
        o << "<interpolation>\n" << interpolator.interpolation << "\n</interpolation>\n";
        o << "<param>\n" << parameter_io::number(interpolator.param) << "\n</param>\n";
        o << "\n</float3_interpolator>\n";
        o << "<min>\n";
        write_floats(o, min.data(), 3);
        o << "\n</min>\n<max>\n";
        write_floats(o, max.data(), 3);
        o << "\n</max>\n";
    });
}

std::istream& auto_parameter_float3_interpolation_base::read_interpolation_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag == "<float3_interpolator>") {
            std::string token;
            while (s >> token && token != "</float3_interpolator>") {
                if (token == "<val>")
                    parameter_io::read_items(s, "val", interpolator.val, 3);
                else if (token == "<min>")
                    parameter_io::read_items(s, "min", interpolator.min, 3);
                else if (token == "<max>")
                    parameter_io::read_items(s, "max", interpolator.max, 3);
                else if (token == "<interpolation>")
                    parameter_io::read_item(s, "interpolation", interpolator.interpolation);
                else if (token == "<param>")
                    parameter_io::read_item(s, "param", interpolator.param);
            }
            return VESK_ASSERT(token == "</float3_interpolator>");
        }
        if (tag == "<min>")
            return parameter_io::read_items(s, "min", min.data(), 3);
        if (tag == "<max>")
            return parameter_io::read_items(s, "max", max.data(), 3);
        return false;
    });
}

auto_parameter_float3_interpolation::auto_parameter_float3_interpolation(std::string name, int32_t id_)
    : auto_parameter_float3_interpolation_base(std::move(name), id_, false)
{
}

auto_parameter_color_interpolation::auto_parameter_color_interpolation(std::string name, int32_t id_,
                                                                       interpolators::float3_interpolator i,
                                                                       float min_x, float min_y, float min_z,
                                                                       float max_x, float max_y, float max_z)
    : auto_parameter_float3_interpolation_base(std::move(name), id_, false)
{
    interpolator = i;
    min = {min_x, min_y, min_z};
    max = {max_x, max_y, max_z};
}

std::istream& auto_parameter_color_interpolation::read_xml(std::istream& in)
{
    read_base_xml(in); // the form of older projects: the base block alone
    return read_interpolation_xml(in);
}

} // namespace vesk
