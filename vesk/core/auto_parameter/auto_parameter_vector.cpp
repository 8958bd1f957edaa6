#include "vesk/core/auto_parameter/auto_parameter_vector.h"

#include "vesk/core/auto_parameter/auto_parameter_io.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk {

template <int N>
auto_parameter_float_n<N>::auto_parameter_float_n(std::string name, int32_t id_, const values& v, const values& lo,
                                                  const values& hi, const std::array<std::string, N>& l)
    : auto_parameter(std::move(name), id_, false), value(v), default_value(v), min(lo), max(hi), labels(l)
{
}

template <int N>
std::string auto_parameter_float_n<N>::to_string()
{
    std::ostringstream text;
    for (int i = 0; i < N; ++i)
        text << (i > 0 ? " " : "") << (std::isfinite(value[i]) ? value[i] : 0.0f);
    return text.str();
}

template <int N>
std::ostream& auto_parameter_float_n<N>::write_xml(std::ostream& out)
{
    return this->write_wrapped_xml(out, [this](std::ostream& o) {
        using parameter_io::number;
        o << "<value>\n";
        for (int i = 0; i < N; ++i)
            o << number(std::isfinite(value[i]) ? value[i] : default_value[i]) << " ";
        for (const values* part : {&default_value, &min, &max})
            for (int i = 0; i < N; ++i)
                o << number((*part)[i]) << ((part == &max && i == N - 1) ? "" : " ");
        o << "\n</value>\n";
    });
}

template <int N>
std::istream& auto_parameter_float_n<N>::read_xml(std::istream& in)
{
    return this->read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag != "<value>")
            return false;
        for (values* part : {&value, &default_value, &min})
            for (int i = 0; i < N; ++i)
                s >> (*part)[i];
        return parameter_io::read_items(s, "value", max.data(), N);
    });
}

template class auto_parameter_float_n<2>;
template class auto_parameter_float_n<3>;
template class auto_parameter_float_n<4>;

auto_parameter_float2::auto_parameter_float2(std::string name, int32_t id_, values v, values lo, values hi,
                                             std::array<std::string, 2> l)
    : auto_parameter_float_n<2>(std::move(name), id_, v, lo, hi, l)
{
}

auto_parameter_float3::auto_parameter_float3(std::string name, int32_t id_, values v, values lo, values hi,
                                             std::array<std::string, 3> l)
    : auto_parameter_float_n<3>(std::move(name), id_, v, lo, hi, l)
{
}

auto_parameter_float4::auto_parameter_float4(std::string name, int32_t id_, values v, values lo, values hi,
                                             std::array<std::string, 4> l)
    : auto_parameter_float_n<4>(std::move(name), id_, v, lo, hi, l)
{
}

auto_parameter_color_picker::auto_parameter_color_picker(std::string name, int32_t id_, float r_, float g_, float b_)
    : auto_parameter(std::move(name), id_, false), r(r_), g(g_), b(b_)
{
}

std::string auto_parameter_color_picker::to_string()
{
    std::ostringstream text;
    const float components[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        text << (i > 0 ? " " : "") << (std::isfinite(components[i]) ? components[i] : 0.0f);
    return text.str();
}

std::ostream& auto_parameter_color_picker::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        // A component that is not finite would stop the reader of the whole section: 0 stands in.
        const auto finite = [](float c) { return parameter_io::number(std::isfinite(c) ? c : 0.0f); };
        o << "<value>\n" << finite(r) << " " << finite(g) << " " << finite(b) << "\n</value>\n";
    });
}

std::istream& auto_parameter_color_picker::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag != "<value>")
            return false;
        s >> r >> g;
        return parameter_io::read_item(s, "value", b);
    });
}

} // namespace vesk
