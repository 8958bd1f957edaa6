#pragma once

#include "vesk/core/auto_parameter/auto_parameter.h"

#include <array>

namespace vesk {

// N float components (x, y, z, w) with their defaults, editor ranges and component labels.
template <int N>
class auto_parameter_float_n : public auto_parameter {
public:
    using values = std::array<float, N>;
    auto_parameter_float_n(std::string name, int32_t id, const values& value, const values& min, const values& max,
                           const std::array<std::string, N>& labels);
    int32_t id_count() const override { return N; }
    std::string to_string() override;
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    values value{};
    values default_value{};
    values min{};
    values max{};
    std::array<std::string, N> labels{};
};

class auto_parameter_float2 : public auto_parameter_float_n<2> {
public:
    auto_parameter_float2(std::string name = {}, int32_t id = -1, values value = {}, values min = {},
                          values max = {1, 1}, std::array<std::string, 2> labels = {});
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_float2"; }
};

class auto_parameter_float3 : public auto_parameter_float_n<3> {
public:
    auto_parameter_float3(std::string name = {}, int32_t id = -1, values value = {}, values min = {},
                          values max = {1, 1, 1}, std::array<std::string, 3> labels = {});
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_float3"; }
};

class auto_parameter_float4 : public auto_parameter_float_n<4> {
public:
    auto_parameter_float4(std::string name = {}, int32_t id = -1, values value = {}, values min = {},
                          values max = {1, 1, 1, 1}, std::array<std::string, 4> labels = {});
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_float4"; }
};

class auto_parameter_color_picker : public auto_parameter {
public:
    auto_parameter_color_picker(std::string name = {}, int32_t id = -1, float r = 0, float g = 0, float b = 0);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_color_picker"; }
    int32_t id_count() const override { return 4; }
    std::string to_string() override;
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    float r = 0;
    float g = 0;
    float b = 0;
};

} // namespace vesk
