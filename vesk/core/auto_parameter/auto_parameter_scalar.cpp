#include "vesk/core/auto_parameter/auto_parameter_scalar.h"

#include "vesk/core/auto_parameter/auto_parameter_io.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk {

auto_parameter_bool::auto_parameter_bool(std::string name, int32_t id_, bool v)
    : auto_parameter(std::move(name), id_, false), value(v)
{
}

std::ostream& auto_parameter_bool::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) { o << "<value>\n" << (value ? 1 : 0) << "\n</value>\n"; });
}

std::istream& auto_parameter_bool::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        return tag == "<value>" && parameter_io::read_item(s, "value", value);
    });
}

auto_parameter_button::auto_parameter_button(std::string name, int32_t id_)
    : auto_parameter(std::move(name), id_, false)
{
}

auto_parameter_int::auto_parameter_int(std::string name, int32_t id_, int32_t v, int32_t lo, int32_t hi)
    : auto_parameter(std::move(name), id_, false), value(v), default_value(v), min(lo), max(hi)
{
}

std::ostream& auto_parameter_int::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        o << "<value>\n" << value << " " << default_value << " " << min << " " << max << "\n</value>\n";
    });
}

std::istream& auto_parameter_int::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag != "<value>")
            return false;
        s >> value >> default_value >> min;
        return parameter_io::read_item(s, "value", max);
    });
}

auto_parameter_float::auto_parameter_float(std::string name, int32_t id_, float v, float lo, float hi)
    : auto_parameter(std::move(name), id_, false), value(v), default_value(v), min(lo), max(hi)
{
}

std::string auto_parameter_float::to_string()
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::ostream& auto_parameter_float::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        using parameter_io::number;
        // A value that is not finite would not read back: its default stands in.
        const float stored = std::isfinite(value) ? value : default_value;
        o << "<value>\n"
          << number(stored) << " " << number(default_value) << " " << number(min) << " " << number(max)
          << "\n</value>\n";
    });
}

std::istream& auto_parameter_float::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag != "<value>")
            return false;
        s >> value >> default_value >> min;
        return parameter_io::read_item(s, "value", max);
    });
}

auto_parameter_text::auto_parameter_text(std::string name, int32_t id_, std::string t)
    : auto_parameter(std::move(name), id_, true), text(std::move(t))
{
}

std::ostream& auto_parameter_text::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        o << "<text>\n" << parameter_io::escape(text) << "\n</text>\n";
    });
}

std::istream& auto_parameter_text::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        return tag == "<text>" && parameter_io::read_text_item(s, "text", text);
    });
}

} // namespace vesk
